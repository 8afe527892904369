// Reactions to attacks: what a computer player's unit, its neighbours, its town and its captains do when the
// unit is hit or notices an enemy, by the kind of unit hit; construction given up; armies growing large;
// answering the transport an attacker sits in; fleeing to a defended region; the two scans.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ai/AiAttackReactions.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/game/victory.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "tests/support/attack_scene.h"

namespace {

using test_support::kAllyPlayer;
using test_support::kHumanPlayer;
using unit_scene::kFlyer;
using unit_scene::kHall;
using unit_scene::kSoldier;
using unit_scene::kWorker;

using Reactions = test_support::AttackScene;

// takes_on: the unit keeps the enemy as the attacker to answer or already goes for it.
bool takes_on(const CUnit* unit, const CUnit* enemy) {
    return unit->auto_target == enemy || unit->order_target_unit == enemy;
}

enum class Victim { town_worker, town_building, defender, no_link, ally_unit };

// One hit, by the kind of unit hit: whether the region's captain goes to fight, whether a soldier standing
// beside it joins, whether the unit answers the attacker itself, whether the player notes a building hit.
TEST_F(Reactions, AnAttackedBaseCallsItsDefenders) {
    struct Case {
        const char* what;
        Victim      victim;
        bool        fights;    // the victim's captain goes from defend to fight
        bool        flagged;   // player 0's captain is marked attacked
        bool        joins;     // player 0's soldier beside it takes the attacker on
        bool        answers;   // the victim takes the attacker on
        bool        building;  // the building-hit stamp and the town's danger mark
        bool        alone;     // no soldier stands beside it
    } cases[] = {
        {"a worker of a town", Victim::town_worker, true, true, true, false, false, false},
        {"a building of a town", Victim::town_building, true, true, true, false, true, false},
        {"a soldier of the defending captain", Victim::defender, true, true, true, true, false, false},
        {"a unit with no captain: the soldier that joins alerts", Victim::no_link, true, true, true, true,
         false, false},
        {"a unit with no captain, alone", Victim::no_link, false, true, false, true, false, true},
        {"an ally's unit", Victim::ally_unit, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        player_alliances[0][kAllyPlayer] = player_alliances[kAllyPlayer][0] = 1;
        AiTown*    town                                                     = new_town(0, 400, 400);
        CUnit*     attacker = unit_at(kSoldier, 700, 400, kHumanPlayer);
        CUnit*     beside   = soldier_at(480, 470);
        AiCaptain* here     = captain_of_unit(beside);
        if (c.alone) {
            ai_forget_unit(beside);
            remove_unit_silently(beside);
            beside = nullptr;
        }
        AiCaptain* there = captain_at(0, unit_region(attacker));
        ASSERT_NE(here, there);
        set_captain_state(here, kCaptainDefend);

        CUnit* victim = nullptr;
        switch (c.victim) {
            case Victim::town_worker:
                victim = unit_at(kWorker, 400, 400, 0);
                town_add_unit(town, victim);
                ASSERT_EQ(ai_record_kind(victim), kAiLinkWorker);
                break;
            case Victim::town_building:
                victim = unit_at(kHall, 400, 400, 0);
                town_add_unit(town, victim);
                ASSERT_EQ(ai_record_kind(victim), kAiLinkBuilding);
                break;
            case Victim::defender:
                victim = soldier_at(400, 400);
                break;
            case Victim::no_link:
                victim = unit_at(kSoldier, 400, 400, 0);
                break;
            case Victim::ally_unit:
                victim = unit_at(kSoldier, 400, 400, kAllyPlayer);
                break;
        }
        ASSERT_NE(victim, nullptr);
        ASSERT_EQ(captain_of_unit(victim) == here, c.victim != Victim::ally_unit);
        attacker->order_target_unit = victim;  // it is attacking us

        ai_unit_attacked(victim, attacker, true, false);
        EXPECT_EQ(here->state, c.fights ? kCaptainFight : kCaptainDefend);
        EXPECT_EQ((here->flags & kCaptainAttacked) != 0, c.flagged);
        EXPECT_EQ(beside != nullptr && takes_on(beside, attacker), c.joins);
        EXPECT_EQ(takes_on(victim, attacker), c.answers);
        EXPECT_EQ(ai_player(0)->building_hit_stamp, c.building ? 100u : 0u);
        EXPECT_EQ(town->danger_countdown, c.building ? 1 : 0);
        if (c.fights) {
            EXPECT_EQ(there->state, kCaptainWatch) << "the attacker's region is watched";
        }
        if (c.fights && c.victim != Victim::no_link) {
            EXPECT_GT(there->enemy_ground, 0);
            EXPECT_GE(here->need_ground, there->enemy_ground) << "the needs rise to what the attacker has";
        }
        if (c.victim == Victim::ally_unit) {
            EXPECT_NE(captain_of_unit(victim)->flags & kCaptainAttacked, 0) << "the ally's own captain";
        }
    }
}

// Construction given up: a building of the player going up, below a quarter of its life, hit by a unit
// that is not a worker; a worker's hit, or a building with life enough, stands.
TEST_F(Reactions, ABuildingGoingUpIsGivenUpOnlyWhenItWillNotStand) {
    struct Case {
        bool worker_hits;
        int  quarter_life_less;  // life below a quarter of the full life by this many points
        bool cancelled;
    } cases[] = {{false, 1, true}, {true, 1, false}, {false, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "worker " << c.worker_hits << " below by " << c.quarter_life_less);
        start();
        AiTown* town     = new_town(0, 400, 400);
        CUnit*  building = create_unit(kHall, 400, 400, 0);
        ASSERT_NE(building, nullptr);
        town_add_unit(town, building);
        building->status &= ~kUnitCompleted;
        building->hit_points = (unit_max_total_health(building) / 4 - c.quarter_life_less) * 256;
        CUnit* attacker      = unit_at(c.worker_hits ? kWorker : kSoldier, 600, 400, kHumanPlayer);
        ai_unit_attacked(building, attacker, true, false);
        EXPECT_EQ(unit_is_dying(building), c.cancelled);
    }
}

// A hit soldier of an attacking army makes it a large army; a unit that only noticed the enemy while it
// casts keeps casting, one hit while casting answers; an attacker inside a transport is answered by
// going for the transport.
TEST_F(Reactions, ArmiesGrowAndAttackersAreAnsweredWhereTheyAre) {
    CUnit*     enemy   = unit_at(kSoldier, 700, 400, kHumanPlayer);
    CUnit*     soldier = soldier_at(400, 400);
    AiCaptain* army    = soldier_of(soldier)->captain;
    set_captain_state(army, kCaptainAttack);
    ai_unit_attacked(soldier, enemy, true, false);
    EXPECT_EQ(army->state, kCaptainAttackLarge);

    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        CUnit* caster    = unit_at(kSoldier, 300, 300, 0);
        caster->order_id = 113;
        ai_unit_attacked(caster, enemy, damaged, true);
        EXPECT_EQ(takes_on(caster, enemy), damaged);
    }

    enemy->order_target_unit     = soldier;
    CUnit* transport             = unit_at(kSoldier, 800, 800, kHumanPlayer);
    transport->order_target_unit = soldier;
    CUnit* inside                = unit_at(kSoldier, 840, 800, kHumanPlayer);
    inside->status |= kUnitInBuilding;
    inside->connected_unit = transport;
    CUnit* defender        = unit_at(kSoldier, 760, 760, 0);
    ai_unit_attacked(defender, inside, true, false);
    EXPECT_TRUE(takes_on(defender, transport));
    EXPECT_FALSE(takes_on(defender, inside));
}

// A damaged computer flyer of a player that does not follow its scripts closely, hit by something that
// cannot move, goes to the nearest region its player defends and holds with a base unit once it is down
// to three quarters of its life, and joins that region's captain.
TEST_F(Reactions, AWoundedUnitFleesToTheNearestDefendedBase) {
    units_dat.space_provided[kFlyer]  = 0;  // not a transport: those flee when hit empty
    units_dat.shields_enabled[kFlyer] = 0;  // its life is its hit points
    CUnit* hall                       = unit_at(kHall, 1500, 1500, 0);
    set_captain_state(captain_of_unit(hall), kCaptainDefend);
    CUnit* tower = unit_at(kHall, 300, 500, kHumanPlayer);
    for (const bool wounded : {false, true}) {
        SCOPED_TRACE(wounded);
        CUnit*        flyer = soldier_at(300, 300, 0, kFlyer);
        const int32_t full  = unit_max_total_health(flyer);
        flyer->hit_points   = (wounded ? full * 3 / 4 : full - 1) * 256;
        ai_unit_attacked(flyer, tower, true, false);
        EXPECT_EQ(soldier_of(flyer)->captain == captain_of_unit(hall), wounded);
        if (wounded) {
            int32_t x = 0;
            int32_t y = 0;
            region_center_xy(captain_of_unit(hall)->region, &x, &y);
            EXPECT_EQ(flyer->order_target_x, x);
            EXPECT_EQ(flyer->order_target_y, y);
        }
    }
}

// The scans: a locked unit is offered, at most once per 15 frames, to the computer units within 640 that
// can hit it, which react to it as to an enemy they noticed (their region's captain is marked); a unit with
// more than three armour-loss marks is offered too.
TEST_F(Reactions, ScansOfferMarkedUnitsToTheComputerUnitsAround) {
    CUnit*     locked   = unit_at(kSoldier, 600, 600, kHumanPlayer);
    CUnit*     near     = soldier_at(640, 620);
    CUnit*     far      = soldier_at(1500, 1500);
    AiCaptain* near_c   = soldier_of(near)->captain;
    AiCaptain* far_c    = soldier_of(far)->captain;
    auto       noticed  = [](const AiCaptain* c) { return (c->flags & kCaptainAttacked) != 0; };
    locked->lock_timer  = 20;
    locked->order_timer = 3;
    notice_disabled_unit(locked);
    EXPECT_FALSE(noticed(near_c)) << "the countdown runs";
    locked->order_timer = 0;
    notice_disabled_unit(locked);
    EXPECT_TRUE(noticed(near_c));
    EXPECT_FALSE(noticed(far_c)) << "beyond 640";
    EXPECT_EQ(locked->order_timer, 15);
    near_c->flags       = 0;
    locked->lock_timer  = 0;
    locked->order_timer = 0;
    notice_disabled_unit(locked);
    EXPECT_FALSE(noticed(near_c)) << "no longer disabled";

    CUnit* marked               = unit_at(kSoldier, 1400, 1450, kHumanPlayer);
    marked->armour_debuff_count = 3;
    notice_marked_unit(marked);
    EXPECT_FALSE(noticed(far_c)) << "three marks are not enough";
    marked->armour_debuff_count = 4;
    notice_marked_unit(marked);
    EXPECT_TRUE(noticed(far_c));
}

}  // namespace
