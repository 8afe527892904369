/*
 * Hits scene units with one weapon of known values and checks the life lost, cooldowns, strength
 * ratings, alerts and damage events that follow. The fixture writes the weapon's row and the
 * soldier's armour into the global data tables, so most expected numbers come from 20 points of
 * damage less 1 of armour. Life and damage are held in 1/256 of a point, which is why the amounts
 * are multiplied by 256. The mod rules test also installs a hook and an event listener, and both
 * report through one global log. Hooks, statuses and tables outlive a test, so the fixture sets
 * them up before units are placed and undoes the mod state afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "engine/ai/MilitaryStrength.h"
#include "engine/base/local_player.h"
#include "engine/base/screen.h"
#include "engine/game/UnitSounds.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CThingy.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/combat/combat_events.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/events/unit_events.h"
#include "engine/units/mods/UnitStatuses.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "port/base/port_rules.h"
#include "port/data/port_statuses.h"
#include "tests/support/event_watch.h"
#include "tests/support/fight_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// Row of the weapon tables that SetUp() fills. A test that changes a column of it, as the cooldown
// 0 step does, has to write the value back before later steps rely on it.
constexpr int kTestWeapon = 40;

using fight_scene::place;

// Gives each test a started scene, an empty bullet table and a soldier whose losses can be worked
// out by hand.
struct WeaponEffects : ::testing::Test {
    Scene scene;
    void  SetUp() override {
        scene.start();
        // One entry per tile of a 64 x 64 map, all bits clear, so no tile carries a not-visible
        // bit for any player.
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
        // With shields off the whole hit falls on hit points, and the armour of 1 turns a 20 point
        // hit into a loss of 19 * 256.
        units_dat.armor[kSoldier]              = 1;
        units_dat.shields_enabled[kSoldier]    = 0;
        units_dat.size[kSoldier]               = 1;
    }
    // Runs even when an ASSERT has left the test early, so the global hooks and the mod switch
    // never leak into the next test.
    void TearDown() override {
        weapon_mod_hooks = kept_hooks;
        reset_statuses();
        mod_rules_on = 0;
        release_bullet_table();
    }
    // Copied while the fixture is constructed, before SetUp() and the test body, so it holds the
    // hooks as they were before the test put its own in.
    const WeaponModHooks kept_hooks = weapon_mod_hooks;
};

// Marks "no answer" with a value no case uses as damage, so that 0 would still count as an answer
// of its own.
constexpr int32_t kUnchanged = INT32_MIN;

// What the test's rules saw and what they answer.
struct HookLog {
    // The hook's answer in 1/256 points. While it is kUnchanged the hook hands back the damage it
    // was given.
    int32_t damage       = kUnchanged;
    bool    kill_in_hook = false;
    int     hits         = 0;
    // Amount of the latest hit, not a sum: the listener assigns it. With one hit per case the two
    // are the same.
    int32_t hit_total    = 0;
};
// Global because the hook and the listener are lambdas without captures and have no other way to
// reach the test's state. Each case resets it before its hit.
HookLog hook_log;

const WeaponModHooks kTestHooks = {
    [](CUnit* target, int, CUnit*, int, int32_t d) {
        // The unit dies while its own hit is still being worked out. The caller then gets a damage
        // value for a dead target and has to stop there, which the kill step of the first test
        // checks.
        if (hook_log.kill_in_hook) {
            target->hit_points = 0;
            kill_unit(target);
        }
        return hook_log.damage != kUnchanged ? hook_log.damage : d;
    },
};

// A status of the mod's statuses with an armour and a cooldown modifier, as a game's set-up declares it.
PortStatus modifier_status(const char* key, int32_t armour, int32_t cooldown) {
    // The key doubles as the name, and the duration of 1000 keeps the status from being a matter
    // of time within a case. A modifier of 0 leaves its value alone.
    PortStatus s;
    s.key             = key;
    s.name            = key;
    s.duration        = 1000;
    s.armor           = armour;
    s.attack_cooldown = cooldown;
    return s;
}

// The mod layer's place on the damages' list, held by the test's listener while it lives.
struct ModHitListener {
    // Members are initialised in the order they are declared, so the old context is read before
    // listen() puts the new listener in the place. Swapping the two fields would break that.
    ModHitListener()
        : kept(unit_damaged.context_at(UnitDamagedPlace::mod_statuses)),
          listener(unit_damaged.listen(UnitDamagedPlace::mod_statuses, [](const UnitDamaged& hit, void*) {
              // Counts weapon hits and spared hits only, so other kinds of lost life do not
              // disturb the count of one per case.
              if (hit.kind == UnitDamaged::Kind::weapon_hit || hit.kind == UnitDamaged::Kind::spared_hit) {
                  ++hook_log.hits;
                  hook_log.hit_total = hit.amount;
              }
          })) {}
    // Puts back the former listener together with its context, since the place holds both as a
    // pair.
    ~ModHitListener() { unit_damaged.listen(UnitDamagedPlace::mod_statuses, listener, kept); }
    void*                                              kept;
    EventList<UnitDamaged, UnitDamagedPlace>::Listener listener;
};

TEST_F(WeaponEffects, ModRulesChangeFiringCooldownDamageAndArmourAndLearnEachHit) {
    // The switch and the declarations come before statuses_game_setup(), which makes the live
    // tables that the lookups by name below depend on.
    mod_rules_on                   = 1;
    status_declarations().statuses = {
        modifier_status("plated", 5, 0),
        modifier_status("exposed", -10, 0),
        modifier_status("slowed", 0, 200),
        modifier_status("frozen", 0, 6000),
    };
    // An order no scene unit carries out by itself, with an effect list of one block.
    constexpr int kListOrder     = 119;
    status_declarations().orders = {PortOrderBlocks{kListOrder, 0, {PortEffectBlock{}}}};
    statuses_game_setup();
    ASSERT_TRUE(status_tables().live);
    CUnit* a = place(kSoldier, 300, 300, 0);
    CUnit* t = place(kSoldier, 340, 300, 1);
    ASSERT_NE(t, nullptr);
    struct Case {
        const char* what;
        int32_t     damage;  // the game's answer, kUnchanged: none
        const char* status;  // on both units, null: none
        int32_t     hp_lost;
        int         cooldown;
    };
    // Armour is added to the soldier's 1 and cooldown is a percentage on top of 15. Plated: 20 -
    // (1 + 5) = 14. Exposed: 1 - 10 = -9, taken as 0, so all 20 points count. Slowed: 15 * 300 /
    // 100 = 45. Frozen: 15 * 6100 / 100 = 915, held at 250. A replaced damage of 5 still loses 1
    // to armour, which shows the hook is asked before armour is taken off.
    const Case cases[] = {
        {"no answers: the classic damage (20 - 1 armour) and cooldown", kUnchanged, nullptr, 19 * 256, 15},
        {"the damage replaced", 5 * 256, nullptr, 4 * 256, 15},
        {"the armour changed", kUnchanged, "plated", 14 * 256, 15},
        {"an armour below 0 counts as 0", kUnchanged, "exposed", 20 * 256, 15},
        {"the cooldown changed", kUnchanged, "slowed", 19 * 256, 45},
        {"a cooldown past the limit is clamped", kUnchanged, "frozen", 19 * 256, 250},
    };
    weapon_mod_hooks = kTestHooks;
    const ModHitListener hits;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hook_log        = {};
        hook_log.damage = c.damage;
        // Both units carry the status because armour is read from the target and cooldown from the
        // attacker. Removing with -1 first clears what the previous case left, so modifiers do not
        // add up.
        for (CUnit* u : {a, t}) {
            remove_statuses(u, -1);
            if (c.status != nullptr) {
                ASSERT_TRUE(apply_status_by_name(u, c.status, 0));
            }
        }
        // Refilled for each case, so no hit is fatal and the loss can be read as a plain
        // difference.
        t->hit_points = 100 * 256;
        unit_take_weapon_damage(t, 20 * 256, kTestWeapon, 1, 0, a, 0);
        EXPECT_EQ(100 * 256 - t->hit_points, c.hp_lost);
        EXPECT_EQ(hook_log.hits, 1);
        EXPECT_EQ(hook_log.hit_total, c.hp_lost);
        EXPECT_EQ(unit_weapon_cooldown(a, kTestWeapon), c.cooldown);
    }
    remove_statuses(a, -1);
    remove_statuses(t, -1);
    // A shot the order's effect list takes launches nothing and is told with who took it, and the game's
    // listener starts the list's run; the fire block's own shot of that order, and a shot of an order
    // without a list, are launched.
    struct Shot {
        const char* what;
        int         order;
        ShotFrom    from;
        ShotTaker   taker;  // ShotTaker::none: launched
    };
    // Kept so the attacker's order can be put back after the loop has overwritten it.
    const int  plain_order = a->order_id;
    const Shot shots[]     = {
            {"an order without an effect list", plain_order, ShotFrom::order, ShotTaker::none},
            {"an order with an effect list", kListOrder, ShotFrom::order, ShotTaker::effect_list},
            {"a fire block's own shot of the order", kListOrder, ShotFrom::effect_block, ShotTaker::none},
    };
    for (const Shot& c : shots) {
        SCOPED_TRACE(c.what);
        // Written straight into the field: only the number matters to the shot, and issuing the
        // order would bring in its other effects.
        a->order_id = static_cast<uint16_t>(c.order);
        EXPECT_EQ(shot_taker(a, c.from), c.taker);
        // Made anew for each shot, so the list of heard events starts empty.
        test_support::EventWatch<ShotTakenByOrder, ShotTakenByOrderPlace> told(shot_taken_by_order);
        ASSERT_TRUE(told.filled(ShotTakenByOrderPlace::mod_orders)) << "the game listens for taken shots";
        // Bullets and effect runs add up over the loop, so each case compares with the counts just
        // before its own shot.
        const int     bullets = bullet_table.active_count;
        const int32_t runs    = effect_run_count;
        unit_fire_weapon(a, kTestWeapon, c.from);
        const bool taken = c.taker != ShotTaker::none;
        EXPECT_EQ(bullet_table.active_count, bullets + (taken ? 0 : 1));
        EXPECT_EQ(effect_run_count, runs + (taken ? 1 : 0));
        // Has to be fatal, because the lines below read the first heard event.
        ASSERT_EQ(told.heard.size(), taken ? 1u : 0u);
        if (taken) {
            EXPECT_EQ(told.heard[0].event.unit, a);
            EXPECT_EQ(told.heard[0].event.by, c.taker);
        }
    }
    a->order_id = static_cast<uint16_t>(plain_order);
    // A target the game's rule killed takes nothing more and tells of no hit.
    hook_log              = {};
    hook_log.kill_in_hook = true;
    t->hit_points         = 100 * 256;
    unit_take_weapon_damage(t, 20 * 256, kTestWeapon, 1, 0, a, 0);
    EXPECT_EQ(hook_log.hits, 0);
    EXPECT_EQ(t->hit_points, 0);
    // Without the program's own rules and the statuses the classic rules hold again.
    mod_rules_on = 0;
    reset_statuses();
    // The test's hook is still installed and would answer 5 * 256, and kill_in_hook is still set
    // too. A loss of exactly 19 * 256 therefore proves that the hook is not asked while the mod
    // rules are off. A new unit is needed because the earlier target is dead.
    hook_log.damage = 5 * 256;
    CUnit* u        = place(kSoldier, 500, 300, 1);
    u->hit_points   = 100 * 256;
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
    // Has to follow the writes above, as the type strengths are worked out from those columns. The
    // divisions are whole: 192 / 15 gives 12, times 20 is 240, and the final 195.6 is cut to 195.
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
    // Expected to change without another build_strength_tables(), so weapon_strength() reads the
    // weapon's row at the time of the call.
    EXPECT_GT(weapon_strength(kSoldier, kTestWeapon), 195u);
    weapons_dat.cooldown[kTestWeapon] = 15;

    CUnit* a = place(kSoldier, 300, 300, 0);
    CUnit* t = place(kSoldier, 340, 300, 1);
    EXPECT_EQ(t->ground_strength, 195) << "a completed unit is rated";
    EXPECT_EQ(t->air_strength, 0);
    // Hit to half its life (20 points left of 40: 19 taken by the first hit, 1 more by hand).
    unit_take_weapon_damage(t, 20 * 256, kTestWeapon, 1, 0, a, 0);
    // The hit takes 20 - 1 = 19 points and leaves 21 of 40, so the rating is 195 * 21 / 40 = 102
    // in whole numbers. The damage call refreshes it by itself.
    EXPECT_EQ(t->ground_strength, 195 * 21 / 40);
    // A hallucination is worth nothing once hurt.
    t->status |= kUnitHallucination;
    // Setting the status bit by hand does not refresh the rating, so it is asked for here.
    update_unit_strength(t);
    EXPECT_EQ(t->ground_strength, 0);
}

TEST_F(WeaponEffects, TheUnderAttackAlertSoundsOncePerIntervalForTheLocalPlayersUnitsOnly) {
    local_player_slot = 0;
    replay_playing    = false;
    // Clears the sound state an earlier test may have left, as a running alert cooldown would
    // swallow the first alert expected here.
    reset_unit_sound_choice();
    CUnit* mine      = place(kSoldier, 300, 300, 0);
    CUnit* near      = place(kSoldier, 600, 300, 0);  // within 352 pixels
    CUnit* far       = place(kSoldier, 800, 300, 0);
    CUnit* theirs    = place(kSoldier, 340, 600, 1);
    CUnit* attacker  = place(kSoldier, 340, 300, 1);
    // Enough life for every small hit below, so no death gets in the way of the alerts.
    mine->hit_points = theirs->hit_points = 100 * 256;

    unit_take_weapon_damage(theirs, 256, kTestWeapon, 1, 0, mine, 0);
    EXPECT_EQ(mine->attack_notify_timer, 0) << "another player's unit raises no alert here";
    unit_take_weapon_damage(mine, 256, kWeaponSilentHit, 1, 0, attacker, 1);
    EXPECT_EQ(mine->attack_notify_timer, 0) << "a silent hit raises none";
    unit_take_weapon_damage(mine, 256, kTestWeapon, 1, 0, near, 0);
    EXPECT_EQ(mine->attack_notify_timer, 0) << "nor a hit of its own side";

    EXPECT_EQ(mine->last_event_timer, 0) << "none of those hits blinks on the minimap";
    EXPECT_EQ(theirs->last_event_timer, 0);

    unit_take_weapon_damage(mine, 256, kTestWeapon, 1, 0, attacker, 1);
    EXPECT_EQ(mine->attack_notify_timer, kAttackNoticeTicks);
    EXPECT_EQ(near->attack_notify_timer, kAttackNoticeTicks);
    // This unit stands 500 pixels from the one that was hit, while the near one is 300 away.
    EXPECT_EQ(far->attack_notify_timer, 0);
    // The hit unit alone blinks on the minimap, in the colour the minimap gives enemies.
    EXPECT_EQ(mine->last_event_timer, 20);
    EXPECT_EQ(mine->last_event_colour, palette_table[20]);
    EXPECT_EQ(near->last_event_timer, 0);
    // Lowered by hand so that a fresh start at 20 can be told from a blink still running.
    mine->last_event_timer = 3;
    unit_take_weapon_damage(mine, 256, kTestWeapon, 1, 0, attacker, 1);
    EXPECT_EQ(mine->last_event_timer, 20) << "a hit within the alert's cooldown blinks again";
    // The interval: the global cooldown runs 100 ticks, a unit's own countdown one step per 2 ticks.
    for (int i = 0; i < 100; ++i) {
        sound_timer_tick();
    }
    EXPECT_EQ(mine->attack_notify_timer, 50);
    unit_take_weapon_damage(far, 256, kTestWeapon, 1, 0, attacker, 1);
    EXPECT_EQ(far->attack_notify_timer, kAttackNoticeTicks) << "a unit away from the last alert sounds one";
    // Long enough for the remaining 50 steps and for the cooldown of the far unit's alert. After
    // that, only the replay can be the reason for silence.
    for (int i = 0; i < 200; ++i) {
        sound_timer_tick();
    }
    mine->last_event_timer = 0;
    replay_playing         = true;
    unit_take_weapon_damage(mine, 256, kTestWeapon, 1, 0, attacker, 1);
    EXPECT_EQ(mine->attack_notify_timer, 0) << "a replay sounds no alert";
    EXPECT_EQ(mine->last_event_timer, 0) << "nor blinks";
    replay_playing = false;
    // A hallucination's harmless shot alerts like a real one.
    unit_hit_without_damage(mine, kTestWeapon, 0, attacker);
    EXPECT_EQ(mine->attack_notify_timer, kAttackNoticeTicks);
}

TEST_F(WeaponEffects, EachWayOfLosingLifeRaisesOneUnitDamagedThatEveryPlaceHearsInOrder) {
    local_player_slot = 0;
    replay_playing    = false;
    CUnit* ally       = place(kSoldier, 320, 300, 0);
    CUnit* enemy      = place(kSoldier, 340, 300, 1);
    ASSERT_NE(enemy, nullptr);
    using Kind = UnitDamaged::Kind;
    // Selects which of the three calls hurts the target: a weapon's hit, a direct loss of life, or
    // a hit that does no damage.
    enum class How { weapon, life, harmless };
    struct Case {
        const char* what;
        How         how;
        int         weapon;
        CUnit*      attacker;
        int32_t     life;  // the target's life before (8.8)
        bool        notify;
        // What is raised: none, or one event like this.
        bool    raised;
        Kind    kind;
        bool    noticed;
        bool    killed;
        // Damage after armour, even where the target has less life left. The fatal row has 19 *
        // 256 here and 10 * 256 in taken, since only 10 points were there to lose.
        int32_t amount;
        int32_t taken;
    };
    // Direct losses ignore armour, so 5 points stay 5. An event is noticed only when an enemy's
    // hit leaves the local player's unit alive and is neither silent nor quiet.
    const Case cases[] = {
        {"an enemy's weapon hit", How::weapon, kTestWeapon, enemy, 100 * 256, true, true, Kind::weapon_hit,
         true, false, 19 * 256, 19 * 256},
        {"a silent hit (of independent damage: its least) alerts nobody", How::weapon, kWeaponSilentHit,
         enemy, 100 * 256, true, true, Kind::weapon_hit, false, false, 128, 128},
        {"a hit of its own side alerts nobody", How::weapon, kTestWeapon, ally, 100 * 256, true, true,
         Kind::weapon_hit, false, false, 19 * 256, 19 * 256},
        {"a fatal hit is heard, dead", How::weapon, kTestWeapon, enemy, 10 * 256, true, true,
         Kind::weapon_hit, false, true, 19 * 256, 10 * 256},
        {"life lost to an enemy", How::life, -1, enemy, 100 * 256, true, true, Kind::hit_points_lost, true,
         false, 5 * 256, 5 * 256},
        {"life lost quietly", How::life, -1, enemy, 100 * 256, false, true, Kind::hit_points_lost, false,
         false, 5 * 256, 5 * 256},
        {"life lost without an attacker", How::life, -1, nullptr, 100 * 256, true, true,
         Kind::hit_points_lost, false, false, 5 * 256, 5 * 256},
        {"life lost to death is the death's, not a damage", How::life, -1, enemy, 3 * 256, true, false,
         Kind::hit_points_lost, false, true, 0, 0},
        {"an enemy hallucination's hit", How::harmless, kTestWeapon, enemy, 100 * 256, true, true,
         Kind::harmless_hit, true, false, 0, 0},
        {"an own hallucination's hit", How::harmless, kTestWeapon, ally, 100 * 256, true, true,
         Kind::harmless_hit, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The alert of an earlier hit has counted down: this one may sound it again.
        for (int i = 0; i < 2 * kAttackNoticeTicks; ++i) {
            sound_timer_tick();
        }
        CUnit* target      = place(kSoldier, 300, 340, 0);
        target->hit_points = c.life;
        // Created after the target is placed and gone at the end of the case, so it hears this
        // case's blow alone.
        test_support::DamageWatch watch(unit_damaged);
        switch (c.how) {
            case How::weapon:
                unit_take_weapon_damage(target, 20 * 256, c.weapon, 1, 0, c.attacker, c.attacker->owner);
                break;
            case How::life:
                // The one call that may come without an attacker, for which -1 stands in as the
                // player.
                unit_lose_hit_points(target, 5 * 256, c.attacker,
                                     c.attacker != nullptr ? c.attacker->owner : -1, c.notify);
                break;
            case How::harmless:
                unit_hit_without_damage(target, c.weapon, 0, c.attacker);
                break;
        }
        // With no event there is nothing to compare, so the row's remaining columns go unused.
        if (!c.raised) {
            EXPECT_TRUE(watch.heard.empty());
            continue;
        }
        ASSERT_EQ(watch.heard.size(), test_support::DamageWatch::kPlaces) << "one raise, every place once";
        for (std::size_t i = 0; i < watch.heard.size(); ++i) {
            const test_support::DamageWatch::Heard& h = watch.heard[i];
            // The position in the heard list is turned into a place, which relies on the places
            // being numbered from 0 in the order they hear.
            EXPECT_EQ(h.place, static_cast<UnitDamagedPlace>(i)) << "the places hear in their order";
            EXPECT_EQ(h.event.unit, target);
            EXPECT_EQ(h.event.attacker, c.attacker);
            EXPECT_EQ(h.event.kind, c.kind);
            EXPECT_EQ(h.event.noticed, c.noticed);
            EXPECT_EQ(h.event.killed, c.killed);
            EXPECT_EQ(h.event.amount, c.amount);
            EXPECT_EQ(h.seen, c.taken);
            EXPECT_EQ(h.event.weapon, c.how == How::life ? -1 : c.weapon);
        }
        // The record is still read after a fatal hit, where hit points must be exactly 0 and not
        // below.
        EXPECT_EQ(target->hit_points == 0, c.killed);
        if (c.noticed) {
            EXPECT_EQ(target->attack_notify_timer, kAttackNoticeTicks) << "the sounds heard the alert";
        }
    }
}

}  // namespace
