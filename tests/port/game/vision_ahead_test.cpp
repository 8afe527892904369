// The vision read-ahead against the plain serial answers, frame by frame, on pools of one, two and more
// threads. The map is the test's own: tile flag words and a not-visible grid as the map keeps them, which
// the test rewrites between frames (never while jobs run), with units that wander over it.
#include "port/game/port_vision_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_workers.h"

namespace {

constexpr int kSide = 96;

// Per tile: the classic players who do not see it in the low byte, and the extended players who do not.
uint32_t      tile_words[kSide * kSide];
VisionMask128 unseen_grid[kSide * kSide];
bool          extended_on = true;

// The map as a frame's start hands it over; without extended players there is no grid.
VisionAheadMap the_map() {
    return {tile_words, extended_on ? unseen_grid : nullptr, kSide};
}

// The serial answers, tile by tile.
uint8_t rect_seen(const VisionAheadRect& r) {
    uint8_t bits = 0;
    for (int row = r.y; row < r.y + r.height; ++row) {
        for (int column = r.x; column < r.x + r.width; ++column) {
            bits |= static_cast<uint8_t>(~tile_words[row * kSide + column]);
        }
    }
    return bits;
}

VisionMask128 rect_extended(const VisionAheadRect& r) {
    VisionMask128 mask = {};
    if (!extended_on) {
        return mask;
    }
    for (int row = r.y; row < r.y + r.height; ++row) {
        for (int column = r.x; column < r.x + r.width; ++column) {
            mask = mask | ~unseen_grid[row * kSide + column];
        }
    }
    mask.low &= ~uint64_t{0xFF};  // the classic players are the tile words'
    return mask;
}

// What the check mode told, while a test listens in the log's place.
struct Told {
    Told() {
        old_differed = vision_ahead_differed.listen(
            VisionAheadDifferedPlace::log,
            [](const VisionAheadDiffered& d, void* self) { static_cast<Told*>(self)->differed.push_back(d); },
            this);
        old_counted = vision_ahead_walks_counted.listen(
            VisionAheadWalksCountedPlace::log,
            [](const VisionAheadWalksCounted& c, void* self) {
                static_cast<Told*>(self)->counted.push_back(c);
            },
            this);
    }
    ~Told() {
        vision_ahead_differed.listen(VisionAheadDifferedPlace::log, old_differed);
        vision_ahead_walks_counted.listen(VisionAheadWalksCountedPlace::log, old_counted);
    }
    std::vector<VisionAheadDiffered>               differed;
    std::vector<VisionAheadWalksCounted>           counted;
    decltype(vision_ahead_differed)::Listener      old_differed = nullptr;
    decltype(vision_ahead_walks_counted)::Listener old_counted  = nullptr;
};

// A deterministic generator of the test's own, so that every run draws the same scene.
struct Draw {
    uint64_t state;
    uint32_t next(uint32_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33) % bound;
    }
};

struct Unit {
    uint32_t index;
    int      x, y, w, h;  // pixels
};

// Player 7 sees nothing here: the check mode's test gives it the whole map between the start and the lookups.
void fill_map(Draw& draw) {
    for (int i = 0; i < kSide * kSide; ++i) {
        const uint8_t seen =
            static_cast<uint8_t>(1u << draw.next(7)) & static_cast<uint8_t>(draw.next(4) ? 0 : 0xFF);
        tile_words[i]  = static_cast<uint8_t>(~seen) | (draw.next(2) ? 0xFF00u : 0);  // explored or not
        unseen_grid[i] = ~(draw.next(5) ? VisionMask128{} : vision_bit(8 + static_cast<int>(draw.next(57))));
        unseen_grid[i].low &= ~uint64_t{0xFF};  // the grid's classic bits stay 0
    }
}

// Player 7 sees every tile, or none.
void player_seven_sees_all(bool all) {
    for (uint32_t& word : tile_words) {
        word = all ? word & ~0x80u : word | 0x80u;
    }
}

std::vector<Unit> make_units(Draw& draw, int count) {
    std::vector<Unit> units;
    for (int i = 0; i < count; ++i) {
        units.push_back({static_cast<uint32_t>(1 + 3 * i), static_cast<int>(draw.next(kSide * 32)),
                         static_cast<int>(draw.next(kSide * 32)), 16 + static_cast<int>(draw.next(112)),
                         16 + static_cast<int>(draw.next(112))});
    }
    return units;
}

struct FrameCounts {
    int found = 0, asked = 0;
};

// One unit step: collect, start, look every unit up (some moved meanwhile), finish. Every answer found must
// equal the serial one; a unit that moved must not find one.
FrameCounts run_frame(VisionAhead& ahead, std::vector<Unit>& units, Draw& draw) {
    FrameCounts                  counts;
    std::vector<VisionAheadRect> recorded(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& u      = units[i];
        const bool  on_map = vision_ahead_rect(u.x, u.y, u.w, u.h, kSide, kSide, &recorded[i]);
        ahead.collect(u.index, on_map, recorded[i]);
    }
    ahead.start(the_map());
    for (size_t i = 0; i < units.size(); ++i) {
        Unit& u = units[i];
        if (draw.next(10) == 0) {
            u.x = (u.x + 64) % (kSide * 32);  // moved two tiles along since it was recorded
        }
        VisionAheadRect rect = {};
        if (!vision_ahead_rect(u.x, u.y, u.w, u.h, kSide, kSide, &rect)) {
            continue;
        }
        ++counts.asked;
        uint8_t       seen     = 0;
        VisionMask128 extended = {};
        if (ahead.lookup(u.index, rect, &seen, &extended)) {
            ++counts.found;
            EXPECT_FALSE(!(rect == recorded[i])) << "an answer for a rectangle that was not recorded";
            EXPECT_EQ(seen, rect_seen(rect)) << "unit " << u.index;
            EXPECT_EQ(extended, rect_extended(rect)) << "unit " << u.index;
        }
    }
    ahead.finish();
    return counts;
}

TEST(VisionAhead, AnswersEqualTheSerialPassFrameByFrameOnAnyNumberOfWorkers) {
    for (const int workers : {1, 2, 4, 8}) {
        SCOPED_TRACE(workers);
        PortWorkerPool    pool(workers);
        VisionAhead       ahead({kVisionAheadOn, 1}, &pool);
        Draw              draw{static_cast<uint64_t>(workers)};
        std::vector<Unit> units = make_units(draw, 2000);
        int               found = 0;
        for (int frame = 0; frame < 12; ++frame) {
            extended_on = frame % 3 != 2;
            fill_map(draw);  // between frames only: the grids do not change while jobs run
            const FrameCounts counts = run_frame(ahead, units, draw);
            found += counts.found;
            EXPECT_EQ(ahead.items(), 0u) << "the lists are emptied at the finish";
        }
        // How many answers the workers have ready in time depends on the machine; with one thread every
        // piece runs inside the start, so there every unmoved unit finds its answer.
        if (workers == 1) {
            EXPECT_GT(found, 0) << "the read-ahead answered nothing";
        }
    }
    extended_on = true;
}

TEST(VisionAhead, TheFirstFrameAndSmallFramesGoWithoutIt) {
    PortWorkerPool    pool(1);  // the pieces run inside the start, so a frame that uses it finds every answer
    VisionAhead       ahead({kVisionAheadOn, 100}, &pool);
    Draw              draw{7};
    std::vector<Unit> units = make_units(draw, 99);
    fill_map(draw);
    // The decision uses the previous frame's count: the first frame collects nothing.
    EXPECT_EQ(run_frame(ahead, units, draw).found, 0);
    EXPECT_FALSE(ahead.jobs_started());
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(run_frame(ahead, units, draw).found, 0) << "99 candidates are fewer than 100";
    }
    units.push_back({9999, 100, 100, 32, 32});
    run_frame(ahead, units, draw);  // 100 candidates: the next frame collects
    EXPECT_GT(run_frame(ahead, units, draw).found, 0);
}

// A frame of a map whose flag words are not loaded (the start hands none) answers that nobody sees the
// unit's tiles, as the map's own answer does, instead of reading words that are not there.
TEST(VisionAhead, AMapWithoutFlagWordsAnswersThatNobodySees) {
    PortWorkerPool        pool(1);  // the pieces run inside the start: every answer is ready
    VisionAhead           ahead({kVisionAheadOn, 1}, &pool);
    const VisionAheadRect rect = {3, 4, 2, 2};
    for (int frame = 0; frame < 2; ++frame) {  // the first frame only counts its candidates
        ahead.collect(5, true, rect);
        ahead.start({nullptr, nullptr, kSide});
        uint8_t       seen     = 0xFF;
        VisionMask128 extended = {~uint64_t{0}, ~uint64_t{0}};
        const bool    found    = ahead.lookup(5, rect, &seen, &extended);
        ahead.finish();
        if (frame == 1) {
            ASSERT_TRUE(found);
            EXPECT_EQ(seen, 0);
            EXPECT_EQ(extended, VisionMask128{});
        }
    }
}

TEST(VisionAhead, SettingsFromTheEnvironmentAndThePoolSize) {
    struct Case {
        const char* ahead;
        const char* check;
        const char* fewest;
        int         workers;
        int         mode;
        uint32_t    least;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 8, kVisionAheadOn, 4096}, {"0", nullptr, nullptr, 8, kVisionAheadOff, 0},
        {"00", "1", nullptr, 8, kVisionAheadOff, 0},          {"1", nullptr, nullptr, 1, kVisionAheadOff, 0},
        {"yes", nullptr, "1", 2, kVisionAheadOn, 1},          {nullptr, "1", "500", 4, kVisionAheadCheck, 1},
        {nullptr, "0", "500", 4, kVisionAheadOn, 500},        {nullptr, "x", "12x", 4, kVisionAheadOn, 4096},
        {nullptr, "-3", nullptr, 4, kVisionAheadCheck, 1},
    };
    for (const Case& c : cases) {
        const VisionAheadSettings s = vision_ahead_settings(c.ahead, c.check, c.fewest, c.workers);
        EXPECT_EQ(s.mode, c.mode) << (c.ahead ? c.ahead : "-") << " " << (c.check ? c.check : "-");
        if (s.mode != kVisionAheadOff) {
            EXPECT_EQ(s.fewest, c.least) << (c.fewest ? c.fewest : "-");
        }
    }
    // Off counts nothing.
    PortWorkerPool pool(2);
    VisionAhead    off({kVisionAheadOff, 0}, &pool);
    off.collect(5, true, {1, 1, 1, 1});
    EXPECT_EQ(off.candidates(), 0u);
}

TEST(VisionAhead, RectanglesAreCutToTheMap) {
    struct Case {
        int             x, y, w, h;
        bool            on_map;
        VisionAheadRect rect;
    };
    const Case cases[] = {
        {100, 100, 32, 32, true, {2, 2, 1, 1}},
        {10, 10, 64, 64, true, {0, 0, 2, 2}},
        {-200, 50, 64, 32, false, {}},
        {3060, 3060, 64, 64, true, {94, 94, 2, 2}},
        {3100, 40, 64, 33, true, {95, 0, 1, 2}},
        {5000, 40, 64, 32, false, {}},
        {0, 0, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        VisionAheadRect rect = {};
        EXPECT_EQ(vision_ahead_rect(c.x, c.y, c.w, c.h, kSide, kSide, &rect), c.on_map) << c.x << "," << c.y;
        if (c.on_map) {
            EXPECT_EQ(rect, c.rect) << c.x << "," << c.y;
        }
    }
}

TEST(VisionAhead, CheckModeAnswersNothingAndTellsAtMostFiftyDifferences) {
    Told              told;
    PortWorkerPool    pool(1);  // every piece runs inside the start, before any lookup
    VisionAhead       ahead({kVisionAheadCheck, 1}, &pool);
    Draw              draw{11};
    std::vector<Unit> units = make_units(draw, 3000);
    fill_map(draw);
    for (int frame = 0; frame < 1000; ++frame) {
        for (const Unit& u : units) {
            VisionAheadRect rect = {};
            ahead.collect(u.index, vision_ahead_rect(u.x, u.y, u.w, u.h, kSide, kSide, &rect), rect);
        }
        // The answers worked out in the start say player 7 sees nothing; the lookups' own say it sees all.
        player_seven_sees_all(false);
        ahead.start(the_map());
        player_seven_sees_all(true);
        if (frame == 0 || frame == 1 || frame == 999) {
            for (const Unit& u : units) {
                VisionAheadRect rect = {};
                uint8_t         seen = 0;
                VisionMask128   extended{};
                if (vision_ahead_rect(u.x, u.y, u.w, u.h, kSide, kSide, &rect)) {
                    EXPECT_FALSE(ahead.lookup(u.index, rect, &seen, &extended));
                }
            }
        }
        ahead.finish();
    }
    EXPECT_GT(ahead.differences(), 50u);
    EXPECT_EQ(ahead.differences(), ahead.comparisons()) << "every answer worked out ahead differs";
    ASSERT_EQ(told.differed.size(), 50u) << "only the first fifty differences are told";
    for (const VisionAheadDiffered& d : told.differed) {
        EXPECT_EQ(d.ahead, &ahead);
        EXPECT_EQ(d.seen, d.seen_ahead | 0x80) << "unit " << d.unit << ": player 7 sees it only now";
        EXPECT_EQ(d.seen, rect_seen(d.rect)) << "unit " << d.unit;
    }
    ASSERT_EQ(told.counted.size(), 1u) << "a count every 1,000th walk";
    EXPECT_EQ(told.counted[0].walks, 1000u);
    EXPECT_EQ(told.counted[0].comparisons, ahead.comparisons());
    EXPECT_EQ(told.counted[0].differences, ahead.differences());
}

TEST(VisionAhead, GenerationsRestartAtOneAfterTheLastAndNoStaleResultIsTaken) {
    PortWorkerPool    pool(1);  // every piece runs inside the start: the results of a frame are all there
    VisionAhead       ahead({kVisionAheadOn, 1}, &pool);
    Draw              draw{3};
    std::vector<Unit> units = make_units(draw, 300);
    fill_map(draw);
    run_frame(ahead, units, draw);  // the first frame only counts
    ahead.set_generation(0xFFFFFFFEu);
    EXPECT_GT(run_frame(ahead, units, draw).found, 0);
    EXPECT_EQ(ahead.generation(), 0xFFFFFFFFu);
    // A frame that records no unit leaves every result at the old generation; the wrap must not revive them.
    for (const Unit& u : units) {
        ahead.collect(u.index, false, {});
    }
    ahead.start(the_map());
    ahead.finish();
    for (const Unit& u : units) {
        VisionAheadRect rect = {};
        ahead.collect(u.index, vision_ahead_rect(u.x, u.y, u.w, u.h, kSide, kSide, &rect), rect);
    }
    ahead.start(the_map());
    EXPECT_EQ(ahead.generation(), 1u);
    ahead.finish();
    EXPECT_GT(run_frame(ahead, units, draw).found, 0);
    EXPECT_EQ(ahead.generation(), 2u);
}

}  // namespace
