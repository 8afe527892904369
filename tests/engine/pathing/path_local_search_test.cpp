#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/pathing/Sai_path_local.h"
#include "engine/pathing/sai_ContoursCreate.h"
#include "engine/units/finder/UnitFinder.h"
#include "tests/support/path_test_map.h"

using test_support::BuiltPathMap;
using test_support::PathTestMap;

namespace {

const int32_t kSmallUnit[4] = {-8, -8, 7, 7};

PathSearch local_search_between(int32_t sx, int32_t sy, int32_t dx, int32_t dy) {
    PathSearch s;
    init_search_for_points(&s, sx, sy, dx, dy, kSmallUnit);
    s.source_region = region_at(sx, sy);
    s.waypoint_x    = dx;
    s.waypoint_y    = dy;
    return s;
}

// Each step of a path is one walker step: free, and within the walker's reach of the point before it.
void expect_walker_steps(const PathSearch& s, int count) {
    set_contour_offsets(-s.unit_extents[0], -s.unit_extents[1], s.unit_extents[2], s.unit_extents[3]);
    int32_t x = s.source_x;
    int32_t y = s.source_y;
    for (int i = 0; i < count; ++i) {
        int32_t px = point_x(s.points[i]);
        int32_t py = point_y(s.points[i]);
        EXPECT_TRUE(contour_box_is_free(x, y, px, py)) << "step " << i;
        EXPECT_LE(std::abs(px - x), kWalkReach) << "step " << i;
        EXPECT_LE(std::abs(py - y), kWalkReach) << "step " << i;
        x = px;
        y = py;
    }
}

// A serpentine: a way far longer than 50 walker steps, and more than one search's nodes.
TEST(PathLocalSearchChains, LongChainKeepsItsFirst49StepsAndTheEnd) {
    PathTestMap map(48, 48);
    test_support::add_serpentine_walls(map, 39);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    uint32_t   exhausted_before = path_search_counters.local_exhausted;
    PathSearch s                = local_search_between(100, 14, 100, 40 * 32 + 14);
    ASSERT_TRUE(local_path_search(&s, kRegionNoNext, s.waypoint_x, s.waypoint_y));
    EXPECT_TRUE(s.local_stopped);
    EXPECT_FALSE(s.take_path_end);
    EXPECT_EQ(s.local_nodes_used, pathing_limits.local_search_nodes);
    EXPECT_EQ(path_search_counters.local_exhausted, exhausted_before + 1);
    ASSERT_EQ(s.point_count, kPathPointsMax);
    expect_walker_steps(s, kPathPointsMax - 1);
    // The middle of the chain is gone: the end node lies further than one step from the 49th point.
    int32_t dx = point_x(s.points[49]) - point_x(s.points[48]);
    int32_t dy = point_y(s.points[49]) - point_y(s.points[48]);
    EXPECT_TRUE(std::abs(dx) > kWalkReach || std::abs(dy) > kWalkReach) << dx << "," << dy;
    // Still heading the right way: the end lies below the first corridor.
    EXPECT_GT(point_y(s.points[49]), 40);
}

// A walled room: once its space is swept, no direction is left to explore, and the search ends at its best
// node inside the room rather than at the aim outside.
TEST(PathLocalSearchChains, CoveredRoomEndsAtTheBestNodeInside) {
    PathTestMap map(32, 24);
    map.set_tiles(8, 6, 16, 7, false);
    map.set_tiles(8, 13, 16, 14, false);
    map.set_tiles(8, 6, 9, 14, false);
    map.set_tiles(15, 6, 16, 14, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    // Aiming at the waypoint itself the regions around it that no node reached leave the choice to the
    // scores; aiming at a point on the way there, the nearest node is taken and the way reported blocked.
    for (bool final_aim : {true, false}) {
        SCOPED_TRACE(final_aim);
        uint32_t   fallbacks_before = path_search_counters.local_nearest_fallbacks;
        PathSearch s                = local_search_between(330, 270, 700, 300);
        if (!final_aim) {
            s.waypoint_x = 900;
        }
        ASSERT_TRUE(local_path_search(&s, kRegionNoNext, 700, 300));
        EXPECT_TRUE(s.local_stopped);
        EXPECT_LT(s.local_nodes_used, pathing_limits.local_search_nodes);
        ASSERT_GT(s.point_count, 0);
        expect_walker_steps(s, s.point_count);
        // Inside the room, against its wall nearest the aim.
        uint32_t end = s.points[s.point_count - 1];
        EXPECT_EQ(point_x(end), 15 * 32 - 8);
        EXPECT_GT(point_y(end), 7 * 32);
        EXPECT_LT(point_y(end), 13 * 32);
        EXPECT_EQ(s.take_path_end, !final_aim);
        EXPECT_EQ(s.destination_unreachable, !final_aim);
        EXPECT_EQ(path_search_counters.local_nearest_fallbacks, fallbacks_before + (final_aim ? 0 : 1));
    }
}

// On the way to a far aim the search stops as soon as it stands in the next region of the chain: the rest of
// the way is the next stretch's work.
TEST(PathLocalSearchChains, StretchEndsInTheNextRegion) {
    PathTestMap map(32, 24);
    map.set_tiles(12, 0, 13, 20, false);
    map.set_tiles(12, 9, 13, 11, true);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    uint16_t next = region_at(14 * 32, 10 * 32);
    ASSERT_NE(next, region_at(200, 320));
    PathSearch s = local_search_between(200, 320, 900, 330);
    s.waypoint_x = 950;  // the aim is a point on the way, not the waypoint
    ASSERT_TRUE(local_path_search(&s, next, 900, 330));
    ASSERT_GT(s.point_count, 0);
    expect_walker_steps(s, s.point_count);
    uint32_t end = s.points[s.point_count - 1];
    EXPECT_EQ(region_at(point_x(end), point_y(end)), next);
    EXPECT_FALSE(s.take_path_end);
    EXPECT_FALSE(s.destination_unreachable);
    EXPECT_FALSE(s.local_stopped);
}

// With the finder's check mode on, the point hash, the strip map's cached strip and the contour rows are each
// checked against a plain scan at every use: on searches that detour and exhaust their budget, none differs,
// and the paths are the ones found without the checks.
TEST(PathLocalSearchChains, CheckModeFindsNoDifferenceAndChangesNothing) {
    PathTestMap map(48, 48);
    test_support::add_serpentine_walls(map, 39);
    map.set_minis(60, 100, 70, 103, true);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    const int32_t ends[][4] = {{100, 14, 100, 1294}, {1400, 300, 200, 500}, {700, 600, 720, 610}};
    for (const auto& e : ends) {
        PathSearch plain = local_search_between(e[0], e[1], e[2], e[3]);
        ASSERT_TRUE(local_path_search(&plain, kRegionNoNext, e[2], e[3]));
        set_finder_check_mode(true);
        reset_finder_check_differences();
        PathSearch checked = local_search_between(e[0], e[1], e[2], e[3]);
        bool       found   = local_path_search(&checked, kRegionNoNext, e[2], e[3]);
        set_finder_check_mode(false);
        ASSERT_TRUE(found);
        EXPECT_EQ(finder_check_differences(), 0u);
        ASSERT_EQ(checked.point_count, plain.point_count);
        for (int i = 0; i < plain.point_count; ++i) {
            EXPECT_EQ(checked.points[i], plain.points[i]) << i;
        }
    }
}

}  // namespace
