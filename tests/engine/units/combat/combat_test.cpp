/*
 * Runs the engine's combat routines on a small scene and checks the numbers they leave in units
 * and bullets: damage, cooldowns, splash, target choice, detection, sight, and the saving and
 * loading of bullets. The tests steer those routines by writing the global tables weapons_dat,
 * units_dat and flingy_dat, then place units, call the routine directly and read the units' own
 * fields. The fixture starts the scene, empties the bullet table and fills one weapon row before
 * each test, so a test states just what differs from that. Hit points, shields and damage amounts
 * are in 256ths of a point throughout, while weapon rows hold whole points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/base/player_slot.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CThingy.h"
#include "engine/motion/saved_objects.h"
#include "engine/sprites/CSprite.h"
#include "engine/svc/svc_unit_parts.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/combat/CUnitTargeting.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "engine/world/map_state.h"
#include "port/base/port_rules.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

// A weapon of our own for the damage tests: 20 damage, normal type, hits ground and air.
constexpr int kTestWeapon = 40;

// Creates a unit and refreshes its visibility at once, so that the routines under test do not meet
// a unit whose sight state is still unset. It returns a value, and GoogleTest's ASSERT macros need
// a void function, so a failed creation is recorded with EXPECT and null is handed back; a caller
// that goes on to use the pointer must allow for that.
CUnit* make(int type, int x, int y, int player) {
    CUnit* u = create_unit(type, x, y, player);
    EXPECT_NE(u, nullptr);
    if (u != nullptr) {
        refresh_unit_visibility(unit_flingy(u));
    }
    return u;
}

// Fills a weapon row completely enough to be fired at ground and air targets. Splash radii and the
// minimum range are not written, so a test that depends on them sets them itself. Range, lifetime
// and cooldown go back to 192, 60 and 15 on each call, so a test's own values for these must be
// written after it, not before.
void set_weapon(int w, int damage, int type, int behaviour, int explosion) {
    weapons_dat.damage[w]        = static_cast<uint16_t>(damage);
    weapons_dat.damage_type[w]   = static_cast<uint8_t>(type);
    weapons_dat.behaviour[w]     = static_cast<uint8_t>(behaviour);
    weapons_dat.explosion[w]     = static_cast<uint8_t>(explosion);
    weapons_dat.target_flags[w]  = kTargetAir | kTargetGround;
    weapons_dat.flingy[w]        = 4;
    weapons_dat.damage_factor[w] = 1;
    weapons_dat.max_range[w]     = 192;
    weapons_dat.lifetime[w]      = 60;
    weapons_dat.cooldown[w]      = 15;
}

// The order in SetUp matters: the scene is started first, and the tile flags, the bullets, the
// shared vision and the test weapon are then set on top of it. A test that starts the scene again
// midway has to renew what it still needs of these.
struct CombatScene : ::testing::Test {
    Scene scene;
    void  SetUp() override {
        scene.start();
        // Every player sees every tile: the sight rules themselves are not under test here.
        map_tile_flags.assign(64 * 64, 0);
        reset_bullets();
        reset_shared_vision();
        set_weapon(kTestWeapon, 20, 3, 1, 1);
    }
    // GoogleTest runs this even when an ASSERT has ended the test early, so bullets left in flight
    // do not outlast the test that fired them.
    void TearDown() override { release_bullet_table(); }
};

// One hit and what it must cost. The target starts with 100 hit points and, where shields is set,
// 50 shield points; both losses are counted from there. An amount of 20 * 256 is a hit of 20
// points.
struct DamageCase {
    const char* what;
    int         damage_type;
    int         armour;
    int         armour_upgrade;
    bool        shields;
    int         shield_upgrade;
    int         size;
    bool        hallucination;
    int32_t     amount;        // 8.8
    int32_t     hp_lost;       // 8.8
    int32_t     shields_lost;  // 8.8
};

// Each row writes the soldier's type data and player 1's upgrade levels, then lands one hit.
// Armour and its upgrade add up: 20 - 3 - 2 leaves 15. With shields, a hit of 60 loses 1 to the
// shield upgrade, 50 to the shields and 2 to armour, so 7 reach the hit points. Armour cannot
// bring a hit down to nothing: 1 point against 3 armour still costs 128, which is half a point.
TEST_F(CombatScene, WeaponDamageGoesThroughShieldsArmourUpgradesAndTypeMultipliers) {
    const DamageCase cases[] = {
        {"plain hit", 3, 0, 0, false, 0, 1, false, 20 * 256, 20 * 256, 0},
        {"armour", 3, 3, 0, false, 0, 1, false, 20 * 256, 17 * 256, 0},
        {"armour and its upgrade", 3, 3, 2, false, 0, 1, false, 20 * 256, 15 * 256, 0},
        {"1 point against 3 armour still takes half a point", 3, 3, 0, false, 0, 1, false, 256, 128, 0},
        {"type 4 ignores armour", 4, 3, 2, false, 0, 1, false, 20 * 256, 20 * 256, 0},
        {"shields take it first", 3, 1, 0, true, 0, 1, false, 20 * 256, 0, 20 * 256},
        {"shield upgrade then armour past the shields", 3, 2, 0, true, 1, 1, false, 60 * 256, 7 * 256,
         50 * 256},
        {"hallucination takes double", 3, 0, 0, false, 0, 1, true, 10 * 256, 20 * 256, 0},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        weapons_dat.damage_type[kTestWeapon] = static_cast<uint8_t>(c.damage_type);
        units_dat.armor[kSoldier]            = static_cast<uint8_t>(c.armour);
        // Ties the soldier's armour to upgrade 10, whose level is set below for player 1, the
        // target's owner. The attacker belongs to player 0, so its side's upgrades stay out of the
        // sum.
        units_dat.armor_upgrade[kSoldier]    = 10;
        units_dat.shields_enabled[kSoldier]  = c.shields ? 1 : 0;
        units_dat.shields[kSoldier]          = 50;
        units_dat.size[kSoldier]             = static_cast<uint8_t>(c.size);
        set_upgrade_level(1, 10, static_cast<uint8_t>(c.armour_upgrade));
        set_upgrade_level(1, kShieldUpgrade, static_cast<uint8_t>(c.shield_upgrade));
        CUnit* attacker = make(kSoldier, 300, 300, 0);
        CUnit* target   = make(kSoldier, 340, 300, 1);
        ASSERT_NE(target, nullptr);
        // Set by hand after creation, so that the losses are measured from known values whatever
        // the unit was created with.
        target->hit_points = 100 * 256;
        target->shields    = c.shields ? 50 * 256 : 0;
        if (c.hallucination) {
            target->status |= kUnitHallucination;
        }
        unit_take_weapon_damage(target, c.amount, kTestWeapon, 1, 0, attacker, 0);
        EXPECT_EQ(100 * 256 - target->hit_points, c.hp_lost);
        EXPECT_EQ((c.shields ? 50 * 256 : 0) - target->shields, c.shields_lost);
        // A hit that reaches the hit points must record player 0 as the last attacker. The row
        // whose shields take the whole hit puts no demand on this field.
        EXPECT_EQ(target->last_attacking_player, c.hp_lost > 0 ? 0 : target->last_attacking_player);
        remove_unit(attacker);
        remove_unit(target);
    }
}

// The count starts at 254, so the first kill brings it to its ceiling and the second shows that it
// is held there. The damage call itself sets the hit points to exactly 0, not below, and gives the
// die order; no game step is needed in between.
TEST_F(CombatScene, KillsAreCreditedAndTheKillCountStopsAt255) {
    CUnit* attacker      = make(kSoldier, 300, 300, 0);
    CUnit* target        = make(kSoldier, 340, 300, 1);
    attacker->kill_count = 254;
    unit_take_weapon_damage(target, 200 * 256, kTestWeapon, 1, 0, attacker, 0);
    EXPECT_EQ(target->hit_points, 0);
    EXPECT_EQ(target->order_id, kOrderDie);
    EXPECT_EQ(attacker->kill_count, 255);
    CUnit* other = make(kSoldier, 340, 340, 1);
    unit_take_weapon_damage(other, 200 * 256, kTestWeapon, 1, 0, attacker, 0);
    EXPECT_EQ(attacker->kill_count, 255);
    // A dead unit takes nothing more and nobody is credited twice.
    unit_take_weapon_damage(other, 200 * 256, kTestWeapon, 1, 0, attacker, 0);
    EXPECT_EQ(other->hit_points, 0);
}

// The expected values fit these sums: a debuff adds an eighth of the base, cut to a whole number
// (30 / 8 gives 3, so two make 36; 40 / 8 gives 5, so two make 50). Haste halves the cooldown, and
// slow adds a quarter, 30 becoming 37. The result is kept between 5 and 250, so a base of 2 gives
// 5, and 250 with three debuffs stays at 250.
TEST_F(CombatScene, CooldownFollowsDebuffsAndAttackSpeedAndStaysWithinLimits) {
    struct Case {
        int     base;
        int     debuffs;
        uint8_t haste;
        uint8_t slow;
        int     expected;
    };
    const Case cases[] = {
        {30, 2, 0, 0, 36}, {40, 2, 0, 0, 50}, {30, 0, 5, 0, 15},
        {30, 0, 0, 5, 37}, {2, 0, 0, 0, 5},   {250, 3, 0, 0, 250},
    };
    CUnit* u = make(kSoldier, 300, 300, 0);
    for (const Case& c : cases) {
        // One unit serves all rows, so each row writes the base and all three effects, zeros
        // included; otherwise the haste of one row would carry over into the next.
        weapons_dat.cooldown[kTestWeapon] = static_cast<uint8_t>(c.base);
        u->armour_debuff_count            = static_cast<uint8_t>(c.debuffs);
        u->haste_timer                    = c.haste;
        u->slow_timer                     = c.slow;
        EXPECT_EQ(unit_weapon_cooldown(u, kTestWeapon), c.expected) << c.base << " with " << c.debuffs;
    }
}

TEST_F(CombatScene, FiringPutsBothSlotsOnOneCooldownAndWaitsForIt) {
    CUnit* a                  = make(kSoldier, 300, 300, 0);
    CUnit* t                  = make(kSoldier, 360, 300, 1);
    a->order_target_unit      = t;
    a->next_target_waypoint_x = a->sprite->x;
    a->next_target_waypoint_y = a->sprite->y;
    ASSERT_TRUE(unit_try_fire_weapon(a, 1, kTestWeapon, kAnimationGndAttkRpt));
    // The table's cooldown is 15, but a shot may set anything from one less to two more, so a
    // range is checked instead of one value. The air slot must then hold the very same number,
    // which shows that the value is worked out once and shared.
    EXPECT_GE(a->ground_cooldown, 14);
    EXPECT_LE(a->ground_cooldown, 17);
    EXPECT_EQ(a->air_cooldown, a->ground_cooldown);
    // With the mark of this cycle's attack taken off, the refusal below comes from the running
    // cooldown.
    a->movement_flags &= static_cast<uint8_t>(~kUnitAttackedThisCycle);
    // A value far from any cooldown, so that the check below proves the refused shot rewrote the
    // timer: with a cooldown of 15 it becomes 14.
    a->order_process_timer = 200;
    EXPECT_FALSE(unit_try_fire_weapon(a, 1, kTestWeapon, kAnimationGndAttkRpt));
    EXPECT_EQ(a->order_process_timer, a->ground_cooldown - 1)
        << "the order runs again when the weapon is ready";
    EXPECT_FALSE(unit_try_fire_weapon(a, 1, kNoWeapon, kAnimationGndAttkRpt));
}

// 90 divides by 3 twice without a remainder, so the three hits are 90, 30 and 10. The damage
// follows from bounces_left alone here: the same unit is hit three times, with its hit points
// filled up again before each hit.
TEST_F(CombatScene, BouncingBulletHitsThreeUnitsWithFullThirdAndNinthDamage) {
    set_weapon(kTestWeapon, 90, 3, 7, 1);
    CUnit* a             = make(kSoldier, 300, 300, 0);
    CUnit* t             = make(kSoldier, 360, 300, 1);
    a->order_target_unit = t;
    CBullet* b           = create_bullet(kTestWeapon, 300, 300, 0, 64, a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bounces_left, 3);
    // Takes away a miss that creation may have marked on the shot, so that the damage does not
    // depend on it.
    b->hit_flags &= static_cast<uint8_t>(~kBulletMissed);
    const int32_t expected[] = {90 * 256, 30 * 256, 10 * 256};
    for (int i = 0; i < 3; ++i) {
        // Full damage belongs to 2 bounces left, not to the 3 of a fresh bullet, so the count is
        // set by hand to 2, 1 and 0.
        b->bounces_left = static_cast<uint8_t>(2 - i);
        t->hit_points   = 200 * 256;
        bullet_do_damage(b);
        EXPECT_EQ(200 * 256 - t->hit_points, expected[i]) << "bounce " << i;
    }
}

// Distance is measured to the near edge of a unit's box. With the blast at x 400 and boxes
// reaching 8 pixels left, the four enemies have gaps of 0, 20, 45 and 90 pixels. Against radii of
// 10, 30 and 60 they take 40, 20, 10 and nothing. The shooter stands far off at 100, 100, and its
// side's second soldier stands right by the blast to show that it is spared.
TEST_F(CombatScene, SplashRingsGiveFullHalfAndQuarterDamage) {
    set_weapon(kTestWeapon, 40, 3, 3, 2);
    weapons_dat.inner_splash[kTestWeapon]  = 10;
    weapons_dat.middle_splash[kTestWeapon] = 30;
    weapons_dat.outer_splash[kTestWeapon]  = 60;
    CUnit* a                               = make(kSoldier, 100, 100, 0);
    // Soldier boxes reach 8 pixels left of their centres.
    CUnit* inner  = make(kSoldier, 400 + 8, 300, 1);
    CUnit* middle = make(kSoldier, 400 + 8 + 20, 300, 1);
    CUnit* outer  = make(kSoldier, 400 + 8 + 45, 300, 1);
    CUnit* far    = make(kSoldier, 400 + 8 + 90, 300, 1);
    CUnit* own    = make(kSoldier, 400, 310, 0);
    for (CUnit* u : {inner, middle, outer, far, own}) {
        u->hit_points = 100 * 256;
    }
    a->order_target_x = 400;
    a->order_target_y = 300;
    CBullet* b        = create_bullet(kTestWeapon, 400, 300, 0, 0, a);
    ASSERT_NE(b, nullptr);
    // Checked before the blast, because all the gaps above are counted from this point.
    EXPECT_EQ(b->x, 400);
    bullet_do_damage(b);
    EXPECT_EQ(100 * 256 - inner->hit_points, 40 * 256);
    EXPECT_EQ(100 * 256 - middle->hit_points, 20 * 256);
    EXPECT_EQ(100 * 256 - outer->hit_points, 10 * 256);
    EXPECT_EQ(far->hit_points, 100 * 256);
    EXPECT_EQ(own->hit_points, 100 * 256) << "the shooter's own units are spared";
}

// The first half fills the table with 80 bullets: one weapon is then refused while the test weapon
// still gets its 81st. The second half follows a bullet that stays in place and hurts its target
// repeatedly during its lifetime.
TEST_F(CombatScene, BulletTableLimitsAndStayingBulletCountdown) {
    CUnit* a             = make(kSoldier, 300, 300, 0);
    CUnit* t             = make(kSoldier, 400, 300, 1);
    a->order_target_unit = t;
    set_weapon(kWeaponCapacityLimit, 5, 3, 0, 1);
    for (int i = 0; i < 80; ++i) {
        ASSERT_NE(create_bullet(kTestWeapon, 300, 300, 0, 0, a), nullptr);
    }
    EXPECT_EQ(create_bullet(kWeaponCapacityLimit, 300, 300, 0, 0, a), nullptr);
    EXPECT_NE(create_bullet(kTestWeapon, 300, 300, 0, 0, a), nullptr);
    weapons_dat.behaviour[99] = 10;
    weapons_dat.flingy[99]    = 4;
    EXPECT_EQ(create_bullet(99, 300, 300, 0, 0, a), nullptr) << "behaviours from 10 up are refused";
    // 80 bullets and one more. The two refused creations must not have used up a place or raised
    // the count.
    EXPECT_EQ(bullet_table.active_count, 81);

    reset_bullets();
    set_weapon(kTestWeapon, 7, 3, 3, 15);
    // Has to follow set_weapon, which writes a lifetime of 60.
    weapons_dat.lifetime[kTestWeapon] = 21;
    CBullet* b                        = create_bullet(kTestWeapon, 400, 300, 0, 0, a);
    ASSERT_NE(b, nullptr);
    b->order_signal |= 1;
    t->hit_points = 100 * 256;
    std::vector<int> damaged_at;
    // The bullet normally ends the loop by dying; 30 frames is more than its lifetime of 21, so
    // the bound just keeps a bullet that never dies from hanging the test.
    for (int frame = 0; frame < 30 && b->state != kBulletDying; ++frame) {
        const int32_t before = t->hit_points;
        step_bullets();
        if (t->hit_points != before) {
            // Read after the step, so this is the time left once the frame has been counted down.
            // Damage falls where it is a multiple of 7: 14, 7 and 0, but not at the starting 21.
            damaged_at.push_back(b->time_left);
        }
    }
    EXPECT_EQ(damaged_at, (std::vector<int>{14, 7, 0}));
}

// A unit that goes away must vanish from both links of a bullet, target and source. The bullet
// keeps the target's last position as its aim, so it can fly on; the target stands at y 310 and
// the shooter at 300, so the two points cannot be mixed up.
TEST_F(CombatScene, BulletsForgetUnitsThatGoAway) {
    CUnit* a             = make(kSoldier, 300, 300, 0);
    CUnit* t             = make(kSoldier, 400, 310, 1);
    a->order_target_unit = t;
    CBullet* b           = create_bullet(kTestWeapon, 300, 300, 0, 0, a);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->target_unit, t);
    bullets_forget_unit(t);
    bullets_forget_unit(a);
    EXPECT_EQ(b->target_unit, nullptr);
    EXPECT_EQ(b->source_unit, nullptr);
    EXPECT_EQ(b->target_x, 400);
    EXPECT_EQ(b->target_y, 310);
    bullet_do_damage(b);  // nothing is read of the gone units
}

// A scene started again, as a game's start does, leaves no bullet of the game before in flight: it would go
// on naming that game's sprites, freed by the new start, and units of a table set up again in a block of
// another size (the bullets' index once took such a pointer for a slot and asked for gigabytes).
TEST_F(CombatScene, AStartedSceneHasNoBulletOfTheGameBefore) {
    CUnit* a             = make(kSoldier, 300, 300, 0);
    CUnit* t             = make(kSoldier, 400, 310, 1);
    a->order_target_unit = t;
    ASSERT_NE(create_bullet(kTestWeapon, 300, 300, 0, 0, a), nullptr);
    // From here on a and t belong to the game before and must not be used; the new game makes its
    // own units. The test does not reset the bullets itself, since the checks below are about the
    // start having done so.
    scene.start(4000);
    map_tile_flags.assign(64 * 64, 0);
    EXPECT_EQ(bullet_table.active_count, 0);
    EXPECT_EQ(bullet_table.active_list.head, nullptr);
    // The new game's units fire and go as in any game.
    CUnit* b = make(kSoldier, 300, 300, 0);
    CUnit* c = make(kSoldier, 400, 310, 1);
    ASSERT_TRUE(b != nullptr && c != nullptr);
    b->order_target_unit = c;
    ASSERT_NE(create_bullet(kTestWeapon, 300, 300, 0, 0, b), nullptr);
    step_bullets();
    bullets_forget_unit(c);
    EXPECT_EQ(bullet_table.active_count, 1);
}

// Where a new bullet's record is cleared (the program's own rules, an extended game) nothing of an earlier
// shot is left in it, its heading included: the shot must still leave along the direction it is fired in,
// not towards the top of the map, or a slow-turning missile curls away from its target.
TEST_F(CombatScene, AShotFromAClearedRecordLeavesAlongTheDirectionItIsFiredIn) {
    struct Case {
        const char* what;
        bool        own_rules;
        bool        extended;
    };
    const Case cases[] = {{"own rules", true, false}, {"extended", false, true}};
    // What the test changes of the game's globals goes back however it ends.
    struct Kept {
        // The fields take the current values when kept is declared, so it must stand before the
        // first change. The destructor also runs when an ASSERT returns early, which keeps later
        // tests from inheriting these globals.
        bool    rules    = program_rules_apply();
        bool    extended = extended_players_enabled;
        uint8_t turn     = flingy_dat.turn_radius[4];
        uint8_t control  = flingy_dat.movement_control[4];
        ~Kept() {
            set_current_rules(rules, 0, false);
            extended_players_enabled       = extended;
            flingy_dat.turn_radius[4]      = turn;
            flingy_dat.movement_control[4] = control;
        }
    } kept;
    // Row 4 is the flingy that set_weapon gives the test weapon. A small turn radius lets a wrong
    // first heading show, because the shot cannot swing round at once.
    flingy_dat.turn_radius[4]      = 4;
    flingy_dat.movement_control[4] = kMovementNoBraking;
    set_weapon(kTestWeapon, 20, 3, 0, 1);
    CUnit* a             = make(kSoldier, 300, 300, 0);
    CUnit* t             = make(kSoldier, 450, 300, 1);
    a->order_target_unit = t;
    for (const Case& c : cases) {
        set_current_rules(c.own_rules, 0, false);
        extended_players_enabled = c.extended;
        // Empties the table between rows, so that step_bullets moves just the shot of the current
        // row.
        reset_bullets();
        CBullet* b = create_bullet(kTestWeapon, 300, 300, 0, 64, a);
        ASSERT_NE(b, nullptr) << c.what;
        // Heading 64 points along growing x, from the shooter at 300 to the target at 450. Both
        // stand at y 300, so any change of y in the flight is a departure from the line.
        EXPECT_EQ(b->velocity_direction, 64) << c.what;
        b->order_signal |= 1;
        int32_t furthest_off = 0;
        for (int frame = 0; frame < 20 && b->state != kBulletDying; ++frame) {
            step_bullets();
            furthest_off = std::max(furthest_off, std::abs(b->y - 300));
        }
        EXPECT_LE(furthest_off, 2) << c.what << ": the shot flew off its line to the target";
    }
}

// Gives an empty result for a file that cannot be opened. Two such results compare equal, so a
// caller comparing files must also check that there is something in them.
std::vector<uint8_t> read_all(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE*                f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return bytes;
    }
    int c = 0;
    while ((c = std::fgetc(f)) != EOF) {
        bytes.push_back(static_cast<uint8_t>(c));
    }
    std::fclose(f);
    return bytes;
}

// Saves bullets in flight, loads them and saves again; equal bytes mean that nothing saved was
// lost or altered on the way. The five bullets start one pixel apart, so their records differ and
// a change of order would show too. The units stay in the scene, so the loaded links must lead
// back to the same two pointers.
TEST_F(CombatScene, BulletTableInFlightSavesAndLoadsToTheSameBytes) {
    test_support::TempFolder tmp;
    CUnit*                   a = make(kSoldier, 300, 300, 0);
    CUnit*                   t = make(kSoldier, 500, 300, 1);
    a->order_target_unit       = t;
    for (int i = 0; i < 5; ++i) {
        CBullet* b = create_bullet(kTestWeapon, 300 + i, 300, 0, 64, a);
        ASSERT_NE(b, nullptr);
        b->order_signal |= 1;
    }
    step_bullets();
    step_bullets();
    const std::string first = tmp.path() + "first.bin";
    const std::string again = tmp.path() + "again.bin";
    FILE*             f     = std::fopen(first.c_str(), "wb");
    std::string       error;
    ASSERT_TRUE(save_bullets(f, &error)) << error;
    std::fclose(f);
    f = std::fopen(first.c_str(), "rb");
    ASSERT_TRUE(load_bullets(f, 3, &error)) << error;
    std::fclose(f);
    // The load runs over a table that still holds the five bullets, so a count of 5, not 10, shows
    // that it replaces them.
    EXPECT_EQ(bullet_table.active_count, 5);
    EXPECT_EQ(bullet_table.active_list.head->target_unit, t);
    EXPECT_EQ(bullet_table.active_list.head->source_unit, a);
    f = std::fopen(again.c_str(), "wb");
    ASSERT_TRUE(save_bullets(f, &error)) << error;
    std::fclose(f);
    EXPECT_EQ(read_all(first), read_all(again));
    // Guards the comparison above against two empty reads, and asks for more than the two-byte
    // count at the start of the block.
    EXPECT_GT(read_all(first).size(), 2u);

    // Crafted blocks: a count past the table, a damaged block, an index past the table.
    const std::vector<uint8_t> good = read_all(first);
    struct Crafted {
        const char*          what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> too_many = good;
    // The low byte comes first, so these two bytes make the count 0x7FFF, or 32767 bullets.
    too_many[0]                   = 0xFF;
    too_many[1]                   = 0x7F;
    std::vector<uint8_t> damaged(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    const Crafted        crafted[] = {{"count past the table", too_many}, {"short block", damaged}};
    for (const Crafted& c : crafted) {
        const std::string path = tmp.path() + "crafted.bin";
        f                      = std::fopen(path.c_str(), "wb");
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::fclose(f);
        f = std::fopen(path.c_str(), "rb");
        // Cleared so that the message of an earlier row cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(load_bullets(f, 3, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        std::fclose(f);
        // A failed load must leave an empty table, neither the bullets held before nor a part of
        // the new ones. The first row finds the five bullets of the good load still there.
        EXPECT_EQ(bullet_table.active_count, 0) << c.what;
    }
}

// A game's end releases the bullet table and the next game sets it up again; a saved game's bullets are
// read into it without passing the creation that files each bullet under its units. However often the
// tables were set up before, the loaded bullets must still let go of a unit that goes.
TEST_F(CombatScene, LoadedBulletsForgetAUnitAfterTheTableWasReleasedAndSetUpAgain) {
    test_support::TempFolder tmp;
    CUnit*                   a = make(kSoldier, 300, 300, 0);
    CUnit*                   t = make(kSoldier, 500, 300, 1);
    a->order_target_unit       = t;
    ASSERT_NE(create_bullet(kTestWeapon, 300, 300, 0, 64, a), nullptr);
    const std::string path = tmp.path() + "bullets.bin";
    FILE*             f    = std::fopen(path.c_str(), "wb");
    std::string       error;
    // Two parts go into one file, the bullets and then their order; the load below has to read
    // them in the same sequence.
    ASSERT_TRUE(save_bullets(f, &error) && save_bullet_order(f, &error)) << error;
    std::fclose(f);
    // The tables as often set up since the release as before it (the load sets them up once more).
    for (uint32_t setups = 0; setups < 4; ++setups) {
        const uint32_t before = bullet_table.generation;
        release_bullet_table();
        // Runs one time fewer than the generation before the release, as the load does the last
        // setup. With a generation of 3 that is two clears here and one in the load, so the setups
        // since the release again number 3, the case in which leftovers of the old table could be
        // taken for current ones.
        for (uint32_t i = 1; i < before; ++i) {
            clear_bullet_table();
        }
        f = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(load_bullets(f, 3, &error) && load_bullet_order(f, &error)) << error;
        std::fclose(f);
        ASSERT_EQ(bullet_table.active_count, 1);
        CBullet* b = bullet_table.active_list.head;
        ASSERT_EQ(b->target_unit, t) << setups;
        ASSERT_EQ(b->source_unit, a) << setups;
        // This cuts the bullets' links but leaves the unit itself in the scene, so the next round
        // can load a bullet that names it again.
        bullets_forget_unit(t);
        EXPECT_EQ(b->target_unit, nullptr) << setups << ": the loaded bullet still names a unit that went";
        EXPECT_EQ(b->source_unit, a) << setups;
    }
}

// The class of a target outweighs its distance, with lower classes first. The soldier is 140
// pixels away and the worker 30, yet the soldier is proposed; as each one is removed, the choice
// falls to the next class, down to the hall.
TEST_F(CombatScene, AcquisitionPrefersEnemiesThatShootBackThenWorkersThenTheRest) {
    units_dat.target_range[kSoldier] = 6;
    CUnit* a                         = make(kSoldier, 300, 300, 0);
    CUnit* worker                    = make(kWorker, 330, 300, 1);
    CUnit* hall                      = make(kHall, 300, 420, 1);
    CUnit* soldier                   = make(kSoldier, 440, 300, 1);
    EXPECT_EQ(attack_target_class(a, soldier), 0);
    EXPECT_EQ(attack_target_class(a, worker), 2);
    EXPECT_EQ(find_attack_target(a), soldier);
    remove_unit(soldier);
    EXPECT_EQ(find_attack_target(a), worker);
    remove_unit(worker);
    EXPECT_EQ(find_attack_target(a), hall);
    // Allies and the attacker's own units are never proposed.
    remove_unit(hall);
    make(kSoldier, 330, 300, 0);
    EXPECT_EQ(find_attack_target(a), nullptr);
}

TEST_F(CombatScene, AMinimumRangeKeepsCloseEnemiesOutOfTheProposal) {
    units_dat.target_range[kSoldier] = 6;
    // Row 0 is the weapon the soldier is judged by here, not the fixture's test weapon.
    weapons_dat.min_range[0]         = 64;
    CUnit* a                         = make(kSoldier, 300, 300, 0);
    // A gap equal to the minimum still counts as too close. The second enemy stands 27 pixels
    // further right, which takes it past the limit.
    CUnit* close                     = make(kSoldier, 300 + 16 + 63, 300, 1);  // box gap exactly 64
    EXPECT_EQ(find_attack_target(a), nullptr);
    CUnit* beyond = make(kSoldier, 300 + 16 + 90, 340, 1);
    EXPECT_EQ(find_attack_target(a), beyond);
    (void)close;
}

// The visibility mask has one bit per player. The cloaked unit belongs to player 1 and the
// detector to player 2, so bits 1 and 2 are expected; player 3's ordinary soldier is the nearest
// of all and still gains no sight of it.
TEST_F(CombatScene, CloakedUnitIsDetectedOnlyByItsSideAndDetectorOwners) {
    units_dat.flags[kFlyer] |= kTypeDetector;
    units_dat.sight_range[kFlyer] = 7;
    CUnit* cloaked                = make(kSoldier, 300, 300, 1);
    CUnit* detector               = make(kFlyer, 400, 300, 2);
    make(kSoldier, 340, 300, 3);
    cloaked->status |= kUnitCloaked;
    // Marks the mask as not worked out yet, so that the bits checked below come from the update
    // and not from the unit's creation.
    cloaked->visibility = kVisibilityUnevaluated;
    update_unit_detection(cloaked);
    EXPECT_EQ(cloaked->visibility, (1u << 1) | (1u << 2));
    EXPECT_TRUE(unit_detected_by(cloaked, 2));
    EXPECT_FALSE(unit_detected_by(cloaked, 3));
    EXPECT_FALSE(unit_can_attack_unit(make(kSoldier, 330, 330, 3), cloaked, true));

    // A disabled detector detects nothing; a parasite mark on it lends its sight to the marker.
    detector->lock_timer = 10;
    update_unit_detection(cloaked);
    EXPECT_EQ(cloaked->visibility, 1u << 1);
    detector->lock_timer      = 0;
    // Bit 5 names player 5 as a watcher of the detector. With the lock lifted as well, the mask
    // gains both the detector's owner and the watcher.
    detector->watcher_players = 1u << 5;
    update_unit_detection(cloaked);
    EXPECT_EQ(cloaked->visibility, (1u << 1) | (1u << 2) | (1u << 5));
    // Any status effect shows it to everybody.
    cloaked->slow_timer = 4;
    update_unit_detection(cloaked);
    EXPECT_EQ(cloaked->visibility, 0xFFu);
}

// Blindness cuts the sight to 2 whatever the type has. The second argument, when true, asks for
// the sight without regard to blindness, so the same blind unit gives 7 again.
TEST_F(CombatScene, SightRangeFollowsUpgradesBlindnessAndConstruction) {
    CUnit* u = make(kSoldier, 300, 300, 0);
    EXPECT_EQ(unit_sight_range(u, false), 7);
    u->blind = 1;
    EXPECT_EQ(unit_sight_range(u, false), 2);
    EXPECT_EQ(unit_sight_range(u, true), 7);
    // The scout type's sight grows with its upgrade; the scene has no such type, so a soldier stands in.
    CUnit* scout             = make(kSoldier, 500, 500, 0);
    scout->unit_type         = 1;
    units_dat.sight_range[1] = 8;
    EXPECT_EQ(unit_sight_range(scout, false), 8);
    // The level is set for player 0, the scout's owner, and lifts its sight from 8 to 11.
    set_upgrade_level(0, 20, 1);
    EXPECT_EQ(unit_sight_range(scout, false), 11);
}

}  // namespace
