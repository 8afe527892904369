/*
 * Gives units to other players with give_unit_to_player and checks that what hangs on the owner
 * follows: the counts per player, the player's linked list, the sprite's player, a tank's subunit,
 * a building's production queue and the idle order. Each test starts from the fixture's scene,
 * puts units on the map and compares their records before and after the gift. The production test
 * also watches the owner-changing event, because the refund depends on it being heard while the
 * old owner still holds the building.
 */
#include <gtest/gtest.h>

#include "engine/base/player_slot.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitOwner.h"
#include "engine/units/economy/CUnitProduction.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/event_watch.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

class Owner : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
    }
    // Walks the links from the player's first unit, so a unit is found only if the chain up to it
    // is whole; right counts alone would not show a broken link.
    static bool in_player_list(const CUnit* u, int player) {
        for (CUnit* p = first_player_unit(player); p != nullptr; p = p->player_next) {
            if (p == u) {
                return true;
            }
        }
        return false;
    }
    Scene scene_;
};

TEST_F(Owner, AUnitGivenAwayMovesItsCountsAndListEntry) {
    CUnit* soldier = put(kSoldier, 20 * 32, 20 * 32, 0);
    CUnit* other   = put(kSoldier, 24 * 32, 20 * 32, 0);
    ASSERT_TRUE(soldier != nullptr && other != nullptr);
    const UnitId   id        = unit_to_id(soldier);
    // Read instead of assumed, since the later checks are relative to it: after the gift player 0
    // must have exactly one less.
    const uint32_t completed = player_completed_count(kSoldier, 0);

    give_unit_to_player(soldier, 0);
    EXPECT_EQ(player_unit_count(kSoldier, 0), 2u) << "to its own owner: nothing changes";
    EXPECT_EQ(player_completed_count(kSoldier, 0), completed);

    give_unit_to_player(soldier, 3);
    EXPECT_EQ(soldier->owner, 3);
    EXPECT_EQ(unit_to_id(soldier), id) << "the same record and id";
    EXPECT_EQ(player_unit_count(kSoldier, 0), 1u);
    EXPECT_EQ(player_completed_count(kSoldier, 0), completed - 1);
    EXPECT_EQ(player_unit_count(kSoldier, 3), 1u);
    EXPECT_EQ(player_completed_count(kSoldier, 3), 1u);
    EXPECT_FALSE(in_player_list(soldier, 0));
    EXPECT_EQ(first_player_unit(3), soldier) << "pushed on the front of the new owner's list";
    EXPECT_TRUE(in_player_list(other, 0)) << "the old list stays linked around the gap";
    EXPECT_EQ(soldier->sprite->player, 3) << "drawn in the new owner's colours";
}

TEST_F(Owner, AGivenAwayTurretBaseTakesItsTurretAlong) {
    CUnit* tank = put(kTank, 20 * 32, 20 * 32, 0);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(tank->subunit, nullptr);
    // Only the tank is given away, so a subunit owned by player 2 can come only from this call.
    give_unit_to_player(tank, 2);
    EXPECT_EQ(tank->subunit->owner, 2);
    EXPECT_EQ(tank->subunit->sprite->player, 2);
}

TEST_F(Owner, AGivenAwayBuildingLosesItsTrainingQueueWithRefunds) {
    // At 50 minerals each, two queued soldiers take 500 down to 400; the refund of 2 * 50 must
    // bring it back to 500.
    units_dat.minerals[kSoldier] = 50;
    CUnit* barracks              = put(kBarracks, 20 * 32, 20 * 32, 0);
    ASSERT_NE(barracks, nullptr);
    *player_minerals_entry(player_minerals, 0) = 500;
    ASSERT_TRUE(unit_queue_production(barracks, kSoldier));
    ASSERT_TRUE(unit_queue_production(barracks, kSoldier));
    ASSERT_EQ(*player_minerals_entry(player_minerals, 0), 400);
    // The production hears of the change while the building is still the old owner's, so the refund goes
    // to him.
    test_support::OwnerChangingWatch changing(unit_owner_changing);
    EXPECT_TRUE(changing.filled(UnitOwnerChangingPlace::production));
    give_unit_to_player(barracks, 1);
    ASSERT_EQ(changing.heard.size(), 1u);
    EXPECT_EQ(changing.heard[0].event.unit, barracks);
    EXPECT_EQ(changing.heard[0].event.from, 0);
    EXPECT_EQ(changing.heard[0].event.to, 1);
    EXPECT_EQ(changing.heard[0].seen, 0) << "heard before the owner changes";
    // Both slots must be empty, or the new owner would train soldiers whose price went back to the
    // old one.
    EXPECT_EQ(unit_queue_entry(barracks, 0), kNoUnitType);
    EXPECT_EQ(unit_queue_entry(barracks, 1), kNoUnitType);
    EXPECT_EQ(*player_minerals_entry(player_minerals, 0), 500) << "the old owner is refunded";
    EXPECT_EQ(barracks->owner, 1);
}

TEST_F(Owner, ANeutralUnitIsNotGivenAnIdleOrderOfAColouredPlayer) {
    units_dat.idle_order[kSoldier] = 3;
    CUnit* soldier                 = put(kSoldier, 20 * 32, 20 * 32, 0);
    ASSERT_NE(soldier, nullptr);
    player_slots[1].type = 2;
    give_unit_to_player(soldier, 1);
    EXPECT_EQ(soldier->order_id, 3) << "a completed unit takes its idle order for the new owner";
    soldier->status |= kUnitHallucination;
    // The order is set to nothing first, so that an idle order 3 given by mistake would show.
    order_unit(soldier, kOrderNothing);
    give_unit_to_player(soldier, 2);
    EXPECT_EQ(soldier->order_id, kOrderNothing) << "a hallucination keeps its order";
    EXPECT_EQ(soldier->owner, 2);

    // Player 0 is asked for here, yet the new record belongs to the neutral player.
    CUnit* shed = put(kAddonShed, 30 * 32, 30 * 32, 0);
    ASSERT_NE(shed, nullptr);
    EXPECT_EQ(shed->owner, kNeutralPlayer) << "a new add-on belongs to no one";
}

}  // namespace
