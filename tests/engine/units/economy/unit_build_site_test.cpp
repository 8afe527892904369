/*
 * Lays terrain bits and units on a test map and asks check_build_site whether a building may stand
 * at a tile. The answer comes in two parts: a return value for the whole site, and a code for each
 * tile in placement_cells, which the fixture turns into text such as 040/000/000. Sites that share
 * a test lie apart or rely on bits set earlier, because the fixture's tile setter only adds bits.
 * Further tests cover fog, units in the way, footprints and the tile flag helpers, and the last
 * checks a CRC register.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

class BuildSite : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
    }
    // Adds bits to one tile and clears none. The index is row * width + column, so on a map 64
    // tiles wide tile (11, 10) is entry 651. There is no range check, so the caller must stay on
    // the map.
    static void set_tile(int column, int row, uint32_t bits) {
        map_tile_flags[static_cast<size_t>(row) * map_size.width_tiles + column] |= bits;
    }
    // Writes the top left w by h cells of a box as digits, with a slash between rows. It reads the
    // cells left by the latest check, so it must be called before another check fills the same
    // box. Codes of 10 and above would not come out as digits.
    static std::string cells(int box, int w, int h) {
        std::string s;
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                s += static_cast<char>('0' + placement_cells[box][r * kPlacementColumns + c]);
            }
            s += r + 1 < h ? "/" : "";
        }
        return s;
    }
    Scene     scene_;
    SlotTypes slots_;
};

// Game-logic checks with a worker of player 0 as the builder, over one shared layout of sites.
TEST_F(BuildSite, TableOfSitesGivesTheWorstCodeAndTheCells) {
    set_tile(11, 10, kTileFlagCreep);    // one creep tile under a hall at (10, 10)
    set_tile(31, 11, kTileFlagNoBuild);  // unbuildable terrain under a hall at (30, 10)
    set_tile(40, 20, kTileFlagCreep);    // creep for the swarm pit at (40, 20): 2 x 2 tiles
    set_tile(41, 20, kTileFlagCreep);
    set_tile(40, 21, kTileFlagCreep);
    set_tile(41, 21, kTileFlagCreep);
    // The position is the centre of the field: 672 / 32 is 21, the border between tiles 20 and 21,
    // and the 16 added to y is the middle of row 40.
    put(kMinerals, 20 * 32 + 32, 40 * 32 + 16, kNeutralPlayer);  // tiles 20..21 of row 40
    // The worker stands in tile (2, 50), the middle of the hall site at (1, 49), and is passed as
    // the builder, which is why that site is fine while the soldier blocks the one at (49, 49).
    CUnit* worker = put(kWorker, 2 * 32 + 16, 50 * 32 + 16, 0);
    put(kSoldier, 50 * 32 + 16, 50 * 32 + 16, 1);  // in the middle tile of a hall at (49, 49)
    ASSERT_NE(worker, nullptr);

    struct Case {
        const char* what;
        int         x, y, type;
        int         worst;
        const char* cells;  // the type's box, rows from the top
    };
    // Cells are relative to the site: creep on tile (11, 10) under a hall at (10, 10) is the
    // second cell of the first row. The depot at (23, 39) covers columns 23 to 25; with the field
    // ending at column 21, columns 23 and 24 are too near and 25 is not, giving 220 in each row.
    const Case cases[] = {
        {"open ground", 0, 0, kHall, kSiteFine, "000/000/000"},
        {"right edge exactly on the map's edge", 61, 0, kHall, kSiteFine, "000/000/000"},
        {"one tile past the right edge", 62, 0, kHall, kSiteOutsideMap, "333/333/333"},
        {"past the bottom edge", 0, 62, kHall, kSiteOutsideMap, "333/333/333"},
        {"a negative column", -1, 5, kHall, kSiteOutsideMap, "333/333/333"},
        {"one creep tile under a human building", 10, 10, kHall, kSiteBlocked, "040/000/000"},
        {"unbuildable terrain", 30, 10, kHall, kSiteBlocked, "000/040/000"},
        {"a swarm building on creep", 40, 20, kSwarmPit, kSiteFine, "00/00"},
        {"a swarm building half off creep", 41, 20, kSwarmPit, kSiteNoCreep, "05/05"},
        {"a building that needs power", 5, 30, kPoweredHut, kSiteNotPowered, "66/66"},
        {"a depot ending two tiles from minerals", 23, 39, kHall, kSiteNearResource, "220/220/220"},
        {"a unit in the middle of the site", 49, 49, kHall, kSiteBlocked, "000/040/000"},
        {"a gas building without a geyser", 10, 30, kGasBuilding, kSiteNoGeyser, "8888/8888"},
        {"the builder stands inside its own site", 1, 49, kHall, kSiteFine, "000/000/000"},
    };
    for (const Case& c : cases) {
        const int worst = check_build_site(worker, 0, c.x, c.y, c.type, 0, false, true, false);
        EXPECT_EQ(worst, c.worst) << c.what;
        // The box is in pixels, so dividing by 32 gives the number of tiles to compare.
        const UnitPlacementBox b = unit_placement_box(c.type);
        EXPECT_EQ(cells(0, b.width / 32, b.height / 32), c.cells) << c.what;
    }
    // A refusal of the whole site writes every cell of the box, also those beyond the type's box.
    check_build_site(worker, 0, 62, 0, kHall, 0, false, true, false);
    for (uint8_t cell : placement_cells[0]) {
        EXPECT_EQ(cell, kSiteOutsideMap);
    }
}

TEST_F(BuildSite, GeyserSitesAndTheGasBuildingItMakes) {
    // The centre (384, 992) belongs to a geyser whose 4 by 2 tile box starts at (10, 30). The gas
    // building must match that corner exactly, so a site one column to the right finds no geyser.
    CUnit* geyser = put(kGeyser, 10 * 32 + 64, 30 * 32 + 32, kNeutralPlayer);
    ASSERT_NE(geyser, nullptr);
    EXPECT_EQ(check_build_site(nullptr, 0, 10, 30, kGasBuilding, 0, false, true, false), kSiteFine);
    EXPECT_EQ(check_build_site(nullptr, 0, 11, 30, kGasBuilding, 0, false, true, false), kSiteNoGeyser);
    EXPECT_EQ(find_unit_of_type_at_tile(kGeyser, 10 * 32 + 64, 30 * 32 + 32), geyser);
    // 32 pixels further right is x = 416, tile 13, while the geyser's centre lies in tile 12.
    EXPECT_EQ(find_unit_of_type_at_tile(kGeyser, 10 * 32 + 64 + 32, 30 * 32 + 32), nullptr)
        << "the geyser's position lies in another tile";

    // A human player that sees none of the tiles: the game logic lets it be, the player's own box asks the
    // fog's memory, which remembers nothing yet.
    slots_.set(0, 2);
    for (int r = 30; r < 32; ++r) {
        for (int c = 20; c < 24; ++c) {
            set_tile(c, r, 0x1);
        }
    }
    EXPECT_EQ(check_build_site(nullptr, 0, 20, 30, kGasBuilding, 0, false, true, false), kSiteFine);
    EXPECT_EQ(check_build_site(nullptr, 0, 20, 30, kGasBuilding, 1, true, false, false), kSiteNoGeyser);
    // One unexplored tile among the eight of the box is enough to change the answer for the whole
    // site.
    set_tile(21, 31, 0x100);
    EXPECT_EQ(check_build_site(nullptr, 0, 20, 30, kGasBuilding, 0, false, true, false), kSiteNotExplored);
}

TEST_F(BuildSite, TheFogOfAHumanPlayerAndTheCreepRules) {
    slots_.set(0, 2);
    // Row 10: tile 10 unexplored, tile 11 explored but not seen; neither has creep.
    set_tile(10, 10, 0x101);
    set_tile(11, 10, 0x1);
    set_tile(10, 11, kTileFlagCreep | kTileFlagCreepShown);
    set_tile(11, 11, kTileFlagCreep | kTileFlagCreepShown);
    struct Case {
        const char* what;
        bool        view, hidden;
        int         worst;
        const char* cells;
    };
    // The return value need not appear among the cells. In the game logic the unexplored tile is
    // written as a and the unseen one as 0; in the other two modes both show 5 for missing creep,
    // yet the site as a whole is still kSiteNotExplored.
    const Case cases[] = {
        {"the game logic", false, false, kSiteNotExplored, "a0/00"},
        {"the player's view", true, false, kSiteNotExplored, "55/00"},
        {"hidden tiles searched", false, true, kSiteNotExplored, "55/00"},
    };
    for (const Case& c : cases) {
        std::string got;
        const int   worst = check_build_site(nullptr, 0, 10, 10, kSwarmPit, 0, c.view, true, c.hidden);
        for (int r = 0; r < 2; ++r) {
            for (int col = 0; col < 2; ++col) {
                const int v = placement_cells[0][r * kPlacementColumns + col];
                // Codes from 10 up become letters, 10 being a, so each cell stays one character
                // wide.
                got += static_cast<char>(v < 10 ? '0' + v : 'a' + v - 10);
            }
            got += r == 0 ? "/" : "";
        }
        EXPECT_EQ(worst, c.worst) << c.what;
        EXPECT_EQ(got, c.cells) << c.what;
    }
    // A human building: the unexplored tile is 10, the unseen one is judged by the terrain only in the view.
    set_tile(12, 10, kTileFlagCreepShown);
    // This site also covers the creep in row 11, which would block a hall, so an unexplored tile
    // outranks a blocked one in the result.
    EXPECT_EQ(check_build_site(nullptr, 0, 10, 10, kHall, 0, false, true, false), kSiteNotExplored);
    EXPECT_EQ(check_build_site(nullptr, 0, 11, 10, kHall, 0, false, true, false), kSiteBlocked)
        << "creep under the seen tile of row 11";
    EXPECT_EQ(cells(0, 3, 3), "000/400/000");
    // Tile (12, 10) has only the shown creep bit. The game logic ignored it and gave 000 for the
    // first row; the view counts it and gives 040.
    EXPECT_EQ(check_build_site(nullptr, 0, 11, 10, kHall, 0, true, false, false), kSiteBlocked);
    EXPECT_EQ(cells(0, 3, 3), "040/400/000") << "creep as shown counts in the player's view";
}

TEST_F(BuildSite, UnitsInTheWayBuildersAddOnsAndCloakedEnemies) {
    CUnit* builder = put(kWorker, 5 * 32 + 16, 5 * 32 + 16, 0);
    CUnit* other   = put(kWorker, 20 * 32 + 16, 20 * 32 + 16, 0);
    ASSERT_NE(builder, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(check_build_site(builder, 0, 4, 4, kHall, 0, false, true, false), kSiteFine);
    EXPECT_EQ(check_build_site(builder, 0, 19, 19, kHall, 0, false, true, false), kSiteBlocked);
    EXPECT_EQ(check_build_site(builder, 0, 20, 20, kAddonShed, 0, false, true, false), kSiteFine)
        << "units that can move are no obstacle to an add-on";
    EXPECT_EQ(check_site_without_builder(0, 19, 19, kHall, 0), kSiteBlocked);
    EXPECT_EQ(check_landing_site(builder, 0, 19, 19, kHall), kSiteFine) << "the landing check ignores them";

    CUnit* enemy = put(kSoldier, 30 * 32 + 16, 30 * 32 + 16, 1);
    ASSERT_NE(enemy, nullptr);
    // The cloak bits together with an empty visibility mask make the soldier one that player 0
    // cannot detect. The game logic still reports it, with a code of its own, in the cell where it
    // stands.
    enemy->status |= kUnitCloakBits;
    enemy->visibility = 0;
    EXPECT_EQ(check_build_site(builder, 0, 30, 30, kHall, 0, false, true, false), kSiteHiddenUnit);
    EXPECT_EQ(cells(0, 3, 3), "100/000/000");
    EXPECT_EQ(check_build_site(builder, 0, 30, 30, kHall, 1, true, false, false), kSiteFine)
        << "the player's placement box ignores what the player cannot detect";
    // visibility stays 0 here, so the cloak bits alone decide between kSiteHiddenUnit and a plain
    // kSiteBlocked.
    enemy->status &= ~kUnitCloakBits;
    EXPECT_EQ(check_build_site(builder, 0, 30, 30, kHall, 0, false, true, false), kSiteBlocked);
}

TEST_F(BuildSite, BuildingsFootprintsAndWalledInFields) {
    // The centre 10 * 32 + 48 puts the 3 by 3 hall on tiles 10 to 12 both ways. A site at (11, 11)
    // shares tiles 11 and 12 with it, hence 440/440/000, while a site at (13, 10) starts just past
    // its right edge.
    CUnit* hall = put(kHall, 10 * 32 + 48, 10 * 32 + 48, 0);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(check_build_site(nullptr, 0, 11, 11, kHall, 0, false, true, false), kSiteBlocked);
    EXPECT_EQ(cells(0, 3, 3), "440/440/000");
    EXPECT_EQ(check_build_site(hall, 0, 11, 11, kHall, 0, false, true, false), kSiteFine)
        << "a building asking for itself is not stopped by its own footprint";
    EXPECT_EQ(check_site_without_builder(0, 11, 11, kHall, 0), kSiteBlocked);
    EXPECT_EQ(check_site_without_builder(0, 13, 10, kHall, 0), kSiteFine);

    CUnit* field = put(kSmallMinerals, 30 * 32 + 32, 30 * 32 + 16, kNeutralPlayer);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(unit_is_walled_in(field));
    // The field covers tiles 30 and 31 of row 30. Filling columns 29 to 32 of rows 29 to 31 and
    // then clearing those two tiles leaves a closed ring of ten building tiles around it.
    set_tile_flags_rect(29, 29, 4, 3, kTileFlagBuilding);
    clear_tile_flags_rect(30, 30, 2, 1, kTileFlagBuilding);
    EXPECT_TRUE(unit_is_walled_in(field));
    clear_tile_flags_rect(32, 30, 1, 1, kTileFlagBuilding);
    EXPECT_FALSE(unit_is_walled_in(field)) << "one open tile on its right";
    // Tile (29, 30) still carries the building bit. With 0 as the last argument a set bit matches;
    // naming the same bit there turns the answer round.
    EXPECT_TRUE(tile_flags_match(29, 30, kTileFlagBuilding, 0));
    EXPECT_FALSE(tile_flags_match(29, 30, kTileFlagBuilding, kTileFlagBuilding));
    // Pixel 29 * 32 + 31 is the last column of tile 29, so the pixel form has to round down to the
    // tile.
    EXPECT_TRUE(tile_flags_match_at_pixel(29 * 32 + 31, 29 * 32, kTileFlagBuilding, 0));
    set_tile_flags_rect(-2, -2, 1000, 1000, kTileFlagCreep);  // clipped to the map
    EXPECT_EQ(tile_flags_at(63, 63) & kTileFlagCreep, kTileFlagCreep);
    // Column 64 is one past the last, and reading it gives no flags instead of a neighbouring
    // row's tile.
    EXPECT_EQ(tile_flags_at(64, 0), 0u);
}

TEST(BuildSiteCrc, TheFileIdentityRegister) {
    // The array also holds a terminating zero, so the length 9 is passed to cover the digits
    // alone.
    const char text[] = "123456789";
    // The standard CRC-32 of the text is 0xCBF43926; the register is its inverse.
    EXPECT_EQ(crc32_of_buffer(text, 9), ~0xCBF43926u);
    // With no bytes to take in, the register comes back at its starting value, all ones, without
    // the final inversion of the standard CRC-32.
    EXPECT_EQ(crc32_of_buffer(text, 0), 0xFFFFFFFFu);
}

}  // namespace
