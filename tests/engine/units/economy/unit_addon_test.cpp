/*
 * Joins an add-on to a building and parts them again, then checks what a lifted building may do
 * and when a building counts as building its add-on. Ownership follows the link: the add-on starts
 * neutral, takes the building's player while attached, and turns neutral again on a detach or when
 * the building is removed. The later tests write status bits and type flags directly before
 * asking.
 */
#include <gtest/gtest.h>

#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/economy/CUnitAddon.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

class Addon : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
    }
    Scene scene_;
};

TEST_F(Addon, AnAddOnJoinsItsBuildingAndFallsNeutralWhenTheBuildingGoes) {
    CUnit* barracks = put(kBarracks, 20 * 32, 20 * 32, 2);
    CUnit* shed     = put(kAddonShed, 24 * 32, 21 * 32, 0);
    ASSERT_TRUE(barracks != nullptr && shed != nullptr);
    ASSERT_EQ(shed->owner, kNeutralPlayer) << "a new add-on belongs to no one";
    // Read before the attach, so the change of owner shows as one shed fewer for neutral and one
    // for player 2.
    const uint32_t neutral_sheds = player_unit_count(kAddonShed, kNeutralPlayer);

    unit_attach_addon(barracks, shed);
    EXPECT_EQ(barracks->variant1.building.addon, shed);
    EXPECT_EQ(shed->owner, 2);
    EXPECT_EQ(shed->sprite->player, 2) << "drawn in its building's colours";
    EXPECT_EQ(player_unit_count(kAddonShed, 2), 1u);
    EXPECT_EQ(player_unit_count(kAddonShed, kNeutralPlayer), neutral_sheds - 1);

    // Gives the shed a secondary order first, so that kOrderNothing below is the result of the
    // detach.
    unit_set_secondary_order(shed, 36);
    unit_detach_addon(barracks);
    EXPECT_EQ(barracks->variant1.building.addon, nullptr);
    EXPECT_EQ(shed->owner, kNeutralPlayer);
    EXPECT_EQ(shed->secondary_order_id, kOrderNothing);

    // Attached again so that remove_unit meets a building with a live link.
    unit_attach_addon(barracks, shed);
    remove_unit(barracks);
    EXPECT_EQ(shed->owner, kNeutralPlayer) << "a removed building leaves its add-on behind";
    EXPECT_FALSE(unit_is_dying(shed));
}

TEST_F(Addon, ABuildingPlacedInTheAirMayTurnAndMove) {
    CUnit* barracks = put(kBarracks, 20 * 32, 20 * 32, 0);
    ASSERT_NE(barracks, nullptr);
    // Both bits are cleared first, so finding them set afterwards is the work of unit_mark_lifted.
    barracks->status &= ~(kUnitCanMove | kUnitCanTurn);
    unit_mark_lifted(barracks);
    EXPECT_FALSE(barracks->status & kUnitGroundedBuilding);
    EXPECT_TRUE(barracks->status & kUnitCanTurn);
    EXPECT_TRUE(barracks->status & kUnitCanMove);
    // kUnitCanMove is still set from the first call, so for a type with this flag the second call
    // has to clear the bit, not merely leave it alone.
    units_dat.flags[kBarracks] |= kTypeSubunit;
    unit_mark_lifted(barracks);
    EXPECT_FALSE(barracks->status & kUnitCanMove) << "a turret type never moves by itself";
    units_dat.flags[kBarracks] &= ~kTypeSubunit;
}

TEST_F(Addon, OnlyAnUnfinishedAddOnUnderConstructionCounts) {
    CUnit* barracks = put(kBarracks, 20 * 32, 20 * 32, 0);
    CUnit* shed     = put(kAddonShed, 24 * 32, 21 * 32, 0);
    ASSERT_TRUE(barracks != nullptr && shed != nullptr);
    barracks->current_build_unit = shed;
    barracks->secondary_order_id = 37;
    EXPECT_FALSE(unit_is_building_addon(barracks)) << "a finished add-on is no longer being built";
    // One bit changes at a time: first the shed loses its completed bit, then the building its
    // grounded bit, so each answer has a single cause.
    shed->status &= ~kUnitCompleted;
    EXPECT_TRUE(unit_is_building_addon(barracks));
    barracks->status &= ~kUnitGroundedBuilding;
    EXPECT_FALSE(unit_is_building_addon(barracks)) << "only a grounded building builds an add-on";
    barracks->status |= kUnitGroundedBuilding;
    barracks->current_build_unit = nullptr;
    shed->status |= kUnitCompleted;
}

}  // namespace
