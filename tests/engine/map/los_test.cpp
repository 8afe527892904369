// Sight shapes, the reveal routines and the vision frame over small maps made in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "engine/game/cheats.h"
#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/map/terrain_view.h"
#include "engine/world/map_state.h"

namespace {

// Megatiles of the test tileset: 0 and 1 low ground, 2 middle ground, 3 high ground.
constexpr int kLow = 1, kMiddle = 2, kHigh = 3;

class Los : public ::testing::Test {
protected:
    // A game of an earlier test may leave the view live over its map: the view window refreshes its own
    // remembered terrain, so the fog's refresh would pass the tiles under it by.
    void SetUp() override {
        reset_terrain_view();
        make_map(32, 24);
    }
    void TearDown() override {
        free_fog_data();
        map_tile_flags.clear();
        map_megatile_grid.clear();
        map_tile_grid.clear();
        tileset.minitile_flags.clear();
        tileset.megatile_count = 0;
        tileset.groups.clear();
        tileset.group_count = 0;
        set_cheat_flags(0);
        set_map_size(0, 0);
    }

    void make_map(int width, int height) {
        set_map_size(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        map_tile_flags.assign(kMapTilesMax, 0);
        map_megatile_grid.assign(kMapTilesMax, kLow);
        map_tile_grid.assign(kMapTilesMax, 0);
        tileset.minitile_flags.assign(16 * 4, 0);
        for (int i = 0; i < 16; ++i) {
            tileset.minitile_flags[kMiddle * 16 + i] = kMiniMiddle;
            tileset.minitile_flags[kHigh * 16 + i]   = kMiniHigh;
        }
        tileset.megatile_count = 4;
        init_fog_data();
    }

    // A column of middle-ground tiles across the whole map.
    void middle_ground_column(int column) {
        for (int row = 0; row < map_size.height_tiles; ++row) {
            at(column, row) |= kTileMiddleGround;
            map_megatile_grid[row * map_size.width_tiles + column] = kMiddle;
        }
    }

    uint32_t& at(int column, int row) { return map_tile_flags[row * map_size.width_tiles + column]; }
    bool      visible(int column, int row, int player) { return ((at(column, row) >> player) & 1) == 0; }
    bool explored(int column, int row, int player) { return ((at(column, row) >> (8 + player)) & 1) == 0; }

    std::set<std::pair<int, int>> visible_tiles(int player) {
        std::set<std::pair<int, int>> tiles;
        for (int row = 0; row < map_size.height_tiles; ++row) {
            for (int column = 0; column < map_size.width_tiles; ++column) {
                if (visible(column, row, player)) {
                    tiles.insert({column, row});
                }
            }
        }
        return tiles;
    }

    static int pixel(int tile) { return tile * 32 + 16; }
};

TEST_F(Los, ShapesHaveTheirNodeCountsAndParentsOneRingInwards) {
    const int totals[kSightShapeCount] = {9, 21, 37, 61, 97, 129, 177, 221, 277, 349, 413, 489};
    for (int range = 0; range < kSightShapeCount; ++range) {
        SCOPED_TRACE(range);
        const SightShape& shape = sight_shapes[range];
        EXPECT_EQ(shape.width, 2 * range + 3);
        EXPECT_EQ(shape.inner_count, 9);
        EXPECT_EQ(shape.inner_count + shape.extra_count, totals[range]);
        EXPECT_EQ(shape.nodes[0].dx, 0);
        EXPECT_EQ(shape.nodes[0].parent_count, 0);
        std::set<std::pair<int, int>> cells;
        for (int i = 0; i < totals[range]; ++i) {
            const SightNode& node = shape.nodes[i];
            EXPECT_TRUE(cells.insert({node.dx, node.dy}).second) << "a cell has two nodes";
            EXPECT_EQ(node.tile_offset, node.dx + node.dy * 32);
            if (i == 0) {
                continue;
            }
            for (const SightNode* parent : {node.parent_a, node.parent_b}) {
                ASSERT_NE(parent, nullptr);
                EXPECT_LT(parent - shape.nodes, i);
                EXPECT_LE(std::abs(parent->dx - node.dx), 1);
                EXPECT_LE(std::abs(parent->dy - node.dy), 1);
            }
            EXPECT_EQ(node.parent_count == 2,
                      node.dx != 0 && node.dy != 0 && std::abs(node.dx) != std::abs(node.dy));
        }
        // The first nine nodes are the 3 x 3 tiles around the unit.
        for (int i = 0; i < 9; ++i) {
            EXPECT_LE(std::abs(shape.nodes[i].dx), 1);
            EXPECT_LE(std::abs(shape.nodes[i].dy), 1);
        }
    }
}

TEST_F(Los, GroundSightOnOpenGroundRevealsTheWholeShapeForItsPlayersOnly) {
    struct Case {
        int tile_x, tile_y, range;
    };
    for (const Case c :
         {Case{15, 12, 0}, Case{15, 12, 5}, Case{14, 11, 9}, Case{2, 3, 7}, Case{31, 23, 11}}) {
        SCOPED_TRACE(testing::Message() << c.tile_x << "," << c.tile_y << " range " << c.range);
        init_fog_data();
        apply_unit_sight(pixel(c.tile_x), pixel(c.tile_y), false, 0x05, c.range);
        std::set<std::pair<int, int>> expected;
        const SightShape&             shape = sight_shapes[c.range];
        for (int i = 0; i < shape.inner_count + shape.extra_count; ++i) {
            const int x = c.tile_x + shape.nodes[i].dx, y = c.tile_y + shape.nodes[i].dy;
            if (x >= 0 && y >= 0 && x < 32 && y < 24) {
                expected.insert({x, y});
            }
        }
        EXPECT_EQ(visible_tiles(0), expected);
        EXPECT_EQ(visible_tiles(2), expected);
        EXPECT_TRUE(visible_tiles(1).empty());
        for (const auto& [x, y] : expected) {
            EXPECT_TRUE(explored(x, y, 0) && explored(x, y, 2) && !explored(x, y, 1));
        }
    }
}

TEST_F(Los, AirSightRevealsTheFirstExtraNodesWithoutTestsAndRangeZeroNothing) {
    middle_ground_column(18);
    apply_unit_sight(pixel(15), pixel(12), true, 0x02, 0);
    EXPECT_TRUE(visible_tiles(1).empty());

    apply_unit_sight(pixel(15), pixel(12), true, 0x02, 6);
    const SightShape&             shape = sight_shapes[6];
    std::set<std::pair<int, int>> expected;
    for (int i = 0; i < shape.extra_count; ++i) {
        expected.insert({15 + shape.nodes[i].dx, 12 + shape.nodes[i].dy});
    }
    EXPECT_EQ(visible_tiles(1), expected);
    EXPECT_TRUE(visible(21, 12, 1)) << "air sight passes over the cliff";
}

TEST_F(Los, ACliffStopsSightFromBelowButNotFromItsTop) {
    middle_ground_column(13);
    apply_unit_sight(pixel(10), pixel(12), false, 0x01, 7);
    EXPECT_TRUE(visible(13, 12, 0)) << "the cliff's first tiles are seen";
    EXPECT_TRUE(visible(13, 9, 0));
    for (int column = 14; column < 32; ++column) {
        for (int row = 0; row < 24; ++row) {
            EXPECT_FALSE(visible(column, row, 0)) << column << "," << row;
        }
    }

    // The same unit on the cliff sees over it, to the full range.
    init_fog_data();
    middle_ground_column(13);
    apply_unit_sight(pixel(13), pixel(12), false, 0x01, 7);
    EXPECT_TRUE(visible(20, 12, 0));
    EXPECT_TRUE(visible(6, 12, 0));

    // Sight-blocking terrain stops it even for a unit on high ground.
    init_fog_data();
    for (int row = 0; row < 24; ++row) {
        at(16, row) |= kTileSightBlocked;
    }
    map_megatile_grid[12 * 32 + 13] = kHigh;
    apply_unit_sight(pixel(13), pixel(12), false, 0x01, 7);
    EXPECT_TRUE(visible(16, 12, 0));
    EXPECT_FALSE(visible(17, 12, 0));
}

TEST_F(Los, AShapeAtTheMapsEdgeWritesNoTileOutsideTheMap) {
    // In a 20-tile-wide map a node one tile left of column 0 would land on the previous row's last tile.
    make_map(20, 16);
    map_tile_flags[20 * 16] = 0xFFFF;  // the first word past the map
    for (const bool air : {false, true}) {
        init_fog_data();
        apply_unit_sight(pixel(0), pixel(8), air, 0x01, 11);
        EXPECT_FALSE(visible(19, 7, 0)) << air;
        EXPECT_FALSE(visible(19, 8, 0)) << air;
        EXPECT_TRUE(visible(air ? 5 : 1, 8, 0)) << air;
        EXPECT_EQ(map_tile_flags[20 * 16] & 0xFFFF, 0xFFFFu);
        apply_unit_sight(pixel(19), pixel(15), air, 0x01, 11);
        EXPECT_FALSE(visible(0, 15, 0) && !visible(1, 15, 0)) << "no wrap to the next row's first tile";
        EXPECT_EQ(map_tile_flags[20 * 16] & 0xFFFF, 0xFFFFu);
    }
}

TEST_F(Los, ShapesBuiltForAnotherWidthStillRevealTheRightTiles) {
    // The shapes were reckoned for a 32-tile width; the map became 128 wide without a new fog set-up, so
    // their offsets would walk 96 tiles short per row. The reveal goes by each node's dx and dy instead.
    set_map_size(128, 24);
    map_tile_flags.assign(128 * 24, 0xFFFF);
    for (const bool air : {false, true}) {
        apply_unit_sight(pixel(60), pixel(12), air, 0x01, 3);
        EXPECT_TRUE(visible(60, 12, 0)) << air;
        EXPECT_TRUE(visible(60 + (air ? 4 : 1), 12, 0)) << air;
        EXPECT_TRUE(visible(60, 12 - (air ? 4 : 1), 0)) << air;
        EXPECT_FALSE(visible(60, 7, 0)) << air;
        EXPECT_FALSE(visible(28, 12, 0)) << "a node's offset was not taken for the old width";
    }
}

TEST_F(Los, PlayerMasksOfTwoHundredFiftySixOrMoreAndBadRangesDoNothing) {
    apply_unit_sight(pixel(15), pixel(12), false, 0x100, 5);
    apply_unit_sight(pixel(15), pixel(12), false, 0x01, 12);
    apply_unit_sight(pixel(15), pixel(12), false, 0x01, -1);
    EXPECT_TRUE(visible_tiles(0).empty());
    EXPECT_TRUE(visible_tiles(8 - 8).empty());
}

TEST_F(Los, TheVisionFrameHidesAgainButKeepsExploration) {
    apply_unit_sight(pixel(15), pixel(12), false, 0x09, 3);
    ASSERT_TRUE(visible(15, 12, 3));
    refresh_reveal_flags();
    EXPECT_FALSE(visible(15, 12, 0));
    EXPECT_FALSE(visible(15, 12, 3));
    EXPECT_TRUE(explored(15, 12, 3));
    EXPECT_EQ(at(15, 12) & kTileNotVisibleMask, 0xFFu);
}

TEST_F(Los, RevealSwitchesShowTheMapAndKeepItShownThroughVisionFrames) {
    struct Case {
        uint32_t switches;
        bool     explored;
    };
    for (const Case c : {Case{kRevealVisible, false}, Case{kRevealExplored, true},
                         Case{kRevealVisible | kRevealExplored, true}}) {
        SCOPED_TRACE(c.switches);
        init_fog_data();
        set_cheat_flags(c.switches);
        apply_reveal_flags();
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 23}, std::pair{17, 4}}) {
            EXPECT_EQ(at(x, y) & 0xFF, 0u);
            EXPECT_EQ((at(x, y) & 0xFF00) == 0, c.explored);
        }
        refresh_reveal_flags();
        EXPECT_EQ(at(17, 4) & 0xFF, 0u) << "the frame leaves a revealed map visible";
    }
    set_cheat_flags(0);
    init_fog_data();
    apply_reveal_flags();
    EXPECT_EQ(at(3, 3) & 0xFFFF, 0xFFFFu);
}

TEST_F(Los, RememberedTerrainFollowsTheLiveTileOnlyWhereTheViewerSees) {
    // Two groups of 52 bytes: group 1 (a creep group) shows megatile 2 for its tile 3.
    tileset.groups.assign(2 * 52, 0);
    tileset.groups[52 + 20 + 2 * 3] = kMiddle;
    tileset.group_count             = 2;
    set_local_viewer(2);
    map_tile_grid[5 * 32 + 6]  = (1 << 4) | 3;
    map_tile_grid[5 * 32 + 20] = (1 << 4) | 3;
    at(6, 5) &= ~0x04u;  // the viewer sees (6, 5), not (20, 5)
    refresh_fog_tiles();
    EXPECT_EQ(map_megatile_grid[5 * 32 + 6], kMiddle);
    EXPECT_NE(at(6, 5) & kTileCreepShown, 0u);
    EXPECT_EQ(map_megatile_grid[5 * 32 + 20], kLow);

    // A group the tileset does not have changes nothing.
    map_tile_grid[5 * 32 + 6] = (9 << 4);
    refresh_fog_tiles();
    EXPECT_EQ(map_megatile_grid[5 * 32 + 6], kMiddle);
    set_local_viewer(0);
}

TEST_F(Los, RememberedTerrainFollowsEverySeenTileOfRowsOfAnyWidth) {
    // Rows of 13: the refresh passes unseen tiles eight at a time, so seen tiles sit at a row's ends, in a
    // row's short tail, just past a run of eight and at the map's last tile.
    make_map(13, 5);
    tileset.groups.assign(2 * 52, 0);
    tileset.groups[52 + 20 + 2 * 3] = kMiddle;
    tileset.group_count             = 2;
    set_local_viewer(2);
    std::fill(map_tile_grid.begin(), map_tile_grid.begin() + 13 * 5, static_cast<uint16_t>((1 << 4) | 3));
    const std::set<std::pair<int, int>> seen = {{0, 0}, {12, 0}, {8, 1}, {9, 1}, {7, 2}, {0, 3}, {12, 4}};
    for (const auto& [column, row] : seen) {
        at(column, row) &= ~0x04u;
    }
    at(3, 3) &= ~0x02u;  // seen by another player only
    refresh_fog_tiles();
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 13; ++column) {
            const bool shown = seen.count({column, row}) != 0;
            EXPECT_EQ(map_megatile_grid[row * 13 + column], shown ? kMiddle : kLow) << column << "," << row;
        }
    }
    set_local_viewer(0);
}

TEST_F(Los, ElevationComesFromTheShownMegatilesMiniTiles) {
    map_megatile_grid[3 * 32 + 4] = kHigh;
    map_megatile_grid[3 * 32 + 5] = kMiddle;
    EXPECT_EQ(get_elevation_at(4 * 32 + 31, 3 * 32), 2);
    EXPECT_EQ(get_elevation_at(5 * 32, 3 * 32 + 31), 1);
    EXPECT_EQ(get_elevation_at(6 * 32, 3 * 32), 0);
    EXPECT_EQ(get_elevation_at(-1, 0), 0);
    EXPECT_EQ(get_elevation_at(32 * 32, 0), 0);
}

TEST_F(Los, BlendTableStepsAQuarterOfTheWayAtATimeRoundingDown) {
    fog_blend_table[0][31][1] = 99;  // made again at every map load
    make_map(32, 24);
    for (int left = 0; left < 32; ++left) {
        for (int right = 0; right < 32; ++right) {
            for (int k = 0; k < 4; ++k) {
                // Floor division by 4 of a difference that may be negative.
                const int step = k * (right - left);
                const int down = step >= 0 ? step / 4 : -((-step + 3) / 4);
                ASSERT_EQ(fog_blend_table[left][right][k], left + down)
                    << left << " to " << right << " k " << k;
            }
        }
    }
    const uint8_t dark_to_seen[4] = {0, 7, 15, 23}, seen_to_dark[4] = {31, 23, 15, 7};
    EXPECT_EQ(0, std::memcmp(fog_blend_table[0][31], dark_to_seen, 4));
    EXPECT_EQ(0, std::memcmp(fog_blend_table[31][0], seen_to_dark, 4));
    EXPECT_EQ(fog_full_level, 31);
}

TEST_F(Los, ShadingGridsAreSizedFromTheMapAndGrowForAWiderView) {
    struct Case {
        int      width, height;
        uint32_t coarse, fine;
    };
    const Case cases[] = {
        {32, 24, (24 + 43) * (32 + 43), (24 + 41) * (16 * 32 + 656)},
        {256, 256, 299 * 299, 297 * (16 * 256 + 656)},
        {10, 12, 55 * 58, 53 * 896},  // narrower than 16 tiles: 58 and 896 columns
        {15, 12, 55 * 58, 53 * 896},
        {16, 12, 55 * 59, 53 * 912},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        free_fog_data();
        make_map(c.width, c.height);
        EXPECT_EQ(fog_shade_grids.coarse_size, c.coarse);
        EXPECT_EQ(fog_shade_grids.fine_size, c.fine);
        for (uint8_t* grid : {fog_shade_grids.raw, fog_shade_grids.blurred, fog_shade_grids.previous}) {
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(std::count(grid, grid + c.coarse, 0), c.coarse) << "zero-filled";
        }
        EXPECT_EQ(std::count(fog_shade_grids.fine, fog_shade_grids.fine + c.fine, 0), c.fine);
    }

    // The classic 640-pixel view (21 x 14 cache tiles) fits the small map's grids as they are.
    const uint8_t* before = fog_shade_grids.raw;
    EXPECT_TRUE(fog_grids_fit_view(21, 14));
    EXPECT_EQ(fog_shade_grids.raw, before);
    EXPECT_EQ(fog_shade_grids.coarse_size, 55u * 59);
    // A zoomed-out view of 200 x 120 tiles over the same map gets grids it can fill whole.
    fog_shade_grids.fine[0] = 5;
    EXPECT_TRUE(fog_grids_fit_view(200, 120));
    EXPECT_GE(fog_shade_grids.coarse_size, 203u * 123);
    EXPECT_GE(fog_shade_grids.fine_size, 804u * 480);
    std::memset(fog_shade_grids.raw, 1, 203 * 123);
    std::memset(fog_shade_grids.blurred, 1, 203 * 123);
    std::memset(fog_shade_grids.previous, 1, 203 * 123);
    std::memset(fog_shade_grids.fine, 1, 804 * 480);  // the sanitizer build catches a write past the end
    EXPECT_FALSE(fog_grids_fit_view(0, 14));
    EXPECT_FALSE(fog_grids_fit_view(21, -1));

    free_fog_data();
    EXPECT_EQ(fog_shade_grids.raw, nullptr);
    EXPECT_EQ(fog_shade_grids.fine, nullptr);
    EXPECT_EQ(sight_shapes[0].nodes, nullptr);
    EXPECT_FALSE(fog_grids_fit_view(21, 14)) << "no map, no grids";
}

}  // namespace
