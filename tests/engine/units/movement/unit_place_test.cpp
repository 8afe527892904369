/*
 * Checks the search that finds a free position for a unit near a requested point, and the
 * predicate deciding whether one unit obstructs another. Each test starts its own Scene, places
 * units as obstacles, then calls the search with output coordinates and an optional bounding
 * rectangle. Successful searches are judged by the returned coordinates, and failed ones by the
 * requirement error left behind. The predicate also serves as the oracle for the crowd test, so
 * its own table of cases underpins that result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitPlace.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Walks the null-terminated finder result for the box the unit would occupy at x, y. The unit
// itself is skipped, since its present position may lie inside that box.
bool overlaps_blocker(const CUnit* unit, int32_t x, int32_t y) {
    CUnit** list  = find_units_in_rect(unit_spot_box(unit, x, y));
    bool    found = false;
    for (CUnit** at = list; *at != nullptr; ++at) {
        found = found || (*at != unit && unit_blocks_placement(*at, unit));
    }
    // The loop has no early return, so this pop runs whether or not a blocker was found and the
    // finder result is released on both outcomes.
    finder_pop_result();
    return found;
}

TEST(FreeSpots, TheFirstRingSpotBesideABlockerAndSpotsAroundACrowd) {
    Scene scene;
    scene.start();
    CUnit*  standing = placed_unit(kSoldier, 500, 500);  // box 492 .. 507
    CUnit*  newcomer = placed_unit(kSoldier, 100, 100);
    int32_t x        = 0;
    int32_t y        = 0;
    // Rings of half size 8 + 7 + 2 = 17: the walk starts on the bottom edge (y 520), one unit width in
    // from the left corner (480 + 16).
    ASSERT_TRUE(find_free_spot_for_unit(newcomer, 500, 500, &x, &y, nullptr, 1, 0));
    EXPECT_EQ(x, 496);
    EXPECT_EQ(y, 520);
    (void)standing;

    // A crowd of soldiers 16 pixels apart around (800, 800): every spot found is clear of all of them and
    // inside the default square.
    for (int dy = -48; dy <= 48; dy += 16) {
        // Seven by seven soldiers, each 16 pixels wide, touch without gaps: their boxes span x 744
        // to 855, so no spot can be found between them.
        for (int dx = -48; dx <= 48; dx += 16) {
            placed_unit(kSoldier, 800 + dx, 800 + dy);
        }
    }
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(find_free_spot_for_unit(newcomer, 800, 800, &x, &y, nullptr, 1, 0));
        EXPECT_FALSE(overlaps_blocker(newcomer, x, y)) << x << "," << y;
        EXPECT_GE(x, 800 - 128);
        EXPECT_LE(x, 800 + 127);
        placed_unit(kSoldier, x, y);  // the next search must find another spot
    }
}

TEST(FreeSpots, FlyersIgnoreGroundUnitsAndTheBottomRowIsNeverUsed) {
    Scene scene;
    scene.start();
    placed_unit(kSoldier, 600, 600);
    CUnit* flyer = placed_unit(kFlyer, 100, 100);
    // The air flag puts the flyer on another layer than the soldier, which is why the requested
    // point itself is expected back although it is occupied.
    flyer->status |= kUnitInAir;
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(find_free_spot_for_unit(flyer, 600, 600, &x, &y, nullptr, 1, 0));
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 600);
    CUnit* walker = placed_unit(kWorker, 100, 100);
    // The requested y lies within the last 32 pixels of the map, so the search has to move the
    // worker upwards until its lower edge clears that row.
    ASSERT_TRUE(find_free_spot_for_unit(walker, 600, map_size.height_pixels - 20, &x, &y, nullptr, 1, 0));
    EXPECT_LT(y + units_dat.bounds[kWorker].down, map_size.height_pixels - 32);
}

TEST(FreeSpots, FailuresLeaveTheNoRoomError) {
    Scene scene;
    scene.start();
    CUnit*  walker = placed_unit(kWorker, 100, 100);
    int32_t x      = 0;
    int32_t y      = 0;
    // A search rectangle the rings outgrow on all four sides while every spot in it is taken.
    placed_unit(kHall, 336, 336);  // 288 .. 383
    // Clearing the error first proves that the value read afterwards came from this search.
    set_requirement_error(0);
    // The rectangle lies wholly inside the hall's box, so any position within it collides.
    const FinderRect tight{320, 320, 350, 350};
    EXPECT_FALSE(find_free_spot_for_unit(walker, 336, 336, &x, &y, &tight, 1, 0));
    EXPECT_EQ(last_requirement_error(), kErrorNoRoom);

    // Ground the type may not stand on: with search flag 0 the search ends at once.
    std::vector<uint32_t> flags(static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles, 0);
    // All tiles share entry 0, so a single group of 16 zero minis describes the whole map.
    std::vector<uint16_t> entries(flags.size(), 0);
    std::vector<uint16_t> minis(16, 0);
    const MapTerrain*     open = current_map_terrain();
    MapTerrain            blocked{map_size.width_tiles, map_size.height_tiles, flags.data(),
                       entries.data(),       minis.data(),          1};
    set_map_terrain(&blocked);
    set_requirement_error(0);
    EXPECT_FALSE(find_free_spot_for_unit(walker, 900, 900, &x, &y, nullptr, 0, 0));
    EXPECT_EQ(last_requirement_error(), kErrorNoRoom);
    // The blocked terrain and its vectors are locals, so the old terrain must return before they
    // go out of scope. The checks above use EXPECT, which lets a failing test still reach this
    // line.
    set_map_terrain(open);
}

TEST(FreeSpots, WhichFoundUnitBlocksPlacement) {
    Scene scene;
    scene.start();
    CUnit* found   = placed_unit(kSoldier, 300, 300);
    CUnit* placing = placed_unit(kSoldier, 600, 600);
    struct Case {
        const char* what;
        uint32_t    found_status;
        uint32_t    placing_status;
        uint16_t    found_type;
        uint16_t    placing_type;
        bool        blocks;
    };
    const Case cases[] = {
        {"same layer", 0, 0, kSoldier, kSoldier, true},
        {"other layer", kUnitInAir, 0, kSoldier, kSoldier, false},
        {"never an obstacle", kUnitNeverObstacle, 0, kSoldier, kSoldier, false},
        {"placing a never-obstacle unit", 0, kUnitNeverObstacle, kSoldier, kSoldier, false},
        {"a pair that always blocks", kUnitInAir, 0, 114, 8, true},
    };
    // Status and type are overwritten outright, so nothing carries over between cases. The last
    // row differs from the second only in its types, 114 and 8, which make the pair block across
    // layers.
    for (const Case& c : cases) {
        found->status      = c.found_status;
        placing->status    = c.placing_status;
        found->unit_type   = c.found_type;
        placing->unit_type = c.placing_type;
        EXPECT_EQ(unit_blocks_placement(found, placing), c.blocks) << c.what;
    }
}

}  // namespace
