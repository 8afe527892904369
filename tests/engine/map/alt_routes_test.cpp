// Alternative routes between regions: the statuses, the waypoints, and a region graph that is the same after
// every call as before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map/AltRoutes.h"
#include "engine/pathing/PathingData.h"
#include "engine/world/map_state.h"
#include "tests/support/path_test_map.h"

namespace {

using test_support::BuiltPathMap;
using test_support::PathTestMap;

// Snapshots the region neighbour lists of the global pathing_data and compares them around calls
// to find_alternative_routes, which cuts regions out of that graph while it searches. Each test
// shapes a tile map, builds its path data, takes a copy of the graph, makes its calls and then
// compares a fresh copy. The map must be shaped before it is built, and the first copy taken
// before the first call.
struct GraphCopy {
    std::vector<std::vector<uint16_t>> lists;
    std::vector<std::pair<int, int>>   counts;
};

GraphCopy copy_graph() {
    GraphCopy copy;
    for (int i = 0; i < pathing_data->region_count; ++i) {
        const PathRegion& r    = pathing_data->regions[i];
        const uint16_t*   list = region_neighbors(r);
        copy.lists.emplace_back(list, list + r.neighbor_count);
        // The walkable count is a field of its own beside the list, so a list put back with a
        // wrong count still shows up.
        copy.counts.emplace_back(r.neighbor_count, r.walkable_neighbor_count);
    }
    return copy;
}

// Vector equality includes order: neighbours 3, 7 restored as 7, 3 count as a changed graph.
bool same_graph(const GraphCopy& a, const GraphCopy& b) {
    return a.lists == b.lists && a.counts == b.counts;
}

// Takes the pixel at the tile's centre, 32 pixels to a tile: tile 5 gives 5 * 32 + 16 = 176.
uint16_t region_of(int tile_x, int tile_y) {
    return region_at(tile_x * 32 + 16, tile_y * 32 + 16);
}

}  // namespace

TEST(AlternativeRoutes, RefusalsAndApartRegionsCutNothing) {
    PathTestMap map(48, 40);
    map.set_tiles(0, 18, 48, 20, false);  // a wall across the whole map
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    GraphCopy before       = copy_graph();
    uint16_t  waypoints[3] = {};
    int       status       = -1;
    uint16_t  a = region_of(5, 5), b = region_of(40, 10), c = region_of(20, 30);
    // With a and b equal, the later call with last index 1 would be refused for its equal ends and
    // prove nothing about the index.
    ASSERT_NE(a, b);
    EXPECT_EQ(find_alternative_routes(a, a, 6, waypoints, &status, 2), 0);
    EXPECT_EQ(status, kRoutesBadRequest) << "from equals to";
    // The trailing 2 is the first index and the third argument the last, so this range runs from 2
    // to 1.
    EXPECT_EQ(find_alternative_routes(a, b, 1, waypoints, &status, 2), 0);
    EXPECT_EQ(status, kRoutesBadRequest) << "the last index lies before the first";
    EXPECT_EQ(find_alternative_routes(a, c, 6, waypoints, &status, 2), 0);
    EXPECT_EQ(status, kRoutesApart);
    EXPECT_EQ(find_alternative_routes(a, 0x1FF0, 6, waypoints, &status, 2), 0);
    EXPECT_EQ(status, kRoutesBadRequest) << "a region the map does not have";
    EXPECT_TRUE(same_graph(before, copy_graph()));
}

TEST(AlternativeRoutes, WaypointsLieOnTheRoutesAndTheGraphIsRestored) {
    // Open fields with pillars: many regions, several ways round, regions bordering several obstacle groups.
    struct Case {
        const char* what;
        void (*shape)(PathTestMap&);
    };
    const Case cases[] = {
        {"pillars",
         [](PathTestMap& m) {
             for (int y = 4; y < 36; y += 6) {
                 for (int x = 4; x < 60; x += 6) {
                     m.set_tiles(x, y, x + 2, y + 2, false);
                 }
             }
         }},
        {"one choke",
         [](PathTestMap& m) {
             m.set_tiles(30, 0, 32, 40, false);
             // Opens the gap in the wall just placed; in the other order the wall would close it
             // again.
             m.set_tiles(30, 20, 32, 21, true);
             m.set_tiles(10, 10, 12, 12, false);
             m.set_tiles(40, 25, 42, 27, false);
         }},
    };
    for (const Case& c : cases) {
        PathTestMap map(64, 40);
        c.shape(map);
        BuiltPathMap built(map);
        ASSERT_TRUE(built.built) << c.what;
        GraphCopy before = copy_graph();
        uint16_t  from = region_of(2, 20), to = region_of(60, 20);
        // Ends in different groups would give kRoutesApart, which the status check below does not
        // accept.
        ASSERT_EQ(region_group(from), region_group(to)) << c.what;
        for (int last = 2; last <= 6; ++last) {
            // A slot counted in found but left unwritten keeps 65535 and fails the region_count
            // check.
            uint16_t waypoints[3] = {0xFFFF, 0xFFFF, 0xFFFF};
            int      status       = -1;
            int      found        = find_alternative_routes(from, to, last, waypoints, &status, 2);
            EXPECT_TRUE(same_graph(before, copy_graph())) << c.what << ", last index " << last;
            ASSERT_GE(found, 0);
            // Fatal, because the loop below indexes waypoints, which has three slots, up to found
            // - 1.
            ASSERT_LE(found, 3);
            EXPECT_TRUE(status == kRoutesSearching || status == kRoutesFound || status == kRoutesTooAlike)
                << c.what << ": " << status;
            if (status == kRoutesFound) {
                EXPECT_EQ(found, 3);
            }
            // The string is built to compare text, as == on two char pointers compares addresses.
            // A last index of 2 gets only the general checks.
            if (std::string(c.what) == "one choke" && last >= 3) {
                // The only way passes the gap: cut, the second search finds no route; the first waypoint
                // stands.
                EXPECT_EQ(status, kRoutesSearching);
                EXPECT_EQ(found, 1);
            }
            for (int k = 0; k < found; ++k) {
                EXPECT_LT(waypoints[k], region_count()) << c.what;
                EXPECT_GT(region_obstacle_groups(waypoints[k]), 0) << "a waypoint borders other groups";
                EXPECT_EQ(region_group(waypoints[k]), region_group(from));
                for (int j = 0; j < k; ++j) {
                    EXPECT_NE(waypoints[j], waypoints[k]) << "a cut region is never picked again";
                }
            }
        }
    }
}
