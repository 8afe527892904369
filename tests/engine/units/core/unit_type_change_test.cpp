/*
 * Changes the type of live units on a test scene and checks what the unit keeps and what the new
 * type replaces. The fixture clones a soldier, a tank and a turret into further forms and then
 * edits single columns of units_dat, so the forms differ only where a test needs it. The record,
 * owner, orders and timers stay with the unit, while its sprite is replaced and the per-player
 * counts move to the new type. Table edits for a new form come before the change, which reads
 * them.
 */
#include <gtest/gtest.h>

#include "engine/sprites/CSprite.h"
#include "engine/units/combat/CUnitStatusEffects.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitOwner.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

// Two forms of one walker, and a stationary form of the turret base with its own turret type.
inline constexpr int kBigSoldier  = 9;
inline constexpr int kSiegeTank   = 30;
inline constexpr int kSiegeTurret = 31;
inline constexpr int kBareTank    = 32;

// gtest builds a new fixture for each test, so SetUp starts the scene and clones the extra types
// again before each one. A test may therefore edit the row of kBigSoldier without putting it back.
class TypeChange : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
        clone_type(kSoldier, kBigSoldier);
        // Hit points are 8.8 fixed point, so 200 * 256 is 200 whole points. The edit follows
        // clone_type because the clone fills the row from kSoldier.
        units_dat.hit_points[kBigSoldier] = 200 * 256;
        units_dat.editor_flags[kBigSoldier] |= 0x2;
        clone_type(kTank, kSiegeTank);
        clone_type(kTurret, kSiegeTurret);
        // The turret link lives in this column, so the tank form and the turret form have to be
        // named as a pair here. kBareTank gets kNoUnitType instead, which makes it the form that
        // drops its turret.
        units_dat.subunit[kSiegeTank]      = kSiegeTurret;
        units_dat.hit_points[kSiegeTank]   = 150 * 256;
        units_dat.hit_points[kSiegeTurret] = 150 * 256;
        clone_type(kTank, kBareTank);
        units_dat.subunit[kBareTank] = kNoUnitType;
    }
    Scene scene_;
};

TEST_F(TypeChange, HitPointsKeepTheirShareOfTheNewMaximum) {
    struct Case {
        int32_t old_max;  // 8.8
        int32_t hit_points;
        int32_t new_max;
        int32_t expected;
    };
    // The share is worked out from whole points. In the third row 1/256 of a point counts as 1 of
    // 80, and 400 / 80 gives 5 points. In the fourth the old maximum of 100 is under 256, so there
    // are no whole points to divide by and the result is one point. In the last, 40 / 300 is less
    // than one point and ends as the raw value 1, which keeps the unit above zero.
    const Case cases[] = {
        {80 * 256, 40 * 256, 200 * 256, 100 * 256},  // half of 80 is half of 200
        {80 * 256, 80 * 256, 40 * 256, 40 * 256},    // full stays full
        {80 * 256, 1, 400 * 256, 5 * 256},           // a sliver counts as one whole point
        {100, 50, 200 * 256, 256},                   // a maximum below one point starts at exactly one
        {300 * 256, 1, 40 * 256, 1},                 // rounds to no whole point: the smallest value, not 0
    };
    for (const Case& c : cases) {
        // Both maxima are in the table before the change runs, and hit_points is then overwritten
        // by hand, so the result depends on the numbers of the case and not on what the new unit
        // started with.
        units_dat.hit_points[kSoldier]    = c.old_max;
        units_dat.hit_points[kBigSoldier] = c.new_max;
        CUnit* u                          = put(kSoldier, 20 * 32, 20 * 32, 0);
        ASSERT_NE(u, nullptr);
        u->hit_points = c.hit_points;
        ASSERT_TRUE(change_unit_type(u, kBigSoldier));
        EXPECT_EQ(u->hit_points, c.expected) << c.old_max << " " << c.hit_points << " " << c.new_max;
        EXPECT_EQ(u->previous_type, kSoldier);
        // Takes the unit away so that the next case can put its soldier on the same spot.
        remove_unit(u);
    }
}

TEST_F(TypeChange, TheUnitKeepsItsRecordOrderAndColourAndMovesBetweenCounts) {
    CUnit* u      = put(kSoldier, 20 * 32, 20 * 32, 1);
    // The target belongs to player 2, so it does not enter the counts read for player 1 below.
    CUnit* target = put(kSoldier, 26 * 32, 20 * 32, 2);
    ASSERT_TRUE(u != nullptr && target != nullptr);
    set_unit_order_at_unit(u, 10, target);
    u->order_state = 3;
    u->hit_points  = 30 * 256;
    sprite_set_player(u->sprite, 5);  // drawn in another colour, as an add-on may be
    const UnitId   id          = unit_to_id(u);
    const uint32_t soldiers    = player_unit_count(kSoldier, 1);
    const uint32_t done        = player_completed_count(kSoldier, 1);
    // These values sit on the old sprite, which the change replaces, so they survive only if they
    // are carried over to the new one.
    u->sprite->elevation       = 7;
    u->sprite->visibility      = 0x16;
    u->sprite->selection_timer = 9;

    ASSERT_TRUE(change_unit_type(u, kBigSoldier));
    EXPECT_EQ(unit_to_id(u), id) << "the same record and id";
    EXPECT_EQ(u->unit_type, kBigSoldier);
    EXPECT_EQ(u->order_id, 10);
    EXPECT_EQ(u->order_state, 3);
    EXPECT_EQ(u->order_target_unit, target);
    // This field holds whole points: 30 * 256 in 8.8 becomes 30.
    EXPECT_EQ(u->previous_hit_points, 30);
    EXPECT_EQ(u->button_set, kBigSoldier) << "a completed unit gets its new type's command card";
    ASSERT_NE(u->sprite, nullptr);
    EXPECT_NE(u->sprite->first_image, nullptr) << "a new sprite with images";
    EXPECT_EQ(u->sprite->player, 5) << "the colour stays";
    EXPECT_EQ(u->sprite->elevation, 7);
    EXPECT_EQ(u->sprite->visibility, 0x16);
    EXPECT_EQ(u->sprite->selection_timer, 9) << "a running flash goes on";
    EXPECT_EQ(u->sprite->x, 20 * 32);
    EXPECT_EQ(player_unit_count(kSoldier, 1), soldiers - 1);
    EXPECT_EQ(player_completed_count(kSoldier, 1), done - 1);
    EXPECT_EQ(player_unit_count(kBigSoldier, 1), 1u);
    EXPECT_EQ(player_completed_count(kBigSoldier, 1), 1u);
    EXPECT_EQ(u->owner, 1);

    EXPECT_FALSE(change_unit_type(u, 5000)) << "no such type";
    EXPECT_EQ(u->unit_type, kBigSoldier);
}

TEST_F(TypeChange, AnUnfinishedUnitHasNoCommandCardAndStatusFollowsTheType) {
    // The unit is created but not completed, so the change leaves button_set at kNoUnitType, where
    // a completed soldier gets kBigSoldier.
    CUnit* u = create_unit_with_subunit(kSoldier, 20 * 32, 20 * 32, 0);
    ASSERT_NE(u, nullptr);
    u->status |= kUnitDisabled;
    // This assigns the whole flag word instead of adding bits, so nothing cloned from kSoldier
    // remains in it and the status bits checked below follow from these two flags.
    units_dat.flags[kBigSoldier] = kTypeFlyer | kTypeInvincible;
    ASSERT_TRUE(change_type_core(u, kBigSoldier));
    EXPECT_EQ(u->button_set, kNoUnitType);
    EXPECT_TRUE(u->status & kUnitInAir);
    EXPECT_TRUE(u->status & kUnitInvincible);
    EXPECT_FALSE(u->status & kUnitGroundCollision) << "the walker's ground bit is gone";
    EXPECT_FALSE(u->status & kUnitCanMove);
    EXPECT_FALSE(u->status & kUnitDisabled);
    destroy_unit_and_subunit(u);
}

TEST_F(TypeChange, TheTurretBecomesTheNewFormsTurret) {
    CUnit* tank = put(kTank, 20 * 32, 20 * 32, 0);
    ASSERT_TRUE(tank != nullptr && tank->subunit != nullptr);
    // Held from before the change, so the checks can compare record identity and still look at the
    // turret once the tank no longer points to it.
    CUnit* turret = tank->subunit;
    ASSERT_TRUE(change_unit_type(tank, kSiegeTank));
    EXPECT_EQ(tank->subunit, turret) << "the same turret record";
    EXPECT_EQ(turret->unit_type, kSiegeTurret);
    // The link runs both ways: the subunit of a turret is its tank.
    EXPECT_EQ(turret->subunit, tank);
    ASSERT_NE(turret->sprite, nullptr);
    EXPECT_TRUE(turret->sprite->flags & kSpriteSubunit);
    EXPECT_EQ(turret->sprite->x, tank->sprite->x);
    EXPECT_EQ(turret->owner, 0);

    ASSERT_TRUE(change_unit_type(tank, kBareTank));
    EXPECT_EQ(tank->subunit, nullptr) << "a form without a turret type keeps none";
    EXPECT_EQ(turret->sprite, nullptr) << "the old turret is gone with its sprite";
}

TEST_F(TypeChange, ALargerFormAtTheMapEdgeIsMovedInside) {
    CUnit* u = put(kSoldier, 10, 10, 0);
    ASSERT_NE(u, nullptr);
    // The soldier already stands at (10, 10) when the larger box is set. A box reaching 40 pixels
    // left and up from there would start at -30, so the change moves the centre to (40, 40), where
    // it starts at 0.
    set_box(kBigSoldier, 40, 40);
    ASSERT_TRUE(change_unit_type(u, kBigSoldier));
    EXPECT_EQ(u->sprite->x, 40);
    EXPECT_EQ(u->sprite->y, 40);
}

TEST_F(TypeChange, RunningStatesShowAgainOnTheNewFormAndKeepTheirTimers) {
    CUnit* u = put(kSoldier, 20 * 32, 20 * 32, 0);
    ASSERT_NE(u, nullptr);
    // Both states show as images on the sprite, and the change replaces the sprite. Keeping the
    // timers in the unit record is thus not enough; the images have to be added again.
    apply_slow_area(20 * 32, 20 * 32, nullptr);
    unit_apply_lock(u, 40);
    ASSERT_EQ(u->slow_timer, kSlowSteps);
    ASSERT_TRUE(change_unit_type(u, kBigSoldier));
    EXPECT_EQ(u->slow_timer, kSlowSteps);
    EXPECT_EQ(u->lock_timer, 40);
    EXPECT_NE(sprite_find_image(u->sprite, 384, 386), nullptr) << "the slow image on the new sprite";
    EXPECT_NE(sprite_find_image(u->sprite, 361, 363), nullptr) << "the lock image on the new sprite";
    EXPECT_EQ(u->button_set, kNoUnitType) << "a locked unit stays without its command card";
}

}  // namespace
