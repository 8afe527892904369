/*
 * Lays out terrain on synthetic maps, runs the region build on them and checks the tile map,
 * region records, neighbour lists, split tiles and limits that come out. A PathTestMap holds the
 * terrain, constructing a BuiltPathMap runs the build, and its built flag must be tested before
 * anything else is read. Results land in globals such as pathing_data and pathing_limits, so
 * checks see the latest build, not a particular map object. Tile coordinates become pixels at 32
 * to a tile and mini-tiles at 4 to a tile side; the end coordinates of a range are exclusive.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/net/NetTurns.h"
#include "engine/pathing/PathingData.h"
#include "engine/pathing/sai_ContoursCreate.h"
#include "engine/pathing/sai_PathCreate.h"
#include "engine/world/map_state.h"
#include "port/base/port_rules.h"
#include "tests/support/path_test_map.h"

using test_support::BuiltPathMap;
using test_support::PathTestMap;

namespace {

// Samples the pixel at the tile's centre. In a split tile that pixel falls in mini-tile column 2,
// row 2 (16 / 8), so the answer is the region owning that part of the tile.
uint16_t region_of_tile(int tx, int ty) {
    return region_at(tx * 32 + 16, ty * 32 + 16);
}

// Every tile's entry names a region in use (or a split record), and the counts and bounds agree with it.
void expect_consistent_block(const PathTestMap& map) {
    // An ASSERT here returns from this helper only; the calling test records the failure and
    // carries on.
    ASSERT_NE(pathing_data, nullptr);
    int                  count = pathing_data->region_count;
    // Counts only whole tiles per region; split tiles are left out and allowed for further down.
    std::vector<int32_t> tiles(count, 0);
    for (int ty = 0; ty < map.height(); ++ty) {
        for (int tx = 0; tx < map.width(); ++tx) {
            uint16_t v = tile_map_value(tx, ty);
            // Values from kSplitTileBase up are not region ids: subtracting the base gives an
            // index into splits, which must lie below split_cursor, one past the last record in
            // use.
            if (v >= kSplitTileBase) {
                ASSERT_LT(v - kSplitTileBase, pathing_data->split_cursor - pathing_data->splits);
                continue;
            }
            ASSERT_LT(v, count) << "tile " << tx << "," << ty;
            ++tiles[v];
            const PathRegion& r = pathing_data->regions[v];
            // Bounds are pixels with right and bottom exclusive: tile 3 covers 96 to 128, so its
            // region needs left <= 96 and right >= 128.
            EXPECT_LE(r.left, tx * 32);
            EXPECT_GE(r.right, tx * 32 + 32);
            EXPECT_LE(r.top, ty * 32);
            EXPECT_GE(r.bottom, ty * 32 + 32);
        }
    }
    // A split tile still counts for the region it had before it was split.
    int32_t split_tiles = static_cast<int32_t>(pathing_data->split_cursor - pathing_data->splits);
    int32_t total       = 0;
    for (int i = 0; i < count; ++i) {
        const PathRegion& r = pathing_data->regions[i];
        total += r.tile_count;
        // Which region a split tile counts for is not known here, so the count is only bracketed:
        // with 10 whole tiles and 3 split ones on the map, 10 to 13 is accepted. The total after
        // the loop closes the gap, as no tile may be lost or counted twice overall.
        EXPECT_GE(r.tile_count, tiles[i]) << "region " << i;
        EXPECT_LE(r.tile_count, tiles[i] + split_tiles) << "region " << i;
        EXPECT_GT(r.tile_count, 0) << "region " << i;
        const uint16_t* list = region_neighbors(r);
        for (int k = 0; k < r.neighbor_count; ++k) {
            ASSERT_LT(list[k], count);
            bool walkable = pathing_data->regions[list[k]].kind != kKindInaccessible;
            // The first walkable_neighbor_count entries must be walkable and the rest blocked.
            // Region 0 is exempt in the second part.
            if (k < r.walkable_neighbor_count) {
                EXPECT_TRUE(walkable);
            } else if (list[k] != 0) {
                EXPECT_FALSE(walkable);
            }
        }
    }
    EXPECT_EQ(total, map.width() * map.height());
}

// Group ids are collected into a set, so its size is the number of separate walkable areas however
// many regions each one holds.
std::set<uint16_t> walkable_groups() {
    std::set<uint16_t> groups;
    for (int i = 0; i < pathing_data->region_count; ++i) {
        if (pathing_data->regions[i].kind != kKindInaccessible) {
            groups.insert(pathing_data->regions[i].group);
        }
    }
    return groups;
}

TEST(PathRegions, OpenGroundIsOneWalkableGroupAboveRegionZero) {
    PathTestMap  map(64, 48);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built) << path_build_refusal();
    expect_consistent_block(map);
    EXPECT_EQ(pathing_limits.stride, 256);
    EXPECT_EQ(pathing_limits.build_mode, 1);
    // The bottom row belongs to region 0 although the test blocked no tile there.
    for (int tx = 0; tx < 64; ++tx) {
        EXPECT_EQ(region_of_tile(tx, 47), 0);
    }
    EXPECT_TRUE(region_is_inaccessible(0));
    EXPECT_EQ(region_group(0), kRegionZeroGroup);
    EXPECT_EQ(walkable_groups().size(), 1u);
    // Carved rectangles are at most 8 x 7 tiles; flooding adds at most a tile on each side.
    for (int i = 1; i < region_count(); ++i) {
        const PathRegion& r = pathing_data->regions[i];
        if (r.kind == kKindInaccessible) {
            continue;
        }
        // 8 + 2 tiles across and 7 + 2 down, from the limits above.
        EXPECT_LE(r.right - r.left, 10 * 32) << "region " << i;
        EXPECT_LE(r.bottom - r.top, 9 * 32) << "region " << i;
        // Centres carry 8 fractional bits; the shift brings them back to pixels for comparison
        // with the bounds.
        EXPECT_GE(r.center_x >> 8, r.left);
        EXPECT_LT(r.center_x >> 8, r.right);
    }
}

// A terrain and whether tiles (5, 5) and (30, 30) must end up in the same group on it.
struct GroupCase {
    const char* name;
    void (*shape)(PathTestMap&);
    bool left_and_right_joined;
};

// The order matters: the test below picks the island by its index, 2. Within a shape later calls
// override earlier ones, so ground is carved out after the block around it is laid.
const GroupCase kGroupCases[] = {
    {"wall with a gap",
     [](PathTestMap& m) {
         // The wall runs the map's full 42 rows, so the three open rows 18 to 20 are the only way
         // through.
         m.set_tiles(20, 0, 22, 42, false);
         m.set_tiles(20, 18, 22, 21, true);
     },
     true},
    {"closed wall", [](PathTestMap& m) { m.set_tiles(20, 0, 22, 42, false); }, false},
    {"island ringed by water",
     [](PathTestMap& m) {
         // Leaves a ring three tiles thick. Both probed tiles lie outside it, hence joined.
         m.set_tiles(24, 8, 36, 20, false);
         m.set_tiles(27, 11, 33, 17, true);
     },
     true},
    // Two walkable areas that meet only at a tile corner, with the tiles beside the corner blocked.
    {"diagonal pinch",
     [](PathTestMap& m) {
         m.set_tiles(0, 0, 48, 42, false);
         m.set_tiles(0, 0, 20, 20, true);
         m.set_tiles(20, 20, 40, 40, true);
     },
     false},
    // The same, but the tile beside the corner has its corner block of mini-tiles open: units pass.
    {"diagonal pinch with an open corner",
     [](PathTestMap& m) {
         m.set_tiles(0, 0, 48, 42, false);
         m.set_tiles(0, 0, 20, 20, true);
         m.set_tiles(20, 20, 40, 40, true);
         // Opens mini-tiles 80 to 81 by 78 to 79, the lower left quarter of tile (20, 19). That
         // quarter touches the corner where the two areas meet.
         m.set_minis(20 * 4, 19 * 4 + 2, 20 * 4 + 2, 20 * 4, true);
     },
     true},
};

TEST(PathRegions, GroupsFollowConnectivity) {
    for (const GroupCase& c : kGroupCases) {
        SCOPED_TRACE(c.name);
        PathTestMap map(48, 42);
        c.shape(map);
        BuiltPathMap built(map);
        ASSERT_TRUE(built.built) << path_build_refusal();
        expect_consistent_block(map);
        uint16_t a = region_of_tile(5, 5);
        uint16_t b = region_of_tile(30, 30);
        ASSERT_FALSE(region_is_inaccessible(a));
        ASSERT_FALSE(region_is_inaccessible(b));
        EXPECT_EQ(region_group(a) == region_group(b), c.left_and_right_joined);
    }
    // The island: its inside is walkable ground of a group of its own.
    PathTestMap map(48, 42);
    // Built again because the loop's checks look only at the ground outside the ring.
    kGroupCases[2].shape(map);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    uint16_t inside = region_of_tile(30, 14);
    uint16_t ring   = region_of_tile(25, 9);
    EXPECT_FALSE(region_is_inaccessible(inside));
    EXPECT_TRUE(region_is_inaccessible(ring));
    EXPECT_NE(region_group(inside), region_group(region_of_tile(5, 5)));
    // The outer ground and the island, nothing else.
    EXPECT_EQ(walkable_groups().size(), 2u);
}

TEST(PathRegions, NeighbourListsPutWalkableFirstAndRegionZeroLast) {
    PathTestMap map(32, 24);
    map.set_tiles(10, 10, 14, 14, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    bool saw_zero = false;
    for (int i = 1; i < region_count(); ++i) {
        const uint16_t*   list;
        // The first call counts walkable neighbours only, the second also the blocked ones but not
        // region 0. With 6 entries of which the last is region 0, the second returns 5 and list[5]
        // is 0.
        int               walkable = region_neighbor_list(static_cast<uint16_t>(i), &list);
        int               all      = region_neighbor_list_all(static_cast<uint16_t>(i), &list);
        const PathRegion& r        = pathing_data->regions[i];
        EXPECT_EQ(walkable, r.walkable_neighbor_count);
        EXPECT_EQ(all, r.neighbor_count - r.region0_neighbors);
        if (r.region0_neighbors == 1) {
            saw_zero = true;
            EXPECT_EQ(list[r.neighbor_count - 1], 0);
        }
        // A set as large as the list means no neighbour is named twice.
        std::set<uint16_t> unique(list, list + r.neighbor_count);
        EXPECT_EQ(unique.size(), r.neighbor_count) << "region " << i;
        EXPECT_EQ(unique.count(static_cast<uint16_t>(i)), 0u);
    }
    // Without this the check of region 0's place could pass by never having run.
    EXPECT_TRUE(saw_zero);
    // Region 0's own neighbours along the bottom: its list holds the walkable regions above it.
    const uint16_t* list;
    EXPECT_GT(region_neighbor_list(0, &list), 0);
}

TEST(PathRegions, PartlyWalkableTileIsSplitBetweenGroundAndObstacle) {
    PathTestMap map(32, 24);
    map.set_tiles(10, 5, 14, 9, false);
    // Tile (14, 6): its left half blocked, joined to the obstacle beside it.
    map.set_minis(14 * 4, 6 * 4, 14 * 4 + 2, 7 * 4, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    uint16_t value = tile_map_value(14, 6);
    ASSERT_GE(value, kSplitTileBase);
    const SplitTile& split = pathing_data->splits[value - kSplitTileBase];
    // One nibble for each row of four mini-tiles, with two bits set in each, since the tile is
    // divided down the middle in all four rows.
    EXPECT_EQ(split.mask, 0x3333);
    // Offset 4 lies in mini-tile column 0, the blocked half; offset 20 lies in column 2, the open
    // half.
    uint16_t blocked  = region_at(14 * 32 + 4, 6 * 32 + 4);
    uint16_t walkable = region_at(14 * 32 + 20, 6 * 32 + 4);
    EXPECT_NE(blocked, walkable);
    EXPECT_TRUE(region_is_inaccessible(blocked));
    EXPECT_FALSE(region_is_inaccessible(walkable));
    EXPECT_EQ(blocked, region_of_tile(12, 6));
    // Asked by tile, the same blocked pixel yields the walkable region, and the tile's value as a
    // whole does not count as inaccessible.
    EXPECT_EQ(region_at_tile(14 * 32 + 4, 6 * 32 + 4), walkable);
    EXPECT_FALSE(tile_value_is_inaccessible(value));
}

TEST(PathRegions, AccessorsClampPositionsAndRefuseBadIds) {
    PathTestMap  map(16, 12);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    EXPECT_EQ(region_at(-500, -500), region_at(0, 0));
    // The map is 512 pixels wide, so the position is clamped to x = 511.
    EXPECT_EQ(region_at(1 << 20, 5), region_at(16 * 32 - 1, 5));
    // Clamping down lands in the bottom row, which is region 0.
    EXPECT_EQ(region_at(5, 1 << 20), 0);
    EXPECT_EQ(region_at_tile(-1, 1 << 25), 0);
    // An id past the regions in use reads as blocked, in group 0, with no neighbours and bounds of
    // no width, so callers get an answer rather than a read beyond the table.
    const uint16_t bad = static_cast<uint16_t>(region_count() + 3);
    EXPECT_FALSE(region_is_valid(bad));
    EXPECT_EQ(region_group(bad), 0);
    EXPECT_TRUE(region_is_inaccessible(bad));
    const uint16_t* list = nullptr;
    EXPECT_EQ(region_neighbor_list(bad, &list), 0);
    EXPECT_EQ(region_neighbor_list_all(0xFFFF, &list), 0);
    int32_t l, t, r, b;
    region_bounds(0xFFFF, &l, &t, &r, &b);
    EXPECT_EQ(r - l, 0);
    // Must come last, as every check above needs the data. Without it lookups answer kRegionNone
    // and the count is 0.
    free_pathing_data();
    EXPECT_EQ(region_at(10, 10), kRegionNone);
    EXPECT_EQ(region_count(), 0);
}

TEST(PathRegions, CheckerboardHasTooManyRegionsAndIsRefused) {
    PathTestMap map(256, 256);
    for (int ty = 0; ty < 256; ++ty) {
        // Odd rows start one tile further right, so the 32,768 blocked tiles touch each other only
        // at corners, and so do the open ones.
        for (int tx = (ty & 1); tx < 256; tx += 2) {
            map.set_tiles(tx, ty, tx + 1, ty + 1, false);
        }
    }
    clear_network_error_shown();  // an earlier fatal error in this process would silence this one
    // Capturing has to start before the map object is constructed, because the build and its error
    // message happen in the constructor.
    testing::internal::CaptureStderr();
    BuiltPathMap built(map);
    std::string  err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(built.built);
    EXPECT_TRUE(map_load_error_reported);
    EXPECT_NE(err.find(kTooManyObstructionsText), std::string::npos) << err;
    EXPECT_NE(err.find("0x61"), std::string::npos);
    EXPECT_EQ(minitile_grid, nullptr);
}

// Over 2,500 walkable pockets that no merge can join: the classic merge rounds never ended on such a map.
// The rounds stop once nothing can merge, and the map is kept with its regions.
TEST(PathRegions, MergeStopsWhenNothingCanMerge) {
    PathTestMap map(256, 256);
    add_pocket_terrain(map);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built) << path_build_refusal();
    expect_consistent_block(map);
    EXPECT_GE(region_count(), 2500);
    // Tiles (2, 2) and (7, 2) stand in different pockets, which must keep separate groups.
    EXPECT_NE(region_group(region_of_tile(2, 2)), region_group(region_of_tile(7, 2)));
}

TEST(PathRegions, LimitsFollowTheMapSize) {
    struct Case {
        int width;
        int height;
        int stride;
        int mode;
        int region_nodes;
        int final_regions;
    } cases[] = {{256, 256, 256, 1, 350, 4}, {257, 64, 1024, 2, 4000, 2}, {64, 257, 1024, 2, 4000, 2}};
    // 256 is the last size with the small limits; 257 in either direction alone switches to the
    // large ones. Publishing the map is enough here, no build is needed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 10000 + c.height);
        PathTestMap map(c.width, c.height);
        map.publish();
        set_pathing_limits();
        EXPECT_EQ(pathing_limits.stride, c.stride);
        EXPECT_EQ(pathing_limits.build_mode, c.mode);
        EXPECT_EQ(pathing_limits.region_search_nodes, c.region_nodes);
        EXPECT_EQ(pathing_limits.final_stretch_regions, c.final_regions);
        // Only the large maps' own rules tell a chain cut short from one that ends at the destination.
        EXPECT_EQ(pathing_limits.final_stretch_whole_chain, c.mode == 2);
    }
    PathTestMap map(257, 64);
    map.publish();
    // The 1.17 budgets are the rules' bit 0, decided at the game's start (the path budget's setting).
    const bool     own   = program_rules_apply();
    const uint32_t flags = rules_flags();
    const bool     mod   = mod_content_applies();
    // Sets bit 0 for one computation of the limits, then restores the rules so later tests are
    // unaffected. The limits stay as computed, so they can be checked afterwards: this 257-wide
    // map now gets 350 nodes and 4 regions instead of 4000 and 2.
    set_current_rules(own, flags | 1, mod);
    set_pathing_limits();
    set_current_rules(own, flags, mod);
    EXPECT_EQ(pathing_limits.region_search_nodes, 350);
    EXPECT_EQ(pathing_limits.local_search_open, 150);
    EXPECT_EQ(pathing_limits.final_stretch_regions, 4);
    EXPECT_FALSE(pathing_limits.final_stretch_whole_chain);
    EXPECT_EQ(pathing_limits.region_capacity, 8176);
}

TEST(PathRegions, LargeMapBuildsWithItsOwnLimits) {
    PathTestMap map(257, 64);
    map.set_tiles(100, 0, 102, 60, false);
    map.set_tiles(100, 30, 102, 33, true);
    map.set_tiles(200, 10, 230, 40, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built) << path_build_refusal();
    expect_consistent_block(map);
    EXPECT_EQ(pathing_limits.stride, 1024);
    // The two tiles lie on either side of the wall at column 100 and are connected through its gap
    // in rows 30 to 32.
    EXPECT_EQ(region_group(region_of_tile(10, 10)), region_group(region_of_tile(250, 10)));
    EXPECT_EQ(region_of_tile(256, 63), 0);
}

TEST(PathRegions, SecondBuildIsIdentical) {
    PathTestMap map(96, 80);
    for (int k = 0; k < 30; ++k) {
        int tx = (k * 37) % 90;
        int ty = (k * 53) % 74;
        map.set_tiles(tx, ty, tx + 1 + k % 4, ty + 1 + k % 3, false);
        // Adds a thin blocked strip in the tile right of the corner tile, to get partly walkable
        // tiles too. For k = 4 the block is tile 58 alone and the strip lies in tile 59.
        map.set_minis(tx * 4 + 5, ty * 4 + 2, tx * 4 + 7, ty * 4 + 3, false);
    }
    // Flattens the tile map, region fields, neighbour lists and split records into one vector, so
    // a single comparison covers them, order included.
    auto snapshot = [] {
        std::vector<uint16_t> out(pathing_data->tile_map, pathing_data->tile_map + kTileMapSide * 256);
        for (int i = 0; i < pathing_data->region_count; ++i) {
            const PathRegion& r = pathing_data->regions[i];
            out.insert(out.end(),
                       {r.kind, r.group, r.tile_count, r.walkable_neighbor_count, r.neighbor_count,
                        static_cast<uint16_t>(r.center_x), static_cast<uint16_t>(r.center_y),
                        static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.bottom), r.obstacle_groups});
            const uint16_t* list = region_neighbors(r);
            out.insert(out.end(), list, list + r.neighbor_count);
        }
        for (const SplitTile* s = pathing_data->splits; s != pathing_data->split_cursor; ++s) {
            out.insert(out.end(), {s->mask, s->walkable_region, s->blocked_region});
        }
        return out;
    };
    std::vector<uint16_t> first;
    {
        // The inner scope ends the first map's life before the second build starts; the snapshot
        // is a copy and outlives it.
        BuiltPathMap built(map);
        ASSERT_TRUE(built.built);
        expect_consistent_block(map);
        first = snapshot();
    }
    BuiltPathMap again(map);
    ASSERT_TRUE(again.built);
    EXPECT_EQ(snapshot(), first);
}

}  // namespace

namespace {

// A 1,024-tile map: its right edge is 32,768 pixels, one past what 16 bits hold.
TEST(PathRegions, LargestMapKeepsBoundsAndRegionsWithinLimits) {
    PathTestMap map(1024, 1024);
    for (int k = 0; k < 400; ++k) {
        // Corners reach at most 1007 and blocks at most 8 tiles more, so all of them stay inside
        // the map.
        int tx = (k * 131) % 1000 + 8;
        int ty = (k * 173) % 1000 + 8;
        map.set_tiles(tx, ty, tx + 2 + k % 7, ty + 2 + k % 5, false);
    }
    // Blocks the right edge down to row 899, leaving ground there only below. The probe at (32767,
    // 32000) is in tile (1023, 1000), under this block.
    map.set_tiles(1000, 0, 1024, 900, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built) << path_build_refusal();
    EXPECT_LT(region_count(), 2500);
    EXPECT_EQ(pathing_limits.build_mode, 2);
    int32_t l, t, r, b;
    region_bounds(0, &l, &t, &r, &b);
    EXPECT_EQ(r, 32768);
    EXPECT_EQ(b, 32768);
    uint16_t east = region_at(32767, 32000);
    EXPECT_FALSE(region_is_inaccessible(east));
    EXPECT_EQ(region_group(east), region_group(region_at(100, 100)));
    region_bounds(east, &l, &t, &r, &b);
    // An ordinary region at the edge must hold 32,768 as a positive bound too, not only region 0.
    EXPECT_EQ(r, 32768);
}

}  // namespace
