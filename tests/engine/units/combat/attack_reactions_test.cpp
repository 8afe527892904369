#include <gtest/gtest.h>

#include <cstdint>

#include "engine/ai/TAI_Captain.h"
#include "engine/base/player_slot.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitAttackOrders.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/combat/CUnitTargeting.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/fight_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using fight_scene::place;

struct AttackReactions : ::testing::Test {
    Scene scene;
    void  SetUp() override {
        scene.start();
        map_tile_flags.assign(64 * 64, 0);
        reset_bullets();
        reset_shared_vision();
        ASSERT_TRUE(fight_scene::load_fight_data());
    }
    void TearDown() override { release_bullet_table(); }
};

// A unit that cannot hit back runs from its attacker to the first of the points 192, 128, 64, 32 and 16
// pixels on, clamped to the map; only while its order lets it and its type reacts to attacks.
TEST_F(AttackReactions, AUnitThatCannotFightBackFleesAwayFromItsAttacker) {
    const int32_t right = map_size.width_pixels - 1;
    struct Case {
        const char* what;
        int32_t     attacker_x, unit_x;
        bool        reacts, fleeable, own_side;
        int32_t     flee_x;  // 0: it does not flee
    };
    const Case cases[] = {
        {"runs 192 pixels on", 300, 400, true, true, false, 592},
        {"a point past the map edge is clamped to it", right - 200, right - 100, true, true, false, right},
        {"its type does not react", 300, 400, false, true, false, 0},
        {"its order does not let it flee", 300, 400, true, false, false, 0},
        {"an attacker of its own side teaches it nothing", 300, 400, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUnit* attacker = place(kSoldier, c.attacker_x, 500, c.own_side ? 0 : 1);
        CUnit* unit     = place(kWorker, c.unit_x, 500, 0);
        ASSERT_NE(unit, nullptr);
        orders_dat.fleeable[unit->order_id] = c.fleeable ? 1 : 0;
        if (c.reacts) {
            unit->status |= kUnitCanMove;
        } else {
            unit->status &= ~kUnitCanMove;
        }
        const int before = unit->order_id;
        unit_take_weapon_damage(unit, 256, 0, 1, 0, attacker, attacker->owner);
        if (c.flee_x == 0) {
            EXPECT_EQ(unit->order_id, before);
        } else {
            EXPECT_EQ(unit->order_id, 6);
            EXPECT_EQ(unit->order_target_x, c.flee_x);
            EXPECT_EQ(unit->order_target_y, 500);
        }
        orders_dat.fleeable[before] = 0;
        remove_unit(attacker);
        remove_unit(unit);
    }
}

TEST_F(AttackReactions, AChaserHeadsThreeStoppingDistancesAheadOfAMovingTarget) {
    CUnit*   chaser = place(kSoldier, 300, 500, 0);
    CUnit*   target = place(kSoldier, 600, 500, 1);
    CFlingy* f      = unit_flingy(chaser);
    // Braking at the table's own speed: the stopping distance is the table's, 40 pixels.
    flingy_dat.halt_distance[f->flingy_id] = 40 * 256;
    f->movement_control                    = kMovementBraking;
    f->wanted_speed                        = flingy_dat.top_speed[f->flingy_id];
    f->acceleration                        = flingy_dat.acceleration[f->flingy_id];
    ASSERT_EQ(flingy_halt_distance(f), 40 * 256);
    struct Case {
        const char* what;
        bool        moving;
        uint8_t     direction;
        int32_t     target_x;
        bool        seen;
        int32_t     x, y;
    };
    const int32_t right   = map_size.width_pixels - 1;
    const Case    cases[] = {
           {"a target standing still", false, 64, 600, true, 600, 500},
           {"a target moving east is led by 120 pixels", true, 64, 600, true, 720, 500},
           {"a target moving south", true, 128, 600, true, 600, 620},
           {"a lead point off the map is not taken", true, 64, right - 20, true, right - 20, 500},
           {"a target the chaser's side does not see is not led", true, 64, 600, false, 600, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target->sprite->x = c.target_x;
        if (c.moving) {
            target->movement_flags |= kFlingyMoving;
        } else {
            target->movement_flags &= ~kFlingyMoving;
        }
        target->velocity_direction = c.direction;
        const uint32_t seen        = target->sprite->visibility;
        if (!c.seen) {
            target->sprite->visibility &= ~1u;
        }
        int32_t x = 0;
        int32_t y = 0;
        unit_chase_point(chaser, target, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        target->sprite->visibility = seen;
    }
    // The move target's lead leaves the given point alone for a target standing still.
    target->movement_flags &= ~kFlingyMoving;
    chaser->move_target_unit = target;
    int32_t x                = 1;
    int32_t y                = 2;
    unit_lead_move_target(chaser, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

// A computer unit that stopped short of the enemy it chased gives the chase up: the enemy is marked, and
// the unit forgets it as its target and stands where it is.
TEST_F(AttackReactions, AComputerUnitWhoseChaseGaveUpMarksTheTargetAndDropsIt) {
    // A soldier record that no captain holds: the unit is a computer's, and its army proposes nothing.
    static AiSoldier computer_record{};
    computer_record.link.kind = kAiLinkSoldier;
    CUnit* unit               = place(kSoldier, 300, 500, 0);
    CUnit* enemy              = place(kSoldier, 900, 500, 1);
    unit->ai                  = &computer_record.link;
    unit->order_target_unit   = enemy;
    unit->auto_target         = enemy;
    unit->move_target_unit    = enemy;
    unit->move_target_x       = unit->sprite->x;
    unit->move_target_y       = unit->sprite->y;
    unit->status |= kUnitCanMove | kUnitMoveGaveUp;
    EXPECT_FALSE(ai_unit_pick_target(unit, false, true, false)) << "no captain proposes anything";
    EXPECT_TRUE(enemy->status & kUnitChaseGivenUp);
    EXPECT_EQ(unit->order_target_unit, nullptr);
    EXPECT_EQ(unit->auto_target, nullptr);
    EXPECT_EQ(unit->move_target_unit, nullptr);
    EXPECT_FALSE(unit->status & kUnitMoveGaveUp);
    // A unit without a computer record, or without a weapon, is no computer's to retarget.
    unit->ai = nullptr;
    EXPECT_FALSE(ai_unit_pick_target(unit, false, true, false));
}

// A computer's unit that its computer let go (a charging soldier, no computer record) and whose walk to
// its target gave up marks the target as a given-up chase, so that the next charge picks another; it stops
// and goes idle. A player's unit gives up the same walk without a mark.
TEST_F(AttackReactions, ALetGoComputerUnitWhoseWalkGaveUpMarksItsTarget) {
    constexpr int    kOrderAttackUnit = 10;  // the attack order whose step this is
    const PlayerSlot saved            = player_slots[0];
    for (const bool computer : {true, false}) {
        SCOPED_TRACE(computer ? "a computer's unit" : "a player's unit");
        // Made and sent while its slot is a player's: the scene's types have no computer idle order.
        player_slots[0].type = kSlotHumanOccupied;
        CUnit* unit          = place(kSoldier, 300, 500, 0);
        CUnit* enemy         = place(kSoldier, 900, 500, 1);
        ASSERT_EQ(unit->ai, nullptr);
        order_unit_at_unit(unit, kOrderAttackUnit, enemy);
        player_slots[0].type = computer ? kSlotComputerGame : kSlotHumanOccupied;
        unit->order_state    = 1;
        unit->status |= kUnitCanMove | kUnitMoveGaveUp;
        EXPECT_FALSE(unit_attack_unit_step(unit));
        EXPECT_EQ((enemy->status & kUnitChaseGivenUp) != 0, computer);
        EXPECT_NE(unit->order_id, kOrderAttackUnit) << "it gave the attack up";
        remove_unit(unit);
        remove_unit(enemy);
    }
    player_slots[0] = saved;
}

}  // namespace
