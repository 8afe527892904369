// The vision read-ahead against the plain serial answers, frame by frame, on pools of one, two and more
// threads. The map is a grid of classic seen bytes and extended masks that the test rewrites between frames
// (never while jobs run), with units that wander over it.
#include "port/game/port_vision_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "port/base/port_workers.h"

namespace {

constexpr int kSide = 96;

uint8_t       seen_grid[kSide * kSide];
VisionMask128 extended_grid[kSide * kSide];
bool          extended_on = true;

uint8_t rect_seen(int x, int y, int w, int h) {
    uint8_t bits = 0;
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            bits |= seen_grid[row * kSide + column];
        }
    }
    return bits;
}

VisionMask128 rect_extended(int x, int y, int w, int h) {
    VisionMask128 mask = {};
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            mask = mask | extended_grid[row * kSide + column];
        }
    }
    return mask;
}

std::vector<std::string> logged;
void                     keep_line(const char* line) {
                        logged.emplace_back(line);
}

// The answers worked out ahead (during the start) differ from the lookups' own, so that the check mode has
// something to find.
bool    skew_ahead = false;
uint8_t skewed_seen(int x, int y, int w, int h) {
    const uint8_t bits = rect_seen(x, y, w, h);
    return skew_ahead ? static_cast<uint8_t>(bits ^ 0x80) : bits;
}

const VisionAheadQueries kQueries = {&rect_seen, [] { return extended_on; }, &rect_extended, &keep_line};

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

void fill_map(Draw& draw) {
    for (int i = 0; i < kSide * kSide; ++i) {
        seen_grid[i] =
            static_cast<uint8_t>(1u << draw.next(8)) & static_cast<uint8_t>(draw.next(4) ? 0 : 0xFF);
        extended_grid[i] = draw.next(5) ? VisionMask128{} : vision_bit(8 + static_cast<int>(draw.next(57)));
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
    ahead.start();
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
            EXPECT_EQ(seen, rect_seen(rect.x, rect.y, rect.width, rect.height)) << "unit " << u.index;
            EXPECT_EQ(extended,
                      extended_on ? rect_extended(rect.x, rect.y, rect.width, rect.height) : VisionMask128{})
                << "unit " << u.index;
        }
    }
    ahead.finish();
    return counts;
}

TEST(VisionAhead, AnswersEqualTheSerialPassFrameByFrameOnAnyNumberOfWorkers) {
    for (const int workers : {1, 2, 4, 8}) {
        SCOPED_TRACE(workers);
        PortWorkerPool    pool(workers);
        VisionAhead       ahead({kVisionAheadOn, 1}, kQueries, &pool);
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
    VisionAhead       ahead({kVisionAheadOn, 100}, kQueries, &pool);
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
    VisionAhead    off({kVisionAheadOff, 0}, kQueries, &pool);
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

TEST(VisionAhead, CheckModeAnswersNothingAndLogsAtMostFiftyDifferences) {
    logged.clear();
    PortWorkerPool     pool(1);  // every piece runs inside the start, before any lookup
    VisionAheadQueries skewed = kQueries;
    skewed.seen               = &skewed_seen;
    VisionAhead       ahead({kVisionAheadCheck, 1}, skewed, &pool);
    Draw              draw{11};
    std::vector<Unit> units = make_units(draw, 3000);
    fill_map(draw);
    for (int frame = 0; frame < 1000; ++frame) {
        for (const Unit& u : units) {
            VisionAheadRect rect = {};
            ahead.collect(u.index, vision_ahead_rect(u.x, u.y, u.w, u.h, kSide, kSide, &rect), rect);
        }
        skew_ahead = true;
        ahead.start();
        skew_ahead = false;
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
    EXPECT_EQ(ahead.differences(), ahead.comparisons()) << "every answer worked out ahead was skewed";
    int differ_lines = 0, walk_lines = 0;
    for (const std::string& line : logged) {
        differ_lines += line.rfind("differ: unit ", 0) == 0;
        walk_lines += line.rfind("walks 1000, read ahead and checked ", 0) == 0;
    }
    EXPECT_EQ(differ_lines, 50);
    EXPECT_EQ(walk_lines, 1);
}

TEST(VisionAhead, GenerationsRestartAtOneAfterTheLastAndNoStaleResultIsTaken) {
    PortWorkerPool    pool(1);  // every piece runs inside the start: the results of a frame are all there
    VisionAhead       ahead({kVisionAheadOn, 1}, kQueries, &pool);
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
    ahead.start();
    ahead.finish();
    for (const Unit& u : units) {
        VisionAheadRect rect = {};
        ahead.collect(u.index, vision_ahead_rect(u.x, u.y, u.w, u.h, kSide, kSide, &rect), rect);
    }
    ahead.start();
    EXPECT_EQ(ahead.generation(), 1u);
    ahead.finish();
    EXPECT_GT(run_frame(ahead, units, draw).found, 0);
    EXPECT_EQ(ahead.generation(), 2u);
}

}  // namespace
