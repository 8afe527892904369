/*
 * Checks which units stand in each other's way, from the rule for a single pair up to the searches
 * that the pathfinder and the orders rely on. Most tests place units at exact points with put,
 * overwrite the status, order or type fields that the rule reads, and compare the answer with
 * boxes worked out by hand. Searches see a unit only while it is registered in the finder, so a
 * unit moved by hand is taken out first and inserted again afterwards. Overlap flags stay set
 * until cleared, so tests clear them before the call they examine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/motion/COrder.h"
#include "engine/pathing/path_units.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitShow.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/CUnitCollision.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Buildings stay where create_unit puts them, even if that is not (x, y); a test that needs one on
// top of units moves it itself.
CUnit* put(int type, int x, int y, int player = 0) {
    CUnit* u = create_unit(type, x, y, player);
    EXPECT_NE(u, nullptr);
    if (u == nullptr) {
        return nullptr;
    }
    // Placement moves a unit made on another one to a free spot; these tests want it where they say, and
    // registered by insertion there.
    if (!(units_dat.flags[type] & kTypeBuilding) && (u->sprite->x != x || u->sprite->y != y)) {
        // Taken out before the move, so that the finder holds no entry for the old position.
        unit_remove_from_finder(u);
        move_unit_to(u, x, y);
    }
    unit_unhide(u);  // on the map as placement leaves it: shown, visible, registered
    // Showing the unit may have registered it already, and a second insertion would enter it
    // twice.
    if (!finder_unit_registered(u)) {
        unit_add_to_finder(u);
    }
    return u;
}

// Copies a null-terminated result list and then releases it. The copy comes first because the list
// belongs to the finder, and each search needs its own pop.
std::vector<CUnit*> take(CUnit** list) {
    std::vector<CUnit*> out;
    for (CUnit** at = list; *at != nullptr; ++at) {
        out.push_back(*at);
    }
    finder_pop_result();
    return out;
}

TEST(UnitCollision, WhichUnitBlocksWhich) {
    Scene scene;
    scene.start();
    CUnit* mover    = put(kWorker, 200, 200, 0);
    CUnit* other    = put(kWorker, 300, 200, 1);
    CUnit* building = put(kHall, 600, 600, 1);
    // The building rows depend on this status bit, and each of them sets it again through
    // obstacle_status.
    building->status |= kUnitGroundedBuilding;
    struct Case {
        const char* what;
        uint32_t    mover_status;
        uint16_t    mover_order;
        uint16_t    mover_type;
        CUnit*      obstacle;
        uint32_t    obstacle_status;
        uint16_t    obstacle_order;
        uint16_t    obstacle_type;
        bool        allied;
        bool        blocks;
    };
    // Type 35 passes units, as mover or as obstacle, but not a grounded building. A harvesting
    // mover passes plain units and is stopped by a grounded building or by a harvester on order
    // 82, unless the mover itself is on order 84.
    const Case cases[] = {
        {"plain pair", 0, 0, kWorker, other, 0, 0, kWorker, false, true},
        {"no obstacle to an enemy", 0, 0, kWorker, other, kUnitNoEnemyObstacle, 0, kWorker, false, false},
        {"no obstacle to enemies still blocks an ally", 0, 0, kWorker, other, kUnitNoEnemyObstacle, 0,
         kWorker, true, true},
        {"spawnling mover, unit", 0, 0, 35, other, 0, 0, kWorker, false, false},
        {"spawnling mover, building", 0, 0, 35, building, kUnitGroundedBuilding, 0, kHall, false, true},
        {"spawnling obstacle", 0, 0, kWorker, other, 0, 0, 35, false, false},
        {"harvester through a plain unit", kUnitHarvesting, 0, kWorker, other, 0, 0, kWorker, false, false},
        {"harvester and a building", kUnitHarvesting, 0, kWorker, building, kUnitGroundedBuilding, 0, kHall,
         false, true},
        {"harvester and a harvester taking its load", kUnitHarvesting, 0, kWorker, other, kUnitHarvesting, 82,
         kWorker, false, true},
        {"harvester returning passes one taking its load", kUnitHarvesting, 84, kWorker, other,
         kUnitHarvesting, 82, kWorker, false, false},
        {"harvester and another harvester", kUnitHarvesting, 0, kWorker, other, kUnitHarvesting, 83, kWorker,
         false, false},
    };
    for (const Case& c : cases) {
        // The whole status is replaced rather than combined, so no flag from creation or from the
        // row before reaches this one.
        mover->status                = c.mover_status;
        mover->order_id              = c.mover_order;
        mover->unit_type             = c.mover_type;
        c.obstacle->status           = c.obstacle_status;
        c.obstacle->order_id         = c.obstacle_order;
        c.obstacle->unit_type        = c.obstacle_type;
        *player_alliance_entry(0, 1) = c.allied ? 1 : 0;
        // The obstacle comes first and the mover second; swapping them would change the answer in
        // the rows where only one side harvests.
        EXPECT_EQ(unit_blocks_unit(c.obstacle, mover), c.blocks) << c.what;
    }
}

TEST(UnitCollision, PlacedUnitsFlagTheUnitsTheyCover) {
    Scene scene;
    scene.start();
    CUnit* soldier   = put(kSoldier, 336, 336);
    CUnit* harvester = put(kWorker, 350, 336);
    CUnit* flyer     = put(kFlyer, 330, 330);
    flyer->status |= kUnitInAir;
    harvester->status |= kUnitHarvesting;
    CUnit* far = put(kSoldier, 900, 900);
    // Placing units close together can already set the flag, so each one starts without it.
    for (CUnit* u : {soldier, harvester, flyer, far}) {
        u->status &= ~kUnitOverlapCheck;
    }
    // A unit placed on the soldier flags it; the harvester and the flyer are not flagged by a unit.
    CUnit* walker = put(kWorker, 340, 340);
    walker->status &= ~kUnitOverlapCheck;
    flag_units_under(walker);
    EXPECT_TRUE(soldier->status & kUnitOverlapCheck);
    EXPECT_FALSE(harvester->status & kUnitOverlapCheck);
    EXPECT_FALSE(flyer->status & kUnitOverlapCheck);
    EXPECT_FALSE(walker->status & kUnitOverlapCheck) << "no building under it";
    // A grounded building flags harvesters too, and a unit that lands on a building flags itself.
    // A building is not made where units stand: it is made aside and moved onto them.
    CUnit* hall = put(kHall, 1200, 1200);
    unit_remove_from_finder(hall);
    move_unit_to(hall, 336, 336);
    unit_add_to_finder(hall);
    hall->status |= kUnitGroundedBuilding;
    flag_units_under(hall);
    EXPECT_TRUE(harvester->status & kUnitOverlapCheck);
    EXPECT_FALSE(flyer->status & kUnitOverlapCheck);
    // Nothing was placed near this unit, so a flag here would mean that the search reached too
    // far.
    EXPECT_FALSE(far->status & kUnitOverlapCheck);
    // Cleared again so that the flag checked below can only come from this second call, now that
    // the hall lies under the walker.
    walker->status &= ~kUnitOverlapCheck;
    flag_units_under(walker);
    EXPECT_TRUE(walker->status & kUnitOverlapCheck);
}

TEST(UnitCollision, ObstacleAtAPointIsTheLargestBlockingUnitOrTheMapEdge) {
    Scene scene;
    scene.start();
    CUnit* mover = put(kSoldier, 100, 100);
    CUnit* small = put(kSoldier, 500, 500);
    // The mover's box is tried at the point, not where the mover stands: around (505, 505) it
    // covers 497 to 512 and meets the soldier's 492 to 507.
    EXPECT_EQ(unit_obstacle_at(mover, 505, 505), small);
    // A 64-pixel box, made aside (no building is made where a unit stands) and moved beside the soldier.
    CUnit* big = put(kStartLocation, 1200, 1200);
    unit_remove_from_finder(big);
    move_unit_to(big, 530, 500);
    unit_add_to_finder(big);
    EXPECT_EQ(unit_obstacle_at(mover, 505, 505), big) << "the larger area wins";
    // The big unit still overlaps the box, but this flag takes it out of the choice before areas
    // are compared.
    big->status |= kUnitNeverObstacle;
    EXPECT_EQ(unit_obstacle_at(mover, 505, 505), small);
    // At x 4 the box would begin at 4 - 8 = -4, left of the map.
    EXPECT_EQ(unit_obstacle_at(mover, 4, 100), kTerrainObstacle) << "the box leaves the map";
    EXPECT_EQ(unit_obstacle_at(mover, mover->sprite->x, mover->sprite->y), nullptr)
        << "open ground, and the unit itself is never its obstacle";
}

TEST(UnitCollision, OverlapBoxesAndTheTargetRing) {
    Scene scene;
    scene.start();
    CUnit* target = put(kSoldier, 500, 500);  // extents 8, 8, 7, 7
    CUnit* mover  = put(kWorker, 100, 100);   // the same extents
    struct Case {
        int32_t x;
        int32_t y;
        bool    overlaps;
        bool    on_ring;
    };
    // Overlap box x 500 - 8 - 7 .. 500 + 7 + 8 = 485 .. 515; ring x 484 and 500 + 7 + 8 + 1 + 8 + 1 = 525,
    // ring y 500 - 8 - 7 - 1 = 484 and 507.
    for (const Case& c :
         {Case{485, 500, true, false}, Case{484, 500, false, true}, Case{515, 515, true, false},
          Case{516, 500, false, false}, Case{525, 500, false, true}, Case{500, 507, true, true},
          Case{500, 484, false, true}, Case{500, 508, true, false}, Case{526, 484, false, false}}) {
        // The two answers are independent: (500, 507) is both inside the overlap box and on the
        // ring. The ring's sides also have ends, so (526, 484) is off it although 484 is a ring
        // row.
        EXPECT_EQ(point_overlaps_unit_box(target, kWorker, c.x, c.y), c.overlaps) << c.x << "," << c.y;
        EXPECT_EQ(point_on_unit_ring(mover, target, c.x, c.y), c.on_ring) << c.x << "," << c.y;
    }
}

TEST(UnitCollision, SegmentsClipToTheRectangleAndCompact) {
    ClipSegment segs[] = {
        {0, 5, 20, 5},     // crosses both sides: 2 .. 10
        {3, 3, 8, 8},      // inside
        {20, 20, 30, 30},  // outside
        {5, -10, 5, 30},   // vertical through: 5, 2 .. 5, 10
        {0, 0, 12, 12},    // diagonal: 2, 2 .. 10, 10
    };
    // Clips in place and returns how many segments are left. The third lies outside and is
    // dropped, so the vertical one moves from index 3 to 2 and the diagonal from 4 to 3.
    const int n = clip_segments(segs, 5, FinderRect{2, 2, 10, 10});
    // A larger count would make the loop below read past the end of want, so the test stops here.
    ASSERT_EQ(n, 4);
    struct Want {
        int16_t x1, y1, x2, y2;
    };
    const Want want[] = {{2, 5, 10, 5}, {3, 3, 8, 8}, {5, 2, 5, 10}, {2, 2, 10, 10}};
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(segs[i].x1, want[i].x1) << i;
        EXPECT_EQ(segs[i].y1, want[i].y1) << i;
        EXPECT_EQ(segs[i].x2, want[i].x2) << i;
        EXPECT_EQ(segs[i].y2, want[i].y2) << i;
    }
}

struct Seen {
    std::vector<const CUnit*> units;
};

// The visitor hands data back untouched, so it must point to a Seen. Units are kept in the order
// visited, and the comparisons check that order too.
void remember(void* data, const CUnit* unit) {
    static_cast<Seen*>(data)->units.push_back(unit);
}

TEST(UnitCollision, ThePathfinderSeesStandingBlockersFromTheFinder) {
    test_support::TempFolder    folder;
    // The working directory belongs to the whole process. It is put back at the end, before folder
    // is destroyed on return.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    const bool saved_mode = finder_check_mode();
    set_finder_check_mode(true);
    // The counter outlasts a test, so it starts from zero here for the check at the end to cover
    // these searches alone.
    reset_finder_check_differences();
    {
        Scene scene;
        scene.start();
        CUnit* mover    = put(kWorker, 100, 100);
        CUnit* standing = put(kSoldier, 400, 400);
        CUnit* walking  = put(kSoldier, 440, 400);
        CUnit* target   = put(kSoldier, 480, 400);
        CUnit* door     = put(kSoldier, 420, 440);
        // This one stands still inside the large rectangle, yet neither wide search reports it:
        // its type alone keeps it out.
        door->unit_type = 205;
        // A unit counts as standing when its move target equals its position; the 50 pixels added
        // below turn two of them into moving units.
        for (CUnit* u : {standing, walking, target, door}) {
            u->move_target_x = u->position_x;
            u->move_target_y = u->position_y;
        }
        walking->move_target_x += 50;
        target->move_target_x += 50;
        Seen seen;
        visit_blocking_units(mover, target, 300, 300, 600, 600, remember, &seen);
        // The target is reported although it is moving, because it is passed as the mover's
        // target; the other moving unit is left out.
        EXPECT_EQ(seen.units, (std::vector<const CUnit*>{standing, target}));
        // A global switch that makes moving units block as well. It is reset right after the
        // search, or later searches would see them too.
        path_movers_block = true;
        seen.units.clear();
        visit_blocking_units(mover, nullptr, 300, 300, 600, 600, remember, &seen);
        path_movers_block = false;
        EXPECT_EQ(seen.units, (std::vector<const CUnit*>{standing, walking, target}));
        // The rectangle is inclusive on every side: a box touching it counts.
        seen.units.clear();
        // The soldier's box runs from 392 to 407 both ways, so this one-pixel-wide strip touches
        // just its corner (407, 392).
        visit_blocking_units(mover, nullptr, 407, 300, 407, 392, remember, &seen);
        EXPECT_EQ(seen.units, (std::vector<const CUnit*>{standing}));
        EXPECT_EQ(blocking_unit_at_point(mover, 401, 399), standing);
        int32_t x = 0;
        int32_t y = 0;
        EXPECT_TRUE(unit_path_position(standing, &x, &y));
        EXPECT_EQ(x, 400);
        EXPECT_EQ(finder_check_differences(), 0u);
    }
    // Check mode is global too, and would otherwise carry over into the tests that follow.
    set_finder_check_mode(saved_mode);
    std::filesystem::current_path(saved);
}

TEST(UnitMapOps, TakenOffTheMapAUnitCannotBeFoundUntilShown) {
    Scene scene;
    scene.start();
    CUnit* u = put(kSoldier, 500, 500);
    unit_take_off_map(u, false);
    EXPECT_FALSE(finder_unit_registered(u));
    EXPECT_FALSE(u->sprite->flags & kSpriteHidden) << "still drawn";
    EXPECT_TRUE(take(find_units_in_rect({490, 490, 510, 510})).empty());
    // A non-zero value, so that the 0 expected after showing proves a reset.
    u->movement_state = 9;
    unit_show(u);
    EXPECT_TRUE(finder_unit_registered(u));
    EXPECT_EQ(u->movement_state, 0);
    EXPECT_EQ(take(find_units_in_rect({490, 490, 510, 510})), std::vector<CUnit*>{u});

    unit_hide(u);
    EXPECT_TRUE(u->sprite->flags & kSpriteHidden);
    EXPECT_FALSE(finder_unit_registered(u));
    EXPECT_EQ(first_hidden_unit(), u);
    // Hiding a hidden unit must not link it into the hidden list again; the list being empty after
    // a single unhide confirms that it was entered once.
    unit_hide(u);  // again: nothing changes
    unit_take_off_map(u, true);
    EXPECT_EQ(first_hidden_unit(), u);
    unit_unhide(u);
    EXPECT_FALSE(u->sprite->flags & kSpriteHidden);
    EXPECT_TRUE(finder_unit_registered(u));
    EXPECT_EQ(first_hidden_unit(), nullptr);
    unit_unhide(u);  // a visible unit: nothing changes
    EXPECT_TRUE(finder_unit_registered(u));
}

}  // namespace

namespace {

// Lists waiting orders only, from the head on. The running order is in the unit's own order_id,
// which is why the test checks the two separately.
std::vector<int> queued_orders(const CUnit* u) {
    std::vector<int> out;
    for (const COrder* o = u->order_queue_head; o != nullptr; o = o->next) {
        out.push_back(o->order_id);
    }
    return out;
}

TEST(UnitCollision, RestoringCollisionWaitsForTheHarvestingOrders) {
    Scene scene;
    scene.start();
    CUnit* worker  = put(kWorker, 500, 500);
    CUnit* soldier = put(kSoldier, 505, 505);
    // Set directly, without a harvesting order, so that the test controls when the flags may be
    // cleared.
    worker->status |= kUnitHarvesting | kUnitNeverObstacle;
    queue_unit_order_plain(worker, 82, false);
    order_restore_collision(worker);
    // The order ends and the next one starts: the harvesting order runs, order 151 waits behind it.
    EXPECT_EQ(worker->order_id, 82);
    EXPECT_EQ(queued_orders(worker), (std::vector<int>{151}));
    EXPECT_TRUE(worker->status & kUnitHarvesting) << "still harvesting";

    // With no order 82 waiting any more, the second call has nothing to wait for and restores
    // collision at once.
    clear_order_queue(worker);
    // The soldier at 505 overlaps the worker at 500, so placement may have flagged it; cleared,
    // the flag can only come from the restoring order.
    soldier->status &= ~kUnitOverlapCheck;
    order_restore_collision(worker);
    EXPECT_FALSE(worker->status & (kUnitHarvesting | kUnitNeverObstacle));
    EXPECT_TRUE(soldier->status & kUnitOverlapCheck) << "the unit it stands on checks its overlap";
    EXPECT_EQ(worker->order_id, units_dat.return_to_idle_order[kWorker]) << "idle again";
    EXPECT_TRUE(queued_orders(worker).empty());
}

}  // namespace
