// The captain sweep and the steps of the captain states: the rotation over players and regions (all of a
// map's regions, past the classic 2,500 too), the state machine over a table of situations, helping a lost
// region, the attacking and staging armies, and the staging of a counted attack.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/svc/svc_modes.h"
#include "tests/support/ai_seats.h"
#include "tests/support/captain_scene.h"
#include "tests/support/path_test_map.h"
#include "tests/support/unit_scene.h"

namespace {

// --- the sweep, without units ---

class CaptainSweepOnly : public ::testing::Test {
protected:
    void SetUp() override {
        extended_players_enabled = false;
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}, {3, kSlotComputerGame}});
        reset_ai_players();
    }
    void TearDown() override {
        free_captains();
        reset_ai_players();
    }
    // Every computer player's captains in every region want ground strength, so that a step shows as a
    // decay of 300 (the players do not follow their scripts closely).
    static void want_everywhere(uint16_t need) {
        for (int p : {0, 3}) {
            for (int r = 1; r < captain_count(); ++r) {
                captain_at(p, r)->need_ground = need;
            }
        }
    }
    static int frames_for_slots(int64_t slots) {
        const int64_t per_frame = ai_players_in_play() * 333 / 8;
        return static_cast<int>((slots + per_frame - 1) / per_frame);
    }
    test_support::SeatTables slots_;
};

// A map with more than 2,500 regions: one cycle steps every region's captain of every computer player once,
// the last region's too; none is stepped twice, and human players' captains are left alone.
TEST_F(CaptainSweepOnly, OneCycleStepsEveryRegionOfAMapPastTheClassicCount) {
    test_support::PathTestMap map(256, 256);
    test_support::add_pocket_terrain(map);
    test_support::BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    ASSERT_GT(region_count(), kClassicCaptainCount);
    init_captains(0);
    init_captains(1);
    ASSERT_EQ(captain_sweep_length(), region_count());
    want_everywhere(700);
    captain_at(1, region_count() - 1)->need_ground = 700;

    // Slot 0 of player 0 first, then count - 1 slots for each of the 8 players.
    const int64_t cycle  = 1 + int64_t{8} * (captain_sweep_length() - 1);
    const int     frames = frames_for_slots(cycle) - 1;  // the last frame would begin the next cycle
    for (int f = 0; f < frames; ++f) {
        step_captains();
    }
    EXPECT_EQ(captain_sweep.player, 7);
    for (int p : {0, 3}) {
        for (int r = 1; r < captain_count(); ++r) {
            ASSERT_EQ(captain_at(p, r)->need_ground, 400) << "player " << p << " region " << r;
        }
    }
    EXPECT_EQ(captain_at(1, region_count() - 1)->need_ground, 700) << "a human player's captain";
}

// On a classic map the sweep keeps its classic rhythm: 2,499 slot steps per player whatever the region
// count (here a few regions), 333 steps a frame for 8 players and 2,705 for the 65 of extended games.
TEST_F(CaptainSweepOnly, SlotsPastTheRegionCountUseUpStepsOnAClassicMap) {
    test_support::PathTestMap map(64, 64);
    map.set_tiles(30, 0, 31, 64, false);
    test_support::BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    init_captains(0);
    init_captains(1);
    ASSERT_LT(region_count(), 300);
    EXPECT_EQ(captain_sweep_length(), kClassicCaptainCount);
    step_captains();
    EXPECT_EQ(captain_sweep.player, 0);
    EXPECT_EQ(captain_sweep.region, 333);
    for (int f = 1; f < 8; ++f) {
        step_captains();  // 2,664 steps: 2,500 for player 0 (slot 0 too), 164 of player 1
    }
    EXPECT_EQ(captain_sweep.player, 1);
    EXPECT_EQ(captain_sweep.region, 165);

    free_captains();
    extended_players_enabled = true;
    init_captains(0);
    step_captains();
    EXPECT_EQ(captain_sweep.player, 1);
    EXPECT_EQ(captain_sweep.region, 65 * 333 / 8 - 2500 + 1);
    free_captains();
    extended_players_enabled = false;
}

// --- the states, in a game with units ---

using CaptainSteps = test_support::CaptainScene;

// One step of a captain in each situation: what it becomes and what its needs are afterwards.
TEST_F(CaptainSteps, OneStepOverATableOfSituations) {
    struct Case {
        const char* name;
        int         state;
        bool        script;
        bool        enemy;   // an enemy soldier stands in the region
        bool        worker;  // a worker of the player stands in the region
        uint8_t     hold;
        uint8_t     flags;
        uint16_t    need_ground;
        int         state_after;
        uint16_t    need_ground_after;
        uint16_t    need_air_after;
    } cases[] = {
        {"idle decays fast", kCaptainIdle, false, false, false, 0, 0, 700, kCaptainIdle, 400, 0},
        {"idle decays to 0", kCaptainIdle, false, false, false, 0, 0, 300, kCaptainIdle, 0, 0},
        {"idle keeps its need", kCaptainIdle, false, false, false, 0, kCaptainKeepNeed, 700, kCaptainIdle,
         700, 0},
        {"scripted decay above 1000", kCaptainIdle, true, false, false, 0, 0, 1001, kCaptainIdle, 988, 0},
        {"scripted decay above 200", kCaptainIdle, true, false, false, 0, 0, 500, kCaptainIdle, 494, 0},
        {"scripted decay above 2", kCaptainIdle, true, false, false, 0, 0, 3, kCaptainIdle, 1, 0},
        {"scripted decay at 2", kCaptainIdle, true, false, false, 0, 0, 2, kCaptainIdle, 0, 0},
        {"defend sees an enemy", kCaptainDefend, false, true, false, 0, 0, 900, kCaptainFight, 600, 0},
        {"watch stays quiet", kCaptainWatch, false, false, false, 0, 0, 900, kCaptainWatch, 600, 0},
        {"fight won, plain player", kCaptainFight, false, false, false, 0, 0, 0, kCaptainWatch, 0, 1000},
        {"fight won, scripted, no base", kCaptainFight, true, false, false, 0, 0, 0, kCaptainIdle, 0, 0},
        {"fight won, scripted base", kCaptainFight, true, false, true, 0, 0, 0, kCaptainWatch, 0, 0},
        {"fight held", kCaptainFight, false, true, false, 3, 0, 0, kCaptainFight, 0, 0},
        {"fight lost, no base", kCaptainFight, false, true, false, 0, 0, 0, kCaptainLost, 0, 1000},
        {"fight at the base goes on", kCaptainFight, false, true, true, 0, 0, 0, kCaptainFight, 0, 1000},
        {"scripted fight strong enough", kCaptainFight, true, true, false, 0, 0, 0, kCaptainFight, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ai_player(0)->flags  = c.script ? kAiScriptFlag : 0;
        AiCaptain* captain   = captain_at(0, west_);
        captain->state       = static_cast<uint8_t>(c.state);
        captain->flags       = c.flags;
        captain->hold_steps  = c.hold;
        captain->need_ground = c.need_ground;
        captain->need_air    = 0;
        CUnit* enemy         = c.enemy ? unit_at(unit_scene::kSoldier, 120, 120, 1) : nullptr;
        CUnit* worker        = c.worker ? unit_at(unit_scene::kWorker, 140, 100, 0) : nullptr;
        step_captain(0, west_);
        EXPECT_EQ(captain->state, c.state_after);
        EXPECT_EQ(captain->need_ground, c.need_ground_after);
        EXPECT_EQ(captain->need_air, c.need_air_after);
        EXPECT_EQ(captain->hold_steps, c.hold > 0 ? c.hold - 1 : 0);
        EXPECT_EQ(captain->flags & kCaptainPicked, 0);
        if (c.enemy && c.state_after == kCaptainFight) {
            EXPECT_EQ(captain->ground_threat, enemy) << "the enemy is the region's threat";
        }
        for (CUnit* u : {enemy, worker}) {
            if (u != nullptr) {
                remove_unit(u);
            }
        }
        AiSoldier* const pool = captain->pool;
        *captain              = AiCaptain{};
        captain->region       = west_;
        captain->pool         = pool;
    }
}

// A captain too weak for its region gives up: its soldiers go to the captains of the regions they stand
// in, and the captain is lost; an attacking army that gives up goes idle instead.
TEST_F(CaptainSteps, GivingUpHandsTheSoldiersToWhereTheyStand) {
    CUnit*     enemy = unit_at(unit_scene::kSoldier, 120, 120, 1);
    CUnit*     here  = unit_at(unit_scene::kSoldier, 100, 100, 0);
    AiCaptain* west  = captain_at(0, west_);
    set_captain_state(west, kCaptainFight);
    assign_soldier(west, here, true);
    CUnit* away = unit_at(unit_scene::kSoldier, 1500, 100, 0);
    assign_soldier(west, away, true);
    west->need_ground = 5000;
    step_captain(0, west_);
    EXPECT_EQ(west->state, kCaptainLost);
    ASSERT_NE(soldier_of(away), nullptr);
    EXPECT_EQ(soldier_of(away)->captain, captain_at(0, east_));
    EXPECT_EQ(soldier_of(here)->captain, west) << "the soldier standing here stays";
    EXPECT_EQ(west->ground_threat, enemy);

    set_captain_state(west, kCaptainStage);
    west->need_ground = 5000;
    west->flags |= kCaptainAttacked;
    captain_attack_step(west);
    EXPECT_EQ(west->state, kCaptainIdle);
}

// A soldier chasing a target out of its reach while an enemy of its region is in it: its captain looks at
// the region's threats again and the soldier takes the one it can hit from where it stands. A unit that is
// no captain's soldier, or whose target is already the threat, keeps its target.
TEST_F(CaptainSteps, ARetargetedSoldierTakesTheThreatInItsReach) {
    CUnit* far     = unit_at(unit_scene::kSoldier, 800, 800, 1);
    CUnit* enemy   = unit_at(unit_scene::kSoldier, 120, 120, 1);
    CUnit* soldier = unit_at(unit_scene::kSoldier, 100, 100, 0);
    CUnit* loner   = unit_at(unit_scene::kSoldier, 110, 90, 0);
    ASSERT_NE(region_at(800, 800), west_);
    enemy->sprite->visibility = 0xFF;  // seen, as a unit must be to be attacked
    AiCaptain* west           = captain_at(0, west_);
    assign_soldier(west, soldier, true);
    for (CUnit* u : {soldier, loner}) {
        set_unit_order(u, kOrderNothing);
        u->order_target_unit = far;
    }
    ai_retarget(loner, far);
    EXPECT_EQ(loner->order_target_unit, far) << "no captain's soldier";
    ai_retarget(soldier, far);
    EXPECT_EQ(west->ground_threat, enemy) << "the captain looked again";
    EXPECT_EQ(soldier->order_target_unit, enemy);
    EXPECT_EQ(soldier->order_id, units_dat.attack_unit_order[unit_scene::kSoldier]);

    set_unit_order(soldier, kOrderNothing);
    soldier->order_target_unit = enemy;
    ai_retarget(soldier, enemy);
    EXPECT_EQ(soldier->order_id, kOrderNothing) << "its target is the threat already";
}

// A lost region asks a neighbour for help: the largest neighbour but one that is free, not in danger and
// (for a closely scripted player) not idle; none is asked again while one is on its way. The helper waits
// at most 10 steps for the strength it needs, then goes with every soldier and holds the region.
TEST_F(CaptainSteps, ALostRegionIsRetakenByAHelpingNeighbour) {
    AiCaptain* lost = captain_at(0, east_);
    set_captain_state(lost, kCaptainLost);
    const uint16_t* list  = nullptr;
    const int       count = region_neighbor_list(east_, &list);
    ASSERT_GE(count, 1);
    captain_help_step(lost);
    AiCaptain* helper = nullptr;
    for (int i = 0; i < count; ++i) {
        if (captain_at(0, list[i])->state == kCaptainHelp) {
            EXPECT_EQ(helper, nullptr) << "one helper";
            helper = captain_at(0, list[i]);
        }
    }
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->target_region, east_);
    if (count >= 2) {
        // The largest but one of the neighbours that did not replace the largest.
        uint16_t largest = 0;
        uint16_t second  = 0;
        for (int i = 0; i < count; ++i) {
            if (largest == 0 || region_size(list[i]) > region_size(largest)) {
                largest = list[i];
            } else if (second == 0 || region_size(list[i]) > region_size(second)) {
                second = list[i];
            }
        }
        EXPECT_EQ(helper->region, second != 0 ? second : largest);
    }
    captain_help_step(lost);
    int helpers = 0;
    for (int i = 0; i < count; ++i) {
        helpers += captain_at(0, list[i])->state == kCaptainHelp ? 1 : 0;
    }
    EXPECT_EQ(helpers, 1) << "a neighbour already on its way";

    // The helper has one soldier; the lost region needs far more.
    int32_t hx = 0;
    int32_t hy = 0;
    centre_of(helper->region, &hx, &hy);
    CUnit* soldier = unit_at(unit_scene::kSoldier, hx, hy, 0);
    ASSERT_EQ(unit_region(soldier), helper->region);
    assign_soldier(helper, soldier, true);
    lost->need_ground = 9000;
    for (int wait = 1; wait <= 10; ++wait) {
        step_captain(0, helper->region);
        ASSERT_EQ(helper->state, kCaptainHelp) << wait;
        EXPECT_EQ(helper->retry_count, wait);
        EXPECT_EQ(helper->priority, 50) << "no threat on either side";
    }
    step_captain(0, helper->region);
    EXPECT_EQ(helper->state, kCaptainWatch);
    EXPECT_EQ(lost->state, kCaptainFight);
    EXPECT_EQ(lost->hold_steps, 5);
    ASSERT_NE(soldier_of(soldier), nullptr);
    EXPECT_EQ(soldier_of(soldier)->captain, lost);
}

// A closely scripted player asks no idle neighbour; a defending one helps.
TEST_F(CaptainSteps, AScriptedPlayerAsksOnlyBusyNeighbours) {
    ai_player(0)->flags = kAiScriptFlag;
    AiCaptain* lost     = captain_at(0, east_);
    set_captain_state(lost, kCaptainLost);
    captain_help_step(lost);
    EXPECT_EQ(captain_at(0, beside_)->state, kCaptainIdle);
    set_captain_state(captain_at(0, beside_), kCaptainDefend);
    captain_help_step(lost);
    const uint16_t* list    = nullptr;
    const int       count   = region_neighbor_list(east_, &list);
    int             helpers = 0;
    for (int i = 0; i < count; ++i) {
        helpers += captain_at(0, list[i])->state == kCaptainHelp ? 1 : 0;
    }
    EXPECT_EQ(helpers, 1);
    EXPECT_EQ(captain_at(0, beside_)->state, kCaptainHelp);
}

// An attacking army fights where it finds a threat; 19 ground soldiers stay an attack, the 20th makes it a
// large one. Without a threat it moves on to the next enemy, and the region it leaves goes idle.
TEST_F(CaptainSteps, AnAttackGrowsLargeAndMovesOnToTheNextEnemy) {
    CUnit*     enemy = unit_at(unit_scene::kSoldier, 1500, 120, 1);
    AiCaptain* c     = captain_at(0, east_);
    set_captain_state(c, kCaptainAttack);
    std::vector<CUnit*> army;
    for (int i = 0; i < 20; ++i) {
        army.push_back(unit_at(unit_scene::kSoldier, 1480 + (i % 5) * 20, 60 + (i / 5) * 20, 0));
    }
    for (int i = 0; i < 19; ++i) {
        assign_soldier(c, army[static_cast<size_t>(i)], true);
    }
    ASSERT_EQ(unit_region(enemy), east_);
    step_captain(0, east_);
    EXPECT_EQ(c->state, kCaptainAttack) << "19 ground soldiers";
    assign_soldier(c, army[19], true);
    step_captain(0, east_);
    EXPECT_EQ(c->state, kCaptainAttackLarge) << "the 20th";

    // The enemy leaves for the neighbouring region: the army follows it there.
    remove_unit(enemy);
    int32_t bx = 0;
    int32_t by = 0;
    centre_of(beside_, &bx, &by);
    CUnit* next = unit_at(unit_scene::kSoldier, bx, by, 1);
    ASSERT_EQ(unit_region(next), beside_);
    step_captain(0, east_);
    EXPECT_EQ(c->state, kCaptainIdle);
    EXPECT_EQ(captain_at(0, beside_)->state, kCaptainAttackLarge);
    EXPECT_EQ(soldier_of(army[0])->captain, captain_at(0, beside_));
    EXPECT_EQ(captain_at(0, beside_)->ground_soldiers, 20);
}

// A staging army waits for its missing units, then marches on its target; once the attack timer runs out
// it marches with what it has.
TEST_F(CaptainSteps, AStagedAttackLaunchesWhenCompleteOrWhenTheTimerRunsOut) {
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete" : "the timer runs out");
        AiPlayer* r        = ai_player(0);
        r->attack_force[0] = unit_scene::kSoldier + 1;
        r->attack_force[1] = unit_scene::kSoldier + 1;
        r->attack_force[2] = 0;
        r->attack_timer    = 0;
        AiCaptain* stage   = captain_at(0, east_);
        set_captain_state(stage, kCaptainStage);
        stage->target_region = beside_;
        CUnit* first         = unit_at(unit_scene::kSoldier, 1500, 100, 0);
        assign_soldier(stage, first, true);
        captain_attack_step(stage);
        EXPECT_EQ(stage->state, kCaptainStage) << "one soldier is missing";
        if (complete) {
            CUnit* second = unit_at(unit_scene::kSoldier, 1520, 100, 0);
            assign_soldier(stage, second, true);
        } else {
            arm_attack_timer(0, 5);  // a plain player's timer that is due at once
        }
        captain_attack_step(stage);
        EXPECT_EQ(stage->state, kCaptainIdle);
        AiCaptain* target = captain_at(0, beside_);
        EXPECT_EQ(target->state, kCaptainAttack);
        ASSERT_NE(soldier_of(first), nullptr);
        EXPECT_EQ(soldier_of(first)->captain, target);
        EXPECT_EQ(r->attack_timer, 0u) << "never armed, or disarmed as it ran out";
        for (CUnit* u = first_player_unit(0); u != nullptr;) {
            CUnit* next = u->player_next;
            remove_unit(u);
            u = next;
        }
        target->state = kCaptainIdle;
        set_captain_state(target, kCaptainIdle);
    }
}

// The choice of the next target: the nearest grounded building beats a nearer unit, enemies in regions
// whose captain is busy are only a fallback, and an army without a gun for the air leaves air units alone.
TEST_F(CaptainSteps, TheNextTargetIsTheNearestBuildingInAnIdleRegion) {
    AiCaptain* c = captain_at(0, east_);
    set_captain_state(c, kCaptainAttack);
    assign_soldier(c, unit_at(unit_scene::kSoldier, 1500, 100, 0), true);
    EXPECT_EQ(choose_next_target(c), nullptr) << "no enemy";
    CUnit* in_busy = unit_at(unit_scene::kSoldier, 1500, 140, 1);
    EXPECT_EQ(choose_next_target(c), in_busy) << "only a fallback in the army's own region";
    int32_t bx = 0;
    int32_t by = 0;
    centre_of(beside_, &bx, &by);
    CUnit* walker = unit_at(unit_scene::kSoldier, bx, by, 1);
    EXPECT_EQ(choose_next_target(c), walker);
    CUnit* hall = unit_at(unit_scene::kHall, 1800, 1800, 1);
    ASSERT_NE(hall->status & kUnitGroundedBuilding, 0u);
    ASSERT_EQ(captain_at(0, unit_region(hall))->state, kCaptainIdle);
    EXPECT_EQ(choose_next_target(c), hall) << "a grounded building wins however far";
    remove_unit(hall);
    CUnit* flyer = unit_at(unit_scene::kFlyer, bx, by + 8, 1);
    ASSERT_NE(flyer->status & kUnitInAir, 0u);
    EXPECT_EQ(choose_next_target(c), walker) << "the soldiers have no gun for the air";
    EXPECT_EQ(choose_next_target(captain_at(0, beside_)), nullptr) << "no soldiers";
}

}  // namespace
