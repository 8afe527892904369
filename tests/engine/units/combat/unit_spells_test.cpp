/*
 * Runs spell casting from the target rules through the cast order to the effects it leaves on
 * units. The fixture links one order, tech and weapon in the global data tables and places a
 * caster with an enemy two tiles away. No game loop runs, so the tests call the handlers and step
 * functions themselves and set by hand what the loop would supply, such as the animation's signal.
 * The cast order goes from state 0, through 1 if the target is out of range, to 2 when the energy
 * is paid, and ends on the signal. Timed states are started and then stepped down one call at a
 * time.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/base/game_random.h"
#include "engine/game/cheats.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CThingy.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/direction.h"
#include "engine/svc/svc_unit_parts.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/combat/CUnitEnergy.h"
#include "engine/units/combat/CUnitMindSpells.h"
#include "engine/units/combat/CUnitSpells.h"
#include "engine/units/combat/CUnitStatusEffects.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/events/unit_events.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "engine/world/map_state.h"
#include "tests/support/event_watch.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

// Rows in three different tables. SetUp joins them by entering the tech and the weapon in the
// order's row, which is where the cast handler finds its cost, range and cooldown.
constexpr int kCastOrder   = 113;
constexpr int kSpellWeapon = 40;
constexpr int kSpellTech   = 7;  // a tech that may target any unit but buildings

// Fixture with a spellcaster of player 0 and an enemy worker 64 pixels to its right, well inside
// the spell's range of 256. Tests that need a refusal or an approach change one condition from
// there.
class Spells : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
        // Sight shared between players would affect who can see the target, so it is reset before
        // the units are placed.
        reset_shared_vision();
        units_dat.flags[kSoldier] |= kTypeSpellcaster | kTypeOrganic;
        // The table holds whole points while units store 256ths: a cast takes 50 * 256 from the
        // unit.
        tech_dat.energy[kSpellTech]                 = 50;
        orders_dat.tech[kCastOrder]                 = kSpellTech;
        orders_dat.weapon[kCastOrder]               = kSpellWeapon;
        // With 0 the tech's rules decide whether a target is allowed. With 1 the weapon's target
        // flags decide instead.
        orders_dat.use_weapon_targeting[kCastOrder] = 0;
        orders_dat.animation[kCastOrder]            = 7;
        weapons_dat.max_range[kSpellWeapon]         = 256;
        weapons_dat.cooldown[kSpellWeapon]          = 20;
        weapons_dat.attack_angle[kSpellWeapon]      = 128;
        weapons_dat.target_flags[kSpellWeapon]      = kTargetAir | kTargetGround;
        caster_                                     = put(kSoldier, 20 * 32, 20 * 32, 0);
        target_                                     = put(kWorker, 22 * 32, 20 * 32, 1);
        ASSERT_NE(caster_, nullptr);
        ASSERT_NE(target_, nullptr);
        // A cast needs a target that the caster's player can see. Nothing else updates the
        // visibility here, so it is worked out once both units stand.
        refresh_unit_visibility(reinterpret_cast<CFlingy*>(caster_));
        refresh_unit_visibility(reinterpret_cast<CFlingy*>(target_));
    }
    // The cheat flags are global. Resetting them here also covers a test that stops early at a
    // failed assertion, which would otherwise leave energy free for the tests after it.
    void TearDown() override { set_cheat_flags(0); }

    // The order as the dispatcher would leave it just after it was given at the target.
    void give_cast(CUnit* at) {
        order_unit_with_target(caster_, kCastOrder, order_target_at_unit(at));
        caster_->order_state = 0;
    }

    // The handler's runs (every 9th frame in a game) until the cast starts; standing casters need two at
    // most.
    void run_until_cast() {
        // Stops as soon as state 2 is reached, because a further call would already run the
        // waiting step. It also stops when a refusal has replaced the order, so callers must check
        // the state themselves.
        for (int i = 0; i < 2 && caster_->order_id == kCastOrder && caster_->order_state != 2; ++i) {
            order_cast_spell(caster_);
        }
    }

    Scene     scene_;
    SlotTypes slots_;
    // Plain pointers to the units placed in SetUp. The healing test points caster_ at another
    // unit.
    CUnit*    caster_ = nullptr;
    CUnit*    target_ = nullptr;
};

// One question to tech_target_valid and its expected answer. The status and freeze values are
// always put on the enemy worker, so they matter only where that worker is the target.
struct TargetCase {
    const char* what;
    int         tech;
    int target;  // 0 the enemy worker, 1 the own hall, 2 no unit with type 228, 3 no unit with the hall's
                 // type
    uint32_t extra_status;
    uint8_t  freeze;
    bool     valid;
    int      text;
};

TEST_F(Spells, TechTargetRulesGiveTheTextOfTheFirstRuleThatApplies) {
    // A type without a unit stands for a place where only the kind of thing is known. The hall
    // shows the difference for tech 12: the real hall is refused because it is sound, while its
    // type alone has no hit points to check and passes.
    const TargetCase cases[] = {
        {"a tech that is always valid", 2, 2, 0, 0, true, 0},
        {"no unit and no type", kSpellTech, 2, 0, 0, false, kSpellTextMustTargetUnits},
        {"a building for a no-building tech", kSpellTech, 1, 0, 0, false, kSpellTextNotOnBuildings},
        {"a type for tech 7", kSpellTech, 3, 0, 0, false, kSpellTextNotOnBuildings},
        {"a unit", kSpellTech, 0, 0, 0, true, 0},
        {"a frozen unit", kSpellTech, 0, 0, 3, false, kSpellTextTargetFrozen},
        {"an invincible unit", kSpellTech, 0, kUnitInvincible, 0, false, kSpellTextInvalidTarget},
        {"mind control on an enemy", 27, 0, 0, 0, true, 0},
        {"feedback on a unit without energy", 29, 0, 0, 0, false, kSpellTextNeedsSpellcaster},
        {"a tech outside 6..30", 5, 0, 0, 0, false, kSpellTextInvalidTarget},
        {"consume of an enemy", 16, 0, 0, 0, false, kSpellTextConsumeOwnSwarm},
        {"the weak hall rule on a sound hall", 12, 1, 0, 0, false, kSpellTextNeedsWeakHall},
        {"the weak hall rule on the hall's type", 12, 3, 0, 0, true, 0},
    };
    CUnit* hall = put(kHall, 30 * 32, 30 * 32, 0);
    ASSERT_NE(hall, nullptr);
    for (const TargetCase& c : cases) {
        CUnit*         t    = c.target == 0 ? target_ : (c.target == 1 ? hall : nullptr);
        const int      type = c.target == 3 ? kHall : kNoUnitType;
        // The worker is shared by all cases, so its status is saved here and put back at the end
        // of each pass. An invincible worker left behind would spoil the next case.
        const uint32_t keep = target_->status;
        target_->status |= c.extra_status;
        target_->freeze_timer = c.freeze;
        // Starts at 0 in every case, so a valid target must leave the text at 0.
        int text              = 0;
        EXPECT_EQ(tech_target_valid(caster_, c.tech, t, type, 100, 100, &text), c.valid) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
        target_->status       = keep;
        target_->freeze_timer = 0;
    }
    // Mind control of the caster's own unit says so; the mine tech reads only the ground under the point.
    int text = 0;
    // The hall belongs to the caster's player. It is also a building, yet the text about the owner
    // is the one reported.
    EXPECT_FALSE(tech_target_valid(caster_, 27, hall, kNoUnitType, 0, 0, &text));
    EXPECT_EQ(text, kSpellTextOwnUnit);
    text = 0;
    EXPECT_FALSE(tech_target_valid(caster_, 3, target_, kNoUnitType, 40, 40, &text));
    EXPECT_EQ(text, kSpellTextNeedsGround);
    // The point (40, 40) lies in tile (1, 1), since 40 / 32 = 1, so the index is one full row plus
    // one. The call below passes no unit and no place for the text, and both are accepted.
    map_tile_flags[1 * map_size.width_tiles + 1] = 0x10000;
    EXPECT_TRUE(tech_target_valid(caster_, 3, nullptr, kNoUnitType, 40, 40, nullptr));
}

TEST_F(Spells, ATechOfNoneNeverBlocksAndTheWeaponFlagAsksOnlyTheWeapon) {
    // The steps below build on one another: each changes a single table entry and keeps the
    // earlier ones, so each new answer is due to that one change.
    give_cast(target_);
    orders_dat.tech[kCastOrder] = kNoTech;
    EXPECT_FALSE(spell_order_blocked(caster_));
    orders_dat.tech[kCastOrder] = 5;  // a tech that may not be used on units at all
    EXPECT_TRUE(spell_order_blocked(caster_));
    orders_dat.use_weapon_targeting[kCastOrder] = 1;
    EXPECT_FALSE(spell_order_blocked(caster_)) << "the weapon reaches ground units";
    // The worker is on the ground, so a weapon that reaches only air refuses it.
    weapons_dat.target_flags[kSpellWeapon] = kTargetAir;
    EXPECT_TRUE(spell_order_blocked(caster_));
}

TEST_F(Spells, ACastPaysItsEnergyStartsTheAnimationAndEndsOnTheSignal) {
    // Gathers the cooldowns of all rounds. Each cast draws one of four values, and if they are
    // equally likely, the chance that 40 rounds miss a given one is 0.75 to the 40th power, about
    // one in 100,000.
    std::set<int> cooldowns;
    for (int round = 0; round < 40; ++round) {
        caster_->energy         = 60 * 256;
        // The previous round left a running cooldown, which would hold back the next cast.
        caster_->spell_cooldown = 0;
        caster_->movement_flags &= static_cast<uint8_t>(~0x8);  // the unit step clears the cycle's mark
        give_cast(target_);
        run_until_cast();
        ASSERT_EQ(caster_->order_state, 2)
            << "in range, visible and standing: the cast starts; round " << round;
        // 60 points less the tech's 50 leave 10. The payment is made when the cast starts, not
        // when the animation ends.
        EXPECT_EQ(caster_->energy, 10 * 256);
        EXPECT_TRUE(caster_->movement_flags & 0x8);
        cooldowns.insert(caster_->spell_cooldown);
        order_cast_spell(caster_);
        EXPECT_EQ(caster_->order_state, 2) << "waits for the animation";
        // Stands in for the animation, which sets this bit at its casting moment. The handler must
        // clear it again, or the next cast would end before its animation had played.
        caster_->order_signal |= 0x2;
        order_cast_spell(caster_);
        EXPECT_NE(caster_->order_id, kCastOrder) << "the signal returns the caster to idle";
        EXPECT_FALSE(caster_->order_signal & 0x2);
    }
    // The set is sorted, so its first and last elements are the smallest and largest cooldown
    // seen. With a table value of 20 they are 19 and 22.
    EXPECT_EQ(*cooldowns.begin(), 19);
    EXPECT_EQ(*cooldowns.rbegin(), 22) << "cooldown - 1 .. cooldown + 2 from the synchronised random numbers";
}

TEST_F(Spells, WithoutEnergyNothingIsCastUnlessEnergyIsFree) {
    caster_->energy = 10 * 256;
    give_cast(target_);
    // The caster has 10 points and the tech costs 50. The order is dropped without taking the 10
    // points or starting a cooldown.
    order_cast_spell(caster_);
    EXPECT_NE(caster_->order_id, kCastOrder);
    EXPECT_EQ(caster_->energy, 10 * 256);
    EXPECT_EQ(caster_->spell_cooldown, 0);

    set_cheat_flags(kCheatFreeEnergy);
    caster_->energy = 0;
    give_cast(target_);
    run_until_cast();
    EXPECT_EQ(caster_->order_state, 2);
    EXPECT_EQ(caster_->energy, 0);

    // A target the tech refuses ends the order before any energy is asked.
    set_cheat_flags(0);
    // Energy is plentiful and the cooldown of the cast above is cleared, so the frozen target is
    // the only reason left for a refusal.
    caster_->energy         = 60 * 256;
    caster_->spell_cooldown = 0;
    target_->freeze_timer   = 2;
    give_cast(target_);
    order_cast_spell(caster_);
    EXPECT_NE(caster_->order_id, kCastOrder);
    EXPECT_EQ(caster_->energy, 60 * 256);
}

TEST_F(Spells, AFarTargetIsApproachedFirst) {
    // 20 tiles away, which is 640 pixels against a range of 256.
    CUnit* far = put(kWorker, 40 * 32, 20 * 32, 1);
    ASSERT_NE(far, nullptr);
    refresh_unit_visibility(reinterpret_cast<CFlingy*>(far));
    caster_->energy = 60 * 256;
    give_cast(far);
    order_cast_spell(caster_);
    // State 1 is the approach. Nothing is paid yet, so a caster that is stopped on its way keeps
    // its energy.
    EXPECT_EQ(caster_->order_state, 1);
    EXPECT_EQ(caster_->energy, 60 * 256);
    EXPECT_EQ(caster_->move_target_unit, far);
}

// A missing amount of hit points with what one healing step should give and cost. The cost is half
// of what was healed, not half of what is missing.
struct HealCase {
    int32_t  gap;     // 8.8 below the maximum
    int32_t  healed;  // 8.8
    uint16_t cost;    // 8.8
};

TEST_F(Spells, HealingTakesHalfAPointOfEnergyPerPointAndAtMost200AFrame) {
    // The same number is used below as a tech index. The two belong to different tables, and the
    // tests need both rows: the type for the healer and the tech for its permission.
    constexpr int kHealer = 34;
    clone_type(kSoldier, kHealer);
    tech_dat.use_requirements[34] = kRequirementOffsetUnbuilt;
    // Healing is a tech of the player, so it must be both available and researched for player 0.
    set_tech_available(0, 34, 1);
    set_tech_researched(0, 34, 1);
    CUnit* healer = put(kHealer, 20 * 32, 21 * 32, 0);
    ASSERT_NE(healer, nullptr);
    caster_        = healer;
    CUnit* patient = put(kWorker, 20 * 32 + 20, 20 * 32, 0);
    ASSERT_NE(patient, nullptr);
    const int32_t max = static_cast<int32_t>(units_dat.hit_points[kWorker]);
    // The step is capped at 200. A gap of 128 is closed for 64, and a gap of 200 is closed exactly
    // for 100. A gap of 2000 also gets only 200 for 100 and is left with 1800.
    for (const HealCase c : {HealCase{128, 128, 64}, HealCase{200, 200, 100}, HealCase{2000, 200, 100}}) {
        patient->hit_points   = max - c.gap;
        // A healing step marks its patient as taken for the frame. Without this reset the next
        // case would be turned away.
        patient->being_healed = 0;
        caster_->energy       = 50 * 256;
        EXPECT_EQ(unit_heal_step(caster_, patient), 1) << c.gap;
        EXPECT_EQ(patient->hit_points, max - c.gap + c.healed) << c.gap;
        EXPECT_EQ(caster_->energy, 50 * 256 - c.cost) << c.gap;
    }
    // Full health, an enemy, a building or a flying unit cannot be healed; lacking energy gives 2.
    patient->hit_points = max;
    EXPECT_FALSE(unit_can_heal_target(caster_, patient));
    EXPECT_FALSE(unit_can_heal_target(caster_, caster_));
    // Nearly dead, so missing health cannot be the reason for the refusal; the worker is an enemy.
    target_->hit_points = 1;
    EXPECT_FALSE(unit_can_heal_target(caster_, target_));
    patient->hit_points   = max - 512;
    patient->being_healed = 0;
    // 10 is less than a twentieth of a point, while healing the capped 200 would cost 100.
    caster_->energy       = 10;
    EXPECT_EQ(unit_heal_step(caster_, patient), 2);
    // A second healer in the same frame looks for another patient; with none it gives up.
    patient->being_healed = 1;
    // Energy is filled up again, so the mark on the patient alone leads to the result 0.
    caster_->energy       = 50 * 256;
    EXPECT_EQ(unit_heal_step(caster_, patient), 0);
}

TEST_F(Spells, ABarrierAbsorbsDamageAndEndsWhenHitForItsWholeReserve) {
    unit_apply_barrier(target_);
    EXPECT_EQ(target_->barrier_timer, kBarrierSteps);
    // One less than the reserve leaves exactly 1, and the barrier with its timer goes on.
    unit_barrier_absorb(target_, kBarrierReserve - 1);
    EXPECT_EQ(target_->barrier_hit_points, 1);
    EXPECT_NE(target_->barrier_timer, 0);
    unit_apply_barrier(target_);
    EXPECT_EQ(target_->barrier_hit_points, kBarrierReserve) << "a renewed barrier restarts";
    // A hit equal to the reserve uses it up and also stops the timer, although almost no time has
    // passed.
    unit_barrier_absorb(target_, kBarrierReserve);
    EXPECT_EQ(target_->barrier_hit_points, 0) << "strictly below the reserve is absorbed";
    EXPECT_EQ(target_->barrier_timer, 0);
    // A barrier that runs out drops its reserve.
    unit_apply_barrier(target_);
    for (int i = 0; i < kBarrierSteps; ++i) {
        step_status_effects(target_);
    }
    EXPECT_EQ(target_->barrier_hit_points, 0);
}

// One timed state: how it starts, which timer it runs, how many steps it lasts and whether the
// unit is disabled meanwhile. The pointer to member lets one loop read a different timer field for
// each case.
struct TimerCase {
    const char* what;
    void (*start)(CUnit* unit);
    uint8_t CUnit::*timer;
    int             steps;
    bool            disables;
};

TEST_F(Spells, TimedStatesLastTheirStepsAndTheirEndGivesTheUnitBack) {
    // The area effects are given no source, so no unit is spared as their caster. Lock and stun
    // get their length as an argument, while slow and affliction bring their own.
    const TimerCase cases[] = {
        {"lock", [](CUnit* u) { unit_apply_lock(u, 131); }, &CUnit::lock_timer, 131, true},
        {"stun", [](CUnit* u) { unit_apply_stun(u, 22); }, &CUnit::stun_timer, 22, true},
        {"slow", [](CUnit* u) { apply_slow_area(u->sprite->x, u->sprite->y, nullptr); }, &CUnit::slow_timer,
         kSlowSteps, false},
        {"affliction", [](CUnit* u) { apply_affliction_area(u->sprite->x, u->sprite->y, nullptr); },
         &CUnit::affliction_timer, kAfflictionSteps, false},
    };
    for (const TimerCase& c : cases) {
        c.start(target_);
        EXPECT_EQ(target_->*c.timer, c.steps) << c.what;
        EXPECT_EQ(unit_is_disabled(target_), c.disables) << c.what;
        if (c.disables) {
            EXPECT_EQ(target_->button_set, kNoUnitType) << c.what;
        }
        EXPECT_TRUE(unit_has_status_effect(target_)) << c.what;
        // Takes exactly as many steps as the timer holds, so a state that outlives its count by
        // even one step fails. All cases share one target, which must be free again before the
        // next begins.
        for (int i = 0; i < c.steps; ++i) {
            step_status_effects(target_);
        }
        EXPECT_EQ(target_->*c.timer, 0) << c.what;
        EXPECT_FALSE(unit_is_disabled(target_)) << c.what;
        // A disabled unit has no buttons. When the state ends the set goes back to the unit's own
        // type, and this holds for the states that never took it away too.
        EXPECT_EQ(target_->button_set, kWorker) << c.what;
    }
    // A longer lock is never shortened by a shorter one.
    unit_apply_lock(target_, 50);
    unit_apply_lock(target_, 10);
    EXPECT_EQ(target_->lock_timer, 50);
    unit_restore(target_);
    EXPECT_EQ(target_->lock_timer, 0);
    EXPECT_FALSE(unit_has_status_effect(target_));
}

TEST_F(Spells, AfflictionNeverKillsAndSelfBoostNeedsMoreThanTenPoints) {
    weapons_dat.damage[60]    = 76;  // a pulse of exactly one point
    target_->hit_points       = 256;
    // Long enough for the two steps below to fall within the same affliction.
    target_->affliction_timer = 5;
    step_status_effects(target_);
    EXPECT_EQ(target_->hit_points, 256) << "exactly the pulse's damage is not taken";
    // One 256th above the pulse: 257 - 256 leaves 1, so the damage is taken and the unit just
    // survives.
    target_->hit_points = 257;
    step_status_effects(target_);
    EXPECT_EQ(target_->hit_points, 1);

    // The boost costs 10 points and needs more than that. At exactly 10 it is refused without cost
    // or haste, while 30 points become 20 and the haste starts.
    caster_->hit_points = 10 * 256;
    unit_self_boost(caster_);
    EXPECT_EQ(caster_->hit_points, 10 * 256);
    EXPECT_EQ(caster_->haste_timer, 0);
    caster_->hit_points = 30 * 256;
    unit_self_boost(caster_);
    EXPECT_EQ(caster_->hit_points, 20 * 256);
    EXPECT_EQ(caster_->haste_timer, 37);
}

TEST_F(Spells, ATenthArmourLossRenewsTheSlotNearestItsEnd) {
    for (int i = 0; i < kArmourDebuffMax; ++i) {
        unit_add_armour_debuff(target_);
        // After the loop slot 0 has been stepped nine times and the last slot once, so slot 0 is
        // the one nearest its end.
        step_armour_debuff(target_);  // each stack a step older than the next
    }
    EXPECT_EQ(target_->armour_debuff_count, 9);
    EXPECT_EQ(target_->armour_debuff_timers[0], kArmourDebuffSteps - 9);
    // All nine slots are taken, so the count stays at 9 and slot 0 goes from nine steps used back
    // to the full time.
    unit_add_armour_debuff(target_);
    EXPECT_EQ(target_->armour_debuff_count, 9);
    EXPECT_EQ(target_->armour_debuff_timers[0], kArmourDebuffSteps);
    // The renewed slot now has the most time left. Running its full length therefore empties the
    // other eight as well.
    for (int i = 0; i < kArmourDebuffSteps; ++i) {
        step_armour_debuff(target_);
    }
    EXPECT_EQ(target_->armour_debuff_count, 0);
}

TEST_F(Spells, ALandingSpellProjectileMarksItsTargetByTheWeaponsEffect) {
    // The burn's length is read from this weapon's cooldown, so a value is entered that the timer
    // can be compared with.
    weapons_dat.cooldown[34] = 10;
    // The one bullet is used for all effects in turn. The marks pile up on the target until effect
    // 16 takes them off together.
    CBullet b{};
    b.target_unit = target_;
    b.source_unit = caster_;
    b.player      = 0;
    b.x           = target_->sprite->x;
    b.y           = target_->sprite->y;
    spell_bullet_effect(&b, 4);
    EXPECT_EQ(target_->lock_timer, 131);
    spell_bullet_effect(&b, 9);
    EXPECT_EQ(target_->dot_source_unit, caster_);
    EXPECT_EQ(target_->dot_timer, weapons_dat.cooldown[34]);
    spell_bullet_effect(&b, 10);
    EXPECT_EQ(target_->slow_timer, kSlowSteps);
    // The slow is an area effect and the caster stands only 64 pixels from its centre.
    EXPECT_EQ(caster_->slow_timer, 0) << "the source is spared";
    spell_bullet_effect(&b, 16);
    EXPECT_EQ(target_->lock_timer, 0);
    EXPECT_EQ(target_->slow_timer, 0);
    EXPECT_EQ(target_->dot_timer, 0);
    // The burn's owner is cleared along with its timer, so no player stays credited with it.
    EXPECT_EQ(target_->dot_source_player, kNoDotPlayer);
    target_->energy              = 100;
    target_->shields             = 100;
    // Gives the draining effect a radius. The bullet lies on the target, so the target is at its
    // centre and loses both energy and shields.
    weapons_dat.inner_splash[33] = 20;
    spell_bullet_effect(&b, 8);
    EXPECT_EQ(target_->energy, 0);
    EXPECT_EQ(target_->shields, 0);
}

}  // namespace

namespace {

TEST_F(Spells, AHallucinationLivesItsTimeButDiesAtTheFirstTimedState) {
    // Must be listening before the copy is made, because the event is sent during the creation.
    test_support::CreatedWatch created(unit_created);
    CUnit*                     copy = create_hallucination(target_, 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_FALSE(created.heard.empty());
    // Looks at the last event and not the first, since parts of a unit can announce themselves
    // before it.
    EXPECT_EQ(created.heard.back().event.unit, copy) << "the copy is told once it stands, after its parts";
    EXPECT_EQ(created.heard.back().event.kind, UnitCreated::Kind::hallucination);
    EXPECT_TRUE(copy->status & kUnitHallucination);
    EXPECT_EQ(copy->death_timer, kHallucinationLife);
    EXPECT_EQ(copy->button_set, kHallucinationButtons);
    EXPECT_EQ(copy->secondary_order_id, 149);
    EXPECT_EQ(copy->hit_points, static_cast<int32_t>(units_dat.hit_points[kWorker]));
    secondary_hallucination_watch(copy);
    EXPECT_NE(copy->order_id, kOrderDie) << "untouched, it lives on";
    // The timer is set directly, without the slow effect itself, because the watch only looks for
    // a running state. It is called by hand here, as a secondary order's handler would be.
    copy->slow_timer = 1;
    secondary_hallucination_watch(copy);
    EXPECT_EQ(copy->order_id, kOrderDie);
}

TEST_F(Spells, TheAreaFreezeAndStunSpareBuildingsAndBurrowedUnitsAndTheStunOnlyHitsOrganicUnits) {
    CUnit* hall = put(kHall, 30 * 32, 30 * 32, 1);
    ASSERT_NE(hall, nullptr);
    freeze_hit_unit(hall, nullptr);
    EXPECT_EQ(hall->freeze_timer, 0);
    // The same worker is spared while burrowed and hit once the flag is cleared below, so the flag
    // alone makes the difference.
    target_->status |= kUnitBurrowed;
    freeze_hit_unit(target_, nullptr);
    stun_hit_unit(target_, nullptr);
    EXPECT_EQ(target_->freeze_timer, 0);
    EXPECT_EQ(target_->stun_timer, 0);
    target_->status &= ~kUnitBurrowed;

    freeze_hit_unit(target_, nullptr);
    EXPECT_EQ(target_->freeze_timer, kFreezeSteps);
    // A frozen unit cannot be harmed. The flag lasts as long as the freeze, so the end of the
    // timer has to remove it together with the disabling.
    EXPECT_TRUE(target_->status & kUnitInvincible);
    EXPECT_TRUE(unit_is_disabled(target_));
    for (int i = 0; i < kFreezeSteps; ++i) {
        step_status_effects(target_);
    }
    EXPECT_FALSE(target_->status & kUnitInvincible) << "the freeze gave the invincibility and takes it back";
    EXPECT_FALSE(unit_is_disabled(target_));

    // Organic is a property of the type, so it is switched in the table and not on the unit.
    units_dat.flags[kWorker] &= ~kTypeOrganic;
    stun_hit_unit(target_, nullptr);
    EXPECT_EQ(target_->stun_timer, 0);
    units_dat.flags[kWorker] |= kTypeOrganic;
    stun_hit_unit(target_, nullptr);
    EXPECT_EQ(target_->stun_timer, kStunSteps);
    // Copied from the soldier, whose type SetUp made organic. A hallucination is killed by the
    // stun instead of being held by it.
    CUnit* copy = create_hallucination(caster_, 1);
    ASSERT_NE(copy, nullptr);
    stun_hit_unit(copy, nullptr);
    EXPECT_EQ(copy->order_id, kOrderDie);
}

TEST_F(Spells, MindControlOfTheCastersOwnUnitDoesNothingAndFeedbackOnNoEnergyCostsNothing) {
    CUnit* own = put(kWorker, 21 * 32, 20 * 32, 0);
    ASSERT_NE(own, nullptr);
    // Energy is ample, so a shortage cannot be what keeps the handler from acting.
    caster_->energy  = 200 * 256;
    caster_->shields = 40 * 256;
    order_unit_with_target(caster_, 182, order_target_at_unit(own));
    order_mind_control(caster_);
    EXPECT_EQ(caster_->order_id, 182) << "nothing happens, not even a refusal";
    EXPECT_EQ(caster_->shields, 40 * 256);
    EXPECT_EQ(caster_->energy, 200 * 256);

    // Feedback refuses units that are no spellcasters. With the flag set and the energy at 0 the
    // target reaches the case where there is nothing to drain.
    units_dat.flags[kWorker] |= kTypeSpellcaster;
    tech_dat.energy[29] = 50;
    target_->energy     = 0;
    order_unit_with_target(caster_, 184, order_target_at_unit(target_));
    // Already turned to its target, so the cast step is done at once.
    caster_->facing =
        direction_to_point(caster_->sprite->x, caster_->sprite->y, target_->sprite->x, target_->sprite->y);
    // Allows the handler a few runs to finish and stops once the order has been replaced.
    for (int i = 0; i < 3 && caster_->order_id == 184; ++i) {
        order_feedback(caster_);
    }
    // A paid cast would leave 150 points. The order ends, but the 50 are not taken.
    EXPECT_EQ(caster_->energy, 200 * 256);
    EXPECT_NE(caster_->order_id, 184);
}

}  // namespace
