#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/pathing/Sai_path_local.h"
#include "engine/pathing/sai_ContoursCreate.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/unit_scene.h"

namespace {

// --- the window lists ------------------------------------------------------------------------------------

// A contour set of the given horizontal segments (obstacle above), owned by the test.
struct OwnedSet {
    ContourSet* set = nullptr;
    explicit OwnedSet(const std::vector<ContourSegment>& up) {
        int32_t counts[4] = {static_cast<int32_t>(up.size()), 0, 0, 0};
        set               = make_contour_set(counts);
        for (size_t i = 0; i < up.size(); ++i) {
            set->lists[0][i] = up[i];
        }
        set_offsets_of(*set, 8, 8, 7, 7);
    }
    ~OwnedSet() { destroy_contour_set(set); }
};

// Low end widened by -right, high end by +left: the corner flags of a plain outside edge.
constexpr uint8_t kWidenBoth = 0x0D;

ContourSegment up_segment(int32_t line, int32_t low, int32_t high) {
    return ContourSegment{line, low, high, kContourUp, kWidenBoth, {0, 0}};
}

std::unique_ptr<LocalWalker> walker_over(const ContourSet& set) {
    auto walker       = std::make_unique<LocalWalker>();
    walker->set       = set;
    walker->mover     = nullptr;
    walker->target    = nullptr;
    const int32_t w[] = {100, 100, 228, 228};
    std::copy(w, w + 4, walker->window);
    return walker;
}

TEST(PathWindowLists, KeepsWhatCanMeetTheWindowSortedAndMerged) {
    OwnedSet owned({
        up_segment(91, 120, 130),   // band 92..99: just above the window
        up_segment(92, 120, 130),   // band 93..100: reaches the window's top row
        up_segment(150, 120, 130),  // widened 113..138
        up_segment(150, 146, 160),  // widened 139..168: touches the one before
        up_segment(150, 200, 210),  // widened 193..218: apart
        up_segment(150, 240, 250),  // widened 233..258: right of the window
        up_segment(228, 120, 130),  // band 229..236: below the window
    });
    auto     walker = walker_over(*owned.set);
    ASSERT_TRUE(gather_window_segments(*walker));
    ASSERT_EQ(walker->window_counts[0], 3);
    EXPECT_EQ(walker->window_counts[1] + walker->window_counts[2] + walker->window_counts[3], 0);
    const ContourSegment* list = walker->window_lists[0];
    EXPECT_EQ(list[0].line, 92);
    EXPECT_EQ(list[1].line, 150);
    EXPECT_EQ(list[1].low, 120);
    EXPECT_EQ(list[1].high, 160);
    EXPECT_EQ(list[1].corners, kWidenBoth);
    EXPECT_EQ(list[2].low, 200);
    // The clipping over the lists sees what it would see over the whole map.
    ContourSet view = window_view(*walker);
    for (int32_t x : {110, 140, 190, 220}) {
        for (int32_t y : {101, 155, 158, 200}) {
            EXPECT_EQ(set_box_is_free(view, x, y, x, y), set_box_is_free(*owned.set, x, y, x, y))
                << x << "," << y;
        }
    }
}

TEST(PathWindowLists, RefusesTheSegmentPastTheRoom) {
    for (int extra : {0, 1}) {
        std::vector<ContourSegment> up;
        for (int k = 0; k < kWindowSegmentsMax + extra; ++k) {
            up.push_back(up_segment(92 + k, 120, 130));
        }
        OwnedSet owned(up);
        auto     walker = walker_over(*owned.set);
        EXPECT_EQ(gather_window_segments(*walker), extra == 0);
        EXPECT_EQ(walker->window_counts[0], kWindowSegmentsMax);
    }
}

// --- units in the window lists -----------------------------------------------------------------------------

using unit_scene::kSoldier;
using unit_scene::kWorker;

struct StandingUnit {
    int32_t x;
    int32_t y;
};

// A game whose standing units are soldiers of a 5 x 5 box (2 to each side), each placed exactly where the
// test says and standing there; the mover is a worker of the scene's own box.
class Crowd {
public:
    Crowd() {
        scene_.start();
        units_dat.bounds[kSoldier] = UnitBounds{2, 2, 2, 2};
    }
    CUnit* place(int type, int32_t x, int32_t y) { return unit_scene::standing_unit(type, x, y); }
    void   stand(const std::vector<StandingUnit>& units) {
          for (const StandingUnit& u : units) {
              place(kSoldier, u.x, u.y);
              standing.push_back(u);
        }
    }
    std::vector<StandingUnit> standing;

private:
    unit_scene::Scene scene_;
};

TEST(PathWindowLists, UnitsAddTheirBoxEdgesWithInnerCorners) {
    Crowd  crowd;
    CUnit* mover = crowd.place(kWorker, 1000, 1000);
    ASSERT_NE(mover, nullptr);
    crowd.stand({{160, 160}, {500, 500}});
    OwnedSet owned({});
    auto     walker = walker_over(*owned.set);
    walker->mover   = mover;
    ASSERT_TRUE(gather_window_segments(*walker));
    struct Edge {
        int     list;
        int32_t line;
        uint8_t corners;
    } edges[] = {{0, 162, 0x3D}, {1, 158, 0x32}, {2, 158, 0x3D}, {3, 162, 0x32}};
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.list);
        ASSERT_EQ(walker->window_counts[e.list], 1);
        const ContourSegment& s = walker->window_lists[e.list][0];
        EXPECT_EQ(s.line, e.line);
        EXPECT_EQ(s.low, 158);
        EXPECT_EQ(s.high, 162);
        EXPECT_EQ(s.corners, e.corners);
        EXPECT_EQ(s.direction, e.list);
    }
    // Widened by the mover, the unit's ring is closed: its centre cannot be reached from outside.
    ContourSet view = window_view(*walker);
    EXPECT_FALSE(set_box_is_free(view, 140, 160, 151, 160));
    EXPECT_TRUE(set_box_is_free(view, 140, 160, 150, 160));
}

const int32_t kTinyUnit[4] = {-1, -1, 1, 1};

// Every step of the path keeps the mover's box off every standing unit's box.
void expect_steps_clear_of_units(const PathSearch& s, const std::vector<StandingUnit>& standing) {
    int32_t x = s.source_x;
    int32_t y = s.source_y;
    for (int i = 0; i < s.point_count; ++i) {
        int32_t px = point_x(s.points[i]);
        int32_t py = point_y(s.points[i]);
        for (const StandingUnit& u : standing) {
            bool apart = std::max(x, px) + 1 < u.x - 2 || std::min(x, px) - 1 > u.x + 2 ||
                         std::max(y, py) + 1 < u.y - 2 || std::min(y, py) - 1 > u.y + 2;
            EXPECT_TRUE(apart) << "step " << i << " to " << px << "," << py << " meets the unit at " << u.x
                               << "," << u.y;
        }
        x = px;
        y = py;
    }
}

TEST(PathWindowLists, CrowdedWindowShrinksAndThePathStillAvoidsEveryUnit) {
    Crowd  crowd;  // on the scene's open ground and its regions
    CUnit* mover = crowd.place(kWorker, 300, 300);
    ASSERT_NE(mover, nullptr);
    std::vector<StandingUnit> standing;
    // A 15 x 15 crowd, 10 pixels apart, no two on one line: more box edges per direction than the lists hold
    // at full reach. The lane at x 300 stays open.
    for (int i = 0; i < 15; ++i) {
        for (int j = 0; j < 15; ++j) {
            standing.push_back({245 + i * 10, 245 + j * 10 + i});
        }
    }
    crowd.stand(standing);
    {
        OwnedSet owned({});
        auto     walker       = walker_over(*owned.set);
        walker->mover         = mover;
        const int32_t full[4] = {236, 236, 364, 364};
        std::copy(full, full + 4, walker->window);
        ASSERT_FALSE(gather_window_segments(*walker));
    }
    PathSearch s;
    init_search_for_points(&s, 300, 300, 300, 470, kTinyUnit);
    s.unit          = mover;
    s.source_region = region_at(300, 300);
    ASSERT_TRUE(local_path_search(&s, kRegionNoNext, 300, 470));
    // Through the lane and out below the crowd (the open list's budget may end the stretch short of the aim).
    ASSERT_GT(s.point_count, 1);
    EXPECT_GT(point_y(s.points[s.point_count - 1]), 401);
    expect_steps_clear_of_units(s, standing);
}

// --- the strip map -----------------------------------------------------------------------------------------

TEST(PathStrips, RectanglesSplitStripsAndMergeIntervals) {
    strips_reset(1000);
    ASSERT_EQ(local_strips.count, 1);
    EXPECT_EQ(strips_find(999), 0);
    const int32_t a[4] = {100, 50, 199, 80};
    const int32_t b[4] = {150, 81, 300, 120};  // touches a's bottom: one interval where they overlap
    ASSERT_TRUE(strips_add_rect(a));
    ASSERT_TRUE(strips_add_rect(b));
    // Boundaries at 0, 100, 150, 200, 301.
    ASSERT_EQ(local_strips.count, 5);
    const int32_t lefts[] = {0, 100, 150, 200, 301};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(local_strips.strips[i].left, lefts[i]);
    }
    struct Probe {
        int32_t x;
        int     strip;
        int     intervals;
        int32_t top;
        int32_t bottom;
    } probes[] = {{0, 0, 0, 0, 0},      {100, 1, 1, 50, 80},  {149, 1, 1, 50, 80},
                  {150, 2, 1, 50, 120}, {250, 3, 1, 81, 120}, {301, 4, 0, 0, 0}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.x);
        int32_t i = strips_find(p.x);
        EXPECT_EQ(i, p.strip);
        const Strip& s = local_strips.strips[i];
        ASSERT_EQ(s.interval_count, p.intervals);
        if (p.intervals > 0) {
            EXPECT_EQ(s.tops[0], p.top);
            EXPECT_EQ(s.bottoms[0], p.bottom);
        }
    }
    // Apart intervals stay apart and ordered.
    const int32_t c[4] = {150, 10, 160, 20};
    ASSERT_TRUE(strips_add_rect(c));
    const Strip& s = local_strips.strips[strips_find(155)];
    ASSERT_EQ(s.interval_count, 2);
    EXPECT_EQ(s.tops[0], 10);
    EXPECT_EQ(s.tops[1], 50);
}

TEST(PathStrips, RectanglesOnBoundariesAlreadyThereSplitNothing) {
    strips_reset(1000);
    const int32_t first[4] = {100, 0, 199, 10};  // boundaries at 0, 100, 200
    ASSERT_TRUE(strips_add_rect(first));
    ASSERT_EQ(local_strips.count, 3);
    // Each rectangle starts and ends on boundaries that are there (or the map's right end), so only its
    // own strips take its interval and the count stays.
    struct Case {
        int32_t rect[4];
        int     intervals[3];  // per strip afterwards
    } cases[] = {
        {{100, 20, 199, 30}, {0, 2, 0}},  // one inner strip: the one after it keeps nothing
        {{0, 40, 99, 50}, {1, 2, 0}},     // the first strip, up to the next one's left end
        {{200, 60, 999, 70}, {1, 2, 1}},  // the last strip, to the map's right end
        {{0, 80, 999, 90}, {2, 3, 2}},    // all three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect[1]);
        ASSERT_TRUE(strips_add_rect(c.rect));
        ASSERT_EQ(local_strips.count, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(local_strips.strips[i].interval_count, c.intervals[i]) << "strip " << i;
            EXPECT_EQ(strips_find(local_strips.strips[i].left), i);
        }
    }
}

TEST(PathStrips, FullTablesRefuseAndChangeNothing) {
    strips_reset(10000);
    // Each narrow rectangle adds two boundaries: the 64th would need strip 129.
    int added = 0;
    for (int k = 0; k < 70; ++k) {
        const int32_t r[4] = {10 + k * 20, 0, 14 + k * 20, 5};
        if (!strips_add_rect(r)) {
            break;
        }
        ++added;
    }
    EXPECT_EQ(added, 63);
    EXPECT_EQ(local_strips.count, 127);
    const int32_t r[4] = {10 + 63 * 20, 0, 14 + 63 * 20, 5};
    EXPECT_FALSE(strips_add_rect(r));
    EXPECT_EQ(strips_open_mask(10 + 63 * 20 + 2, 2, kDirAll), kDirAll);

    strips_reset(1000);
    for (int k = 0; k < kStripIntervalsMax; ++k) {
        const int32_t band[4] = {0, k * 10, 999, k * 10 + 5};
        ASSERT_TRUE(strips_add_rect(band));
    }
    const int32_t eleventh[4] = {0, 500, 100, 505};
    EXPECT_FALSE(strips_add_rect(eleventh));
    EXPECT_EQ(local_strips.count, 1);
    EXPECT_EQ(local_strips.strips[0].interval_count, kStripIntervalsMax);
    // Merging needs no new room, so it still works on a full strip.
    const int32_t bridge[4] = {0, 4, 999, 12};
    EXPECT_TRUE(strips_add_rect(bridge));
    EXPECT_EQ(local_strips.strips[0].interval_count, kStripIntervalsMax - 1);
}

TEST(PathStrips, OpenMaskKeepsOnlyTheDirectionsLeadingOut) {
    strips_reset(1000);
    const int32_t box[4] = {100, 100, 199, 199};
    const int32_t row[4] = {300, 50, 310, 50};  // a one-pixel interval
    ASSERT_TRUE(strips_add_rect(box));
    ASSERT_TRUE(strips_add_rect(row));
    struct Case {
        int32_t x;
        int32_t y;
        uint8_t in;
        uint8_t out;
    } cases[] = {
        {150, 150, kDirAll, 0x00},  // inside
        {150, 100, kDirAll, 0x19},  // top edge: up and the upper quadrants
        {150, 40, kDirAll, 0x19},   // above it in the same strip
        {150, 199, kDirAll, 0x46},  // bottom edge
        {150, 250, kDirAll, kDirAll},
        {100, 100, kDirAll, 0x9D},  // top-left corner: the left side opens again
        {199, 199, kDirAll, 0x67},  // bottom-right corner
        {100, 150, kDirAll, 0x8C},  // left side
        {199, 150, kDirAll, 0x23},  // right side
        {199, 150, 0x21, 0x21},     // the answer is within the given mask
        {150, 150, 0x10, 0x00},
        {305, 50, kDirAll, 0x5F},  // a one-pixel interval: up, down and the quadrants
        {300, 50, kDirAll, 0xDF},  // its left end: left opens again
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strips_open_mask(c.x, c.y, c.in), c.out) << c.x << "," << c.y;
    }
}

}  // namespace
