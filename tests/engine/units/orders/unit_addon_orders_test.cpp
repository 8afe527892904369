/*
 * Checks how a building starts, finishes or loses an add-on, how it lifts off and lands, and how a
 * tank changes to its stationary form and back. The tests give an order by number and then call
 * its handler directly, one call per step, so the states in between can be read. In place of
 * movement frames arrive() puts the unit at its target, and the bits a script would raise are set
 * in order_signal by hand. The handlers go from state to state, so the calls have to keep their
 * order.
 */
#include <gtest/gtest.h>

#include "engine/game/cheats.h"
#include "engine/map/Gamemap.h"
#include "engine/motion/CFlingy.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/economy/CUnitAddon.h"
#include "engine/units/economy/CUnitConstruct.h"
#include "engine/units/finder/UnitFinder.h"
#include "engine/units/movement/CUnitMoveCommands.h"
#include "engine/units/orders/CUnitAddonOrders.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

// SetUp makes these two copies of kTank and kTurret, so the deploy test can tell one form from the
// other by unit_type.
inline constexpr int kSiegeTank   = 30;
inline constexpr int kSiegeTurret = 31;

// The barracks (96 x 64) can fly; its shed (64 x 64) stands against its right side.
inline constexpr int32_t kBarracksX = 20 * 32 + 16;
inline constexpr int32_t kBarracksY = 20 * 32;
// The centres are half of each width apart: 656 + 48 + 32 = 736. The barracks then covers x 608 to
// 704 and the shed 704 to 768, so they touch without overlapping and these edges fall on 32-pixel
// tile borders.
inline constexpr int32_t kShedX     = kBarracksX + 48 + 32;

class AddonOrders : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
        units_dat.flags[kBarracks] |= kTypeFlyingBuilding;
        // The offset runs from the building's top left corner to the add-on's: 608 + 96 = 704 is
        // the shed's left edge, and both tops lie at 640 - 32 = 608. kShedX has to agree with it.
        units_dat.addon_position[kAddonShed]       = UnitPlacementBox{96, 0};
        units_dat.minerals[kAddonShed]             = 50;
        *player_minerals_entry(player_minerals, 0) = 500;
        clone_type(kTank, kSiegeTank);
        clone_type(kTurret, kSiegeTurret);
        // Set after the clone, so that the stationary form names its own turret and not the one
        // taken over from kTank.
        units_dat.subunit[kSiegeTank] = kSiegeTurret;
    }
    // The cheat flags outlive the fixture object, so a test that ended with fast build on would
    // speed up construction in the next one.
    void TearDown() override { set_cheat_flags(0); }

    int32_t minerals() const { return *player_minerals_entry(player_minerals, 0); }

    CUnit* barracks(int32_t x = kBarracksX, int32_t y = kBarracksY) { return put(kBarracks, x, y, 0); }

    // The mover arrives where it was sent (what the movement frames would do).
    static void arrive(CUnit* u) { move_unit_to(u, u->move_target_x, u->move_target_y); }

    // A lifted barracks, in the air at (x, y).
    CUnit* flying_barracks(int32_t x, int32_t y) {
        CUnit* b = barracks(x, y);
        if (b == nullptr) {
            return nullptr;
        }
        order_unit(b, 72);
        order_lift_off(b);
        // The move happens outside the finder, which is told of the building again only at its new
        // place; otherwise a search could still meet it at the old one.
        unit_remove_from_finder(b);
        move_unit_to(b, x, y);
        unit_add_to_finder(b);
        // Replaces the rise order, 74, that order_lift_off leaves behind, so the building hangs
        // idle in the air and the caller can give it a landing order at once.
        order_unit(b, kOrderNothing);
        return b;
    }

    // Runs the landing at (x, y) to its end, the script's landing signal given when the picture is down; a
    // `queued` order other than 0 waits behind the landing.
    void land(CUnit* b, int32_t x, int32_t y, int queued = 0) {
        order_unit_at_point(b, 71, x, y);
        if (queued != 0) {
            queue_unit_order_at_point(b, queued, x + 200, y, false);
        }
        b->status |= kUnitUninterruptible;
        order_land(b);  // sets off toward the point
        arrive(b);
        order_land(b);  // checks the site and starts the descent
        arrive(b);
        order_land(b);  // the landing animation
        // The same bit ends the rise in order_rise; here it has to be raised before the last call,
        // which is the one that puts the building down.
        b->order_signal |= 0x10;
        order_land(b);  // down
    }

    Scene     scene_;
    SlotTypes slots_;
};

// Follows one add-on from order to completion. The building's main order, 36, only places the
// shed; the growth then runs in its secondary order, 37, which order_construct_addon serves.
TEST_F(AddonOrders, ABuildingBuildsItsAddOnThenTheAddOnJoinsIt) {
    CUnit* b = barracks();
    ASSERT_NE(b, nullptr);
    b->variant1.building.addon_build_type = kAddonShed;
    // The target is the building's own position, so neither a lift-off nor a landing comes before
    // the construction.
    order_unit_at_point(b, 36, kBarracksX, kBarracksY);
    order_build_addon(b);
    ASSERT_EQ(b->order_state, 1) << "standing at the point, it only has to stop";
    order_build_addon(b);
    CUnit* shed = b->current_build_unit;
    ASSERT_NE(shed, nullptr);
    EXPECT_EQ(shed->unit_type, kAddonShed);
    EXPECT_EQ(shed->sprite->x, kShedX) << "the add-on's place beside its building";
    EXPECT_EQ(shed->sprite->y, kBarracksY);
    EXPECT_EQ(shed->order_id, 44);
    EXPECT_EQ(shed->connected_unit, b);
    EXPECT_EQ(b->secondary_order_id, 37);
    // The whole price is taken when the shed is placed: 500 - 50 = 450.
    EXPECT_EQ(minerals(), 450);
    EXPECT_FALSE(shed->status & kUnitCompleted);

    // One normal run gives the base gain that the fast-build run is measured against, so the shed
    // must still be far enough from complete for 17 such gains.
    const int32_t before = shed->hit_points;
    order_construct_addon(b);
    const int32_t gain = shed->hit_points - before;
    EXPECT_GT(gain, 0);
    set_cheat_flags(kCheatFastBuild);
    const int32_t fast_before = shed->hit_points;
    order_construct_addon(b);
    EXPECT_EQ(shed->hit_points - fast_before, 16 * gain) << "the fast-build switch: 16 times the gain";
    set_cheat_flags(0);

    // The secondary order leaving 37 marks the end. The limit of 400 runs makes a construction
    // that never finishes fail in the checks below and not hang the test.
    for (int i = 0; i < 400 && b->secondary_order_id == 37; ++i) {
        order_construct_addon(b);
    }
    EXPECT_TRUE(shed->status & kUnitCompleted);
    EXPECT_EQ(b->variant1.building.addon, shed) << "the finished add-on joins its building";
    EXPECT_EQ(b->secondary_order_id, kOrderNothing);
    EXPECT_EQ(b->variant1.building.addon_build_type, kNoUnitType);
}

TEST_F(AddonOrders, ABuildingThatLeavesTheGroundCancelsItsUnfinishedAddOn) {
    CUnit* b = barracks();
    ASSERT_NE(b, nullptr);
    b->variant1.building.addon_build_type = kAddonShed;
    order_unit_at_point(b, 36, kBarracksX, kBarracksY);
    order_build_addon(b);
    order_build_addon(b);
    CUnit* shed = b->current_build_unit;
    ASSERT_NE(shed, nullptr);
    order_construct_addon(b);
    // Read after the price was taken, so it is 450 and any refund shows as a larger amount.
    const int32_t paid = minerals();
    // Only the grounded flag is cleared, without a real lift-off, so the secondary order is still
    // in place to notice the change on its next run.
    b->status &= ~kUnitGroundedBuilding;  // it lifted off meanwhile
    order_construct_addon(b);
    EXPECT_TRUE(unit_is_dying(shed)) << "the unfinished add-on is given up";
    EXPECT_GT(minerals(), paid) << "with part of its cost back";
    EXPECT_EQ(b->secondary_order_id, kOrderNothing);
    EXPECT_EQ(b->variant1.building.addon, nullptr);
}

TEST_F(AddonOrders, AnAddOnIsRefusedWithoutMoneyOrRoomAndNotStartedForANonAddOnType) {
    struct Case {
        const char* what;
        int         type;
        int32_t     money;
        bool        blocked;
        // For a type that is no add-on the handler does not start at all, so order 36 stays; the
        // other two refusals end the order.
        int         order_after;  // the building's order once refused
    };
    const Case cases[] = {
        {"no money", kAddonShed, 10, false, kOrderNothing},
        {"site blocked", kAddonShed, 500, true, kOrderNothing},
        {"not an add-on", kSoldier, 500, false, 36},
    };
    for (const Case& c : cases) {
        CUnit* b = barracks();
        ASSERT_NE(b, nullptr) << c.what;
        // The hall is 96 wide and centred at 784, so it covers x 736 to 832. It overlaps the
        // shed's site, 704 to 768, but stays clear of the barracks, which ends at 704.
        CUnit* blocker = c.blocked ? put(kHall, kShedX + 48, kBarracksY, 1) : nullptr;
        *player_minerals_entry(player_minerals, 0) = c.money;
        b->variant1.building.addon_build_type      = static_cast<uint16_t>(c.type);
        order_unit_at_point(b, 36, kBarracksX, kBarracksY);
        // Two runs, as in the successful case: the first stops the building, the second would
        // place the add-on and take the money.
        order_build_addon(b);
        order_build_addon(b);
        EXPECT_EQ(b->current_build_unit, nullptr) << c.what;
        EXPECT_EQ(b->order_id, c.order_after) << c.what;
        EXPECT_EQ(minerals(), c.money) << c.what << ": nothing is paid";
        // Both units go before the next case, which puts a new barracks on the same spot and needs
        // the site free unless it blocks it itself.
        remove_unit(b);
        if (blocker != nullptr) {
            remove_unit(blocker);
        }
    }
}

TEST_F(AddonOrders, ABuildingAwayFromItsAddOnPointFirstFliesThere) {
    CUnit* grounded = barracks();
    ASSERT_NE(grounded, nullptr);
    grounded->variant1.building.addon_build_type = kAddonShed;
    // The point lies ten tiles to the right. The handler must keep it in the queued order, since
    // the building can only build there after flying over.
    order_unit_at_point(grounded, 36, kBarracksX + 320, kBarracksY);
    order_build_addon(grounded);
    EXPECT_EQ(grounded->order_id, 72) << "a grounded building elsewhere lifts off first";
    ASSERT_NE(grounded->order_queue_head, nullptr);
    EXPECT_EQ(grounded->order_queue_head->order_id, 36);
    EXPECT_EQ(grounded->order_queue_head->target_x, kBarracksX + 320);

    CUnit* flying = flying_barracks(40 * 32, 40 * 32);
    ASSERT_NE(flying, nullptr);
    flying->variant1.building.addon_build_type = kAddonShed;
    // Run in the air, order 36 queues itself again behind the landing. With the grounded half
    // above this gives the whole path: 72 with 36 waiting, then 71 with 36 waiting, then
    // construction on the ground.
    order_unit_at_point(flying, 36, 40 * 32 + 16, 40 * 32);
    order_build_addon(flying);
    EXPECT_EQ(flying->order_id, 71) << "a flying building lands first";
    ASSERT_NE(flying->order_queue_head, nullptr);
    EXPECT_EQ(flying->order_queue_head->order_id, 36);
}

TEST_F(AddonOrders, LiftingOffLeavesTheAddOnAndRisesUntilTheScriptSaysItIsUp) {
    CUnit* b    = barracks();
    CUnit* shed = put(kAddonShed, kShedX, kBarracksY, 0);
    ASSERT_TRUE(b != nullptr && shed != nullptr);
    // Joins the two directly, without an order or a construction, since only the parting is tested
    // here.
    unit_attach_addon(b, shed);
    order_unit(b, 72);
    order_lift_off(b);
    EXPECT_EQ(b->order_id, 74);
    EXPECT_FALSE(b->status & kUnitGroundedBuilding);
    EXPECT_TRUE(b->status & kUnitInAir);
    EXPECT_EQ(b->sprite->elevation, 12);
    EXPECT_EQ(b->variant1.building.addon, nullptr) << "the add-on stays behind";
    EXPECT_EQ(shed->owner, kNeutralPlayer);

    // The first run sets the target, 640 - 42 = 598, and the second moves on to state 3. After
    // that, arriving is not enough: the order stays 74 until the signal bit is set.
    order_rise(b);
    EXPECT_EQ(b->order_state, 2);
    EXPECT_EQ(b->move_target_y, kBarracksY - 42) << "the picture rises 42 pixels";
    order_rise(b);
    EXPECT_EQ(b->order_state, 3);
    arrive(b);
    order_rise(b);
    EXPECT_EQ(b->order_id, 74) << "up only when the script says so";
    b->order_signal |= 0x10;
    order_rise(b);
    EXPECT_NE(b->order_id, 74);
    // The bit is cleared once used; left set, it would end a later wait on the same bit too early.
    EXPECT_FALSE(b->order_signal & 0x10);

    // SetUp gives the flying flag to the barracks only, so the hall drops the lift-off order and
    // keeps its place.
    CUnit* hall = put(kHall, 40 * 32, 40 * 32, 0);
    ASSERT_NE(hall, nullptr);
    order_unit(hall, 72);
    order_lift_off(hall);
    EXPECT_TRUE(hall->status & kUnitGroundedBuilding) << "a building that cannot fly stays down";
    EXPECT_NE(hall->order_id, 72);
}

TEST_F(AddonOrders, ALandingBuildingComesDownOnItsPointAndSettlesItsQueue) {
    const int32_t x = 40 * 32 + 16;
    const int32_t y = 40 * 32;
    // Starts 100 pixels above the point, so the first run has a way to go. The steps of land() are
    // written out here because the states between them are checked.
    CUnit*        b = flying_barracks(x, y - 100);
    ASSERT_NE(b, nullptr);
    order_unit_at_point(b, 71, x, y);
    b->status |= kUnitUninterruptible;
    order_land(b);
    arrive(b);
    order_land(b);
    EXPECT_EQ(b->order_state, 2);
    EXPECT_EQ(b->variant1.building.landing, 1);
    // Tiles are stored row by row: x 1296 and y 1280 both give 40 when divided by 32, so the index
    // is 40 * width_tiles + 40.
    const size_t tile = static_cast<size_t>(y / 32) * map_size.width_tiles + x / 32;
    EXPECT_TRUE(map_tile_flags[tile] & kTileBuilding) << "the footprint is reserved during the descent";
    arrive(b);
    order_land(b);
    b->order_signal |= 0x10;
    order_land(b);
    EXPECT_TRUE(b->status & kUnitGroundedBuilding);
    EXPECT_FALSE(b->status & kUnitInAir);
    // Back from 12, the elevation set by the lift-off, so the building is drawn among ground units
    // again.
    EXPECT_EQ(b->sprite->elevation, 4);
    EXPECT_EQ(b->sprite->x, x);
    EXPECT_EQ(b->sprite->y, y);
    EXPECT_EQ(b->variant1.building.landing, 0);
    EXPECT_TRUE(map_tile_flags[tile] & kTileBuilding) << "the building itself stands there now";
    EXPECT_NE(b->order_id, 71);
}

TEST_F(AddonOrders, WhatALandingFindsBelowDecidesItsFate) {
    struct Case {
        const char* what;
        int         below_owner;  // -1: nothing below
        bool        below_burrowed;
        int         queued;  // an order queued behind the landing, 0 none
        bool        below_dies;
        // -1 means that any order but 72 will do.
        int         order_after;  // 72: it lifts off again
    };
    const Case cases[] = {
        {"a queued move", -1, false, 6, false, 72},
        {"a friendly burrowed unit", 0, true, 0, true, -1},
        {"a friendly immobile armed unit", 0, false, 0, true, -1},
        {"an enemy immobile armed unit", 1, false, 0, false, 72},
    };
    const int32_t x = 40 * 32 + 16;
    const int32_t y = 40 * 32;
    for (const Case& c : cases) {
        CUnit* b = flying_barracks(x, y - 100);
        ASSERT_NE(b, nullptr) << c.what;
        CUnit* below = nullptr;
        if (c.below_owner >= 0) {
            below = put(kSoldier, x, y, c.below_owner);
            ASSERT_NE(below, nullptr) << c.what;
            if (c.below_burrowed) {
                below->status |= kUnitBurrowed;
            }
        }
        land(b, x, y, c.queued);
        // Holds even where a lift-off follows: order 72 has been given by then but has not run
        // yet.
        EXPECT_TRUE(b->status & kUnitGroundedBuilding) << c.what;
        if (below != nullptr) {
            EXPECT_EQ(unit_is_dying(below), c.below_dies) << c.what;
        }
        if (c.order_after >= 0) {
            EXPECT_EQ(b->order_id, c.order_after) << c.what;
        } else {
            EXPECT_NE(b->order_id, 72) << c.what;
        }
        remove_unit(b);
        // A unit that is already dying is on its way out and must not be removed a second time.
        if (below != nullptr && !unit_is_dying(below)) {
            remove_unit(below);
        }
    }
}

TEST_F(AddonOrders, ABlockedLandingGivesUpAndDropsItsAddOnOrder) {
    const int32_t x    = 40 * 32 + 16;
    const int32_t y    = 40 * 32;
    CUnit*        hall = put(kHall, x, y, 1);
    CUnit*        b    = flying_barracks(x, y - 200);
    ASSERT_TRUE(hall != nullptr && b != nullptr);
    order_unit_at_point(b, 71, x, y);
    // This is the order a flying building leaves behind its landing. Without the landing it has no
    // ground to build from.
    queue_unit_order_at_point(b, 36, x, y, false);
    order_land(b);
    arrive(b);
    order_land(b);
    EXPECT_NE(b->order_id, 71);
    EXPECT_NE(b->order_id, 36) << "the add-on order waiting on the landing is dropped";
    EXPECT_FALSE(b->status & kUnitGroundedBuilding);
    EXPECT_EQ(b->variant1.building.landing, 0);
}

// Stops after the second run, when the tiles are already reserved but the building is not yet
// grounded. Tiles left marked here would block the site with nothing standing on it.
TEST_F(AddonOrders, ABuildingRemovedDuringItsDescentFreesTheReservedFootprint) {
    const int32_t x = 40 * 32 + 16;
    const int32_t y = 40 * 32;
    CUnit*        b = flying_barracks(x, y - 100);
    ASSERT_NE(b, nullptr);
    order_unit_at_point(b, 71, x, y);
    order_land(b);
    arrive(b);
    order_land(b);
    const size_t tile = static_cast<size_t>(y / 32) * map_size.width_tiles + x / 32;
    ASSERT_TRUE(map_tile_flags[tile] & kTileBuilding);
    remove_unit(b);
    EXPECT_FALSE(map_tile_flags[tile] & kTileBuilding);
}

// The two directions change type at different moments: deploying switches to the stationary form
// first and then waits for the signal, while the way back waits first and switches last.
TEST_F(AddonOrders, ATankDeploysIntoItsStationaryFormAndBack) {
    CUnit* tank = put(kTank, 20 * 32, 20 * 32, 0);
    ASSERT_TRUE(tank != nullptr && tank->subunit != nullptr);
    units_dat.direction[kTank] = 8;  // the stationary form faces right
    order_unit(tank, 98);
    order_deploy(tank);
    ASSERT_EQ(tank->order_state, 2) << "turning to its deploy facing";
    EXPECT_EQ(tank->unit_type, kTank);
    // Stands in for the turning frames: 64 is the facing that answers to direction 8 in the table,
    // and the next run changes the form only once it is reached.
    tank->facing = 64;
    order_deploy(tank);
    EXPECT_EQ(tank->unit_type, kSiegeTank);
    EXPECT_EQ(tank->subunit->unit_type, kSiegeTurret);
    EXPECT_EQ(tank->order_id, 98) << "until the script says the form is done";
    tank->order_signal |= 0x1;
    order_deploy(tank);
    EXPECT_NE(tank->order_id, 98);

    order_unit(tank, 99);
    order_undeploy(tank);
    EXPECT_EQ(tank->order_state, 3);
    EXPECT_EQ(tank->unit_type, kSiegeTank) << "the mobile form returns when the script is done";
    tank->order_signal |= 0x1;
    order_undeploy(tank);
    EXPECT_EQ(tank->unit_type, kTank);
    EXPECT_EQ(tank->subunit->unit_type, kTurret);
    EXPECT_NE(tank->order_id, 99);

    CUnit* soldier = put(kSoldier, 30 * 32, 30 * 32, 0);
    ASSERT_NE(soldier, nullptr);
    order_unit(soldier, 98);
    order_deploy(soldier);
    EXPECT_NE(soldier->order_id, 98) << "only the two turret units deploy";
}

TEST_F(AddonOrders, ATankDeployingOnABuildingIsLost) {
    CUnit* hall = put(kHall, 20 * 32, 20 * 32, 1);
    CUnit* tank = create_unit(kTank, 20 * 32, 20 * 32, 0);
    ASSERT_TRUE(hall != nullptr && tank != nullptr);
    unit_remove_from_finder(tank);
    // The tank is moved by hand onto the hall's centre, a spot already taken, with the same
    // leaving and rejoining of the finder as in flying_barracks.
    move_unit_to(tank, 20 * 32, 20 * 32);
    unit_add_to_finder(tank);
    order_unit(tank, 98);
    order_deploy(tank);
    EXPECT_TRUE(unit_is_dying(tank));
}

TEST_F(AddonOrders, TheAddOnPreviewShowsItsBuildingBesideIt) {
    CUnit* shed = put(kAddonShed, kShedX, kBarracksY, 0);
    ASSERT_NE(shed, nullptr);
    ASSERT_TRUE(attach_addon_parent_preview(shed, kBarracks));
    CImage* ghost = sprite_find_image(shed->sprite, 581, 581);
    ASSERT_NE(ghost, nullptr);
    EXPECT_NE(sprite_find_image(shed->sprite, 583, 583), nullptr);
    // From the shed's centre 32 back to its left edge, 96 back to the barracks' left edge, then 48
    // forward to its centre: -80, the same as 656 - 736.
    EXPECT_EQ(ghost->x_offset, -32 - 96 + 48) << "the building's centre, seen from the add-on";
    EXPECT_EQ(ghost->y_offset, 0);
    unit_clear_addon_preview(shed);
    // The range takes in both preview images, 581 and 583, so a single search shows that neither
    // is left.
    EXPECT_EQ(sprite_find_image(shed->sprite, 581, 583), nullptr);
}

}  // namespace
