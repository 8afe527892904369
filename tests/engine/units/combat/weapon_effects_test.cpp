#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "engine/ai/MilitaryStrength.h"
#include "engine/base/local_player.h"
#include "engine/game/UnitSounds.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CThingy.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/DatTables.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/fight_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

constexpr int kTestWeapon = 40;

using fight_scene::place;

struct WeaponEffects : ::testing::Test {
    Scene scene;
    void  SetUp() override {
        scene.start();
        map_tile_flags.assign(64 * 64, 0);
        reset_bullets();
        weapons_dat.damage[kTestWeapon]        = 20;
        weapons_dat.damage_type[kTestWeapon]   = 3;
        weapons_dat.damage_factor[kTestWeapon] = 1;
        weapons_dat.target_flags[kTestWeapon]  = kTargetAir | kTargetGround;
        weapons_dat.max_range[kTestWeapon]     = 192;
        weapons_dat.cooldown[kTestWeapon]      = 15;
        weapons_dat.flingy[kTestWeapon]        = 4;
        weapons_dat.behaviour[kTestWeapon]     = 1;
        units_dat.armor[kSoldier]              = 1;
        units_dat.shields_enabled[kSoldier]    = 0;
        units_dat.size[kSoldier]               = 1;
    }
    void TearDown() override {
        set_weapon_mod_hooks(nullptr);
        release_bullet_table();
    }
};

constexpr int32_t kUnchanged = INT32_MIN;

// What the test hooks saw and what they answer.
struct HookLog {
    int     fires        = 0;
    bool    refuse_fire  = false;
    int     cooldown     = 0;  // answered cooldown, 0: unchanged
    int32_t damage       = kUnchanged;
    int32_t armour       = kUnchanged;
    bool    kill_in_hook = false;
    int     hits         = 0;
    int32_t hit_total    = 0;
};
HookLog hook_log;

const WeaponModHooks kTestHooks = {
    [](CUnit*) {
        ++hook_log.fires;
        return hook_log.refuse_fire;
    },
    [](const CUnit*, int c) { return hook_log.cooldown != 0 ? hook_log.cooldown : c; },
    [](CUnit* target, int, CUnit*, int, int32_t d) {
        if (hook_log.kill_in_hook) {
            target->hit_points = 0;
            kill_unit(target);
        }
        return hook_log.damage != kUnchanged ? hook_log.damage : d;
    },
    [](const CUnit*, int32_t a) { return hook_log.armour != kUnchanged ? hook_log.armour : a; },
    [](CUnit*, int, CUnit*, int, int32_t total) {
        ++hook_log.hits;
        hook_log.hit_total = total;
    },
};

TEST_F(WeaponEffects, ModHooksChangeFiringCooldownDamageAndArmourAndLearnEachHit) {
    CUnit* a = place(kSoldier, 300, 300, 0);
    CUnit* t = place(kSoldier, 340, 300, 1);
    ASSERT_NE(t, nullptr);
    struct Case {
        const char* what;
        HookLog     answers;
        int32_t     hp_lost;
        int         cooldown;
    };
    const Case cases[] = {
        {"no answers: the classic damage (20 - 1 armour) and cooldown", {}, 19 * 256, 15},
        {"the damage replaced", {0, false, 0, 5 * 256}, 4 * 256, 15},
        {"the armour changed", {0, false, 0, kUnchanged, 6 * 256}, 14 * 256, 15},
        {"an armour below 0 counts as 0", {0, false, 0, kUnchanged, -9 * 256}, 20 * 256, 15},
        {"the cooldown changed", {0, false, 40}, 19 * 256, 40},
        {"a cooldown past the limit is clamped", {0, false, 900}, 19 * 256, 250},
    };
    set_weapon_mod_hooks(&kTestHooks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hook_log      = c.answers;
        t->hit_points = 100 * 256;
        unit_take_weapon_damage(t, 20 * 256, kTestWeapon, 1, 0, a, 0);
        EXPECT_EQ(100 * 256 - t->hit_points, c.hp_lost);
        EXPECT_EQ(hook_log.hits, 1);
        EXPECT_EQ(hook_log.hit_total, c.hp_lost);
        EXPECT_EQ(unit_weapon_cooldown(a, kTestWeapon), c.cooldown);
    }
    // A refused launch makes no bullet; an allowed one does.
    hook_log             = {};
    hook_log.refuse_fire = true;
    const int before     = bullet_table.active_count;
    unit_fire_weapon(a, kTestWeapon);
    EXPECT_EQ(bullet_table.active_count, before);
    hook_log.refuse_fire = false;
    unit_fire_weapon(a, kTestWeapon);
    EXPECT_EQ(bullet_table.active_count, before + 1);
    EXPECT_EQ(hook_log.fires, 2);
    // A target the hook killed takes nothing more and tells of no hit.
    hook_log              = {};
    hook_log.kill_in_hook = true;
    t->hit_points         = 100 * 256;
    unit_take_weapon_damage(t, 20 * 256, kTestWeapon, 1, 0, a, 0);
    EXPECT_EQ(hook_log.hits, 0);
    EXPECT_EQ(t->hit_points, 0);
    // Without hooks the classic rules hold again.
    set_weapon_mod_hooks(nullptr);
    CUnit* u      = place(kSoldier, 500, 300, 1);
    u->hit_points = 100 * 256;
    unit_take_weapon_damage(u, 20 * 256, kTestWeapon, 1, 0, a, 0);
    EXPECT_EQ(100 * 256 - u->hit_points, 19 * 256);
}

TEST_F(WeaponEffects, StrengthsRateWeaponsByReachRateAndLifeAndFollowTheUnitsHealth) {
    // Soldier: 40 hit points, the test weapon on the ground only. rate = 192 / 15 x 20 = 240; extra =
    // 40 x (20 x 2048 / 15) >> 8 = 426; sqrt(666) x 7.58 = 195.6.
    units_dat.ground_weapon[kSoldier] = kTestWeapon;
    units_dat.air_weapon[kSoldier]    = kNoWeapon;
    units_dat.subunit[kSoldier]       = kNoUnitType;
    units_dat.hit_points[kSoldier]    = 40 * 256;
    units_dat.ground_weapon[kWorker]  = kNoWeapon;
    units_dat.air_weapon[kWorker]     = kNoWeapon;
    units_dat.subunit[kWorker]        = kNoUnitType;
    build_strength_tables();
    EXPECT_EQ(weapon_strength(kSoldier, kTestWeapon), 195u);
    EXPECT_EQ(type_ground_strength(kSoldier), 195u);
    EXPECT_EQ(type_air_strength(kSoldier), 0u) << "a ground weapon alone leaves no air strength";
    EXPECT_EQ(type_air_strength(kWorker), 1u) << "a type without weapons keeps 1 and 1";
    EXPECT_EQ(type_ground_strength(kWorker), 1u);
    EXPECT_EQ(type_ground_strength(35), 0u);
    units_dat.destroy_score[kSoldier] = 77;
    EXPECT_EQ(unit_destroy_score(kSoldier), 77);
    EXPECT_EQ(unit_destroy_score(kClassicUnitTypes + 3), 0)
        << "no type between the classic and the mod types";
    // A weapon table with cooldown 0 rates as cooldown 1 instead of dividing by zero.
    weapons_dat.cooldown[kTestWeapon] = 0;
    EXPECT_GT(weapon_strength(kSoldier, kTestWeapon), 195u);
    weapons_dat.cooldown[kTestWeapon] = 15;

    CUnit* a = place(kSoldier, 300, 300, 0);
    CUnit* t = place(kSoldier, 340, 300, 1);
    EXPECT_EQ(t->ground_strength, 195) << "a completed unit is rated";
    EXPECT_EQ(t->air_strength, 0);
    // Hit to half its life (20 points left of 40: 19 taken by the first hit, 1 more by hand).
    unit_take_weapon_damage(t, 20 * 256, kTestWeapon, 1, 0, a, 0);
    EXPECT_EQ(t->ground_strength, 195 * 21 / 40);
    // A hallucination is worth nothing once hurt.
    t->status |= kUnitHallucination;
    update_unit_strength(t);
    EXPECT_EQ(t->ground_strength, 0);
}

TEST_F(WeaponEffects, TheUnderAttackAlertSoundsOncePerIntervalForTheLocalPlayersUnitsOnly) {
    local_player_slot = 0;
    replay_playing    = false;
    reset_unit_sound_choice();
    CUnit* mine      = place(kSoldier, 300, 300, 0);
    CUnit* near      = place(kSoldier, 600, 300, 0);  // within 352 pixels
    CUnit* far       = place(kSoldier, 800, 300, 0);
    CUnit* theirs    = place(kSoldier, 340, 600, 1);
    CUnit* attacker  = place(kSoldier, 340, 300, 1);
    mine->hit_points = theirs->hit_points = 100 * 256;

    unit_take_weapon_damage(theirs, 256, kTestWeapon, 1, 0, mine, 0);
    EXPECT_EQ(mine->attack_notify_timer, 0) << "another player's unit raises no alert here";
    unit_take_weapon_damage(mine, 256, kWeaponSilentHit, 1, 0, attacker, 1);
    EXPECT_EQ(mine->attack_notify_timer, 0) << "a silent hit raises none";
    unit_take_weapon_damage(mine, 256, kTestWeapon, 1, 0, near, 0);
    EXPECT_EQ(mine->attack_notify_timer, 0) << "nor a hit of its own side";

    unit_take_weapon_damage(mine, 256, kTestWeapon, 1, 0, attacker, 1);
    EXPECT_EQ(mine->attack_notify_timer, kAttackNoticeTicks);
    EXPECT_EQ(near->attack_notify_timer, kAttackNoticeTicks);
    EXPECT_EQ(far->attack_notify_timer, 0);
    // The interval: the global cooldown runs 100 ticks, a unit's own countdown one step per 2 ticks.
    for (int i = 0; i < 100; ++i) {
        sound_timer_tick();
    }
    EXPECT_EQ(mine->attack_notify_timer, 50);
    unit_take_weapon_damage(far, 256, kTestWeapon, 1, 0, attacker, 1);
    EXPECT_EQ(far->attack_notify_timer, kAttackNoticeTicks) << "a unit away from the last alert sounds one";
    for (int i = 0; i < 200; ++i) {
        sound_timer_tick();
    }
    replay_playing = true;
    unit_take_weapon_damage(mine, 256, kTestWeapon, 1, 0, attacker, 1);
    EXPECT_EQ(mine->attack_notify_timer, 0) << "a replay sounds no alert";
    replay_playing = false;
    // A hallucination's harmless shot alerts like a real one.
    unit_hit_without_damage(mine, kTestWeapon, 0, attacker);
    EXPECT_EQ(mine->attack_notify_timer, kAttackNoticeTicks);
}

}  // namespace
