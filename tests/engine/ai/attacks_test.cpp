// Staging and launching attacks: the region marks of a staging search, the choice of target and staging
// region, the attack timer, the scripts' tests (force stronger, enemy rush), the army lists, the all-out
// attack of the army comparison, the charge, the random draws, and the attack state in saved records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <queue>
#include <string>
#include <vector>

#include "engine/ai/AiAttacks.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/game_random.h"
#include "engine/base/player_slot.h"
#include "engine/game/victory.h"
#include "engine/motion/approx_distance.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "port/svc/svc_modes.h"
#include "tests/support/ai_seats.h"
#include "tests/support/attack_scene.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"

namespace {

using test_support::kAllyPlayer;
using test_support::kHumanPlayer;
using unit_scene::kHall;
using unit_scene::kSoldier;
using unit_scene::kTank;
using unit_scene::kWorker;

constexpr int kHuman = kHumanPlayer;
constexpr int kAlly  = kAllyPlayer;

// Region steps from `from` over the walkable neighbour lists, -1 where none lead.
std::vector<int> steps_from(uint16_t from) {
    std::vector<int>     steps(static_cast<size_t>(region_count()), -1);
    std::queue<uint16_t> open;
    steps[from] = 0;
    open.push(from);
    while (!open.empty()) {
        const uint16_t  r    = open.front();
        const uint16_t* list = nullptr;
        const int       n    = region_neighbor_list(r, &list);
        open.pop();
        for (int i = 0; i < n; ++i) {
            if (list[i] != 0 && list[i] < steps.size() && steps[list[i]] < 0) {
                steps[list[i]] = steps[r] + 1;
                open.push(list[i]);
            }
        }
    }
    return steps;
}

using Attacks = test_support::AttackScene;

// The territory grows from the player's buildings over free regions; the enemy regions it meets are the
// frontier, and the free regions beside the frontier are marked without growing on. Without buildings every
// unit of the player is territory. The marks cover the pathing's whole region capacity.
TEST_F(Attacks, MarksGrowTheTerritoryUpToTheEnemyFrontier) {
    const CUnit* hall     = unit_at(kHall, 160, 160, 0);
    const CUnit* enemy    = unit_at(kHall, 1800, 1800, kHuman);
    const CUnit* mine     = unit_at(kSoldier, 1000, 200, 0);
    const CUnit* harmless = unit_at(kWorker, 200, 1800, kHuman);
    ASSERT_TRUE(hall && enemy && mine && harmless);

    std::vector<uint8_t> marks = mark_attack_regions(0);
    ASSERT_EQ(marks.size(), static_cast<size_t>(pathing_limits.region_capacity));
    EXPECT_EQ(marks[unit_region(hall)], kMarkOwn);
    EXPECT_EQ(marks[unit_region(enemy)], kMarkFrontier);
    EXPECT_EQ(marks[unit_region(mine)], kMarkReachableFree) << "with a building, soldiers are not territory";
    EXPECT_EQ(marks[unit_region(harmless)], kMarkReachableFree) << "an unarmed enemy unit holds nothing";
    const uint16_t* list  = nullptr;
    const int       count = region_neighbor_list_all(unit_region(enemy), &list);
    int             near  = 0;
    for (int i = 0; i < count; ++i) {
        if (list[i] != 0) {
            EXPECT_TRUE(marks[list[i]] == kMarkNearFrontier || marks[list[i]] == kMarkReachableFree)
                << list[i];
            near += marks[list[i]] == kMarkNearFrontier ? 1 : 0;
        }
    }
    EXPECT_GT(near, 0) << "the frontier's far side is marked, not grown over";

    // A player without buildings: its units are the territory.
    remove_unit_silently(const_cast<CUnit*>(hall));
    marks = mark_attack_regions(0);
    EXPECT_EQ(marks[unit_region(mine)], kMarkOwn);
}

// The staging region lies three to five region steps from the enemy frontier region it attacks, is large
// enough, is the nearest such region to the script's point, and its captain gathers (state 8) with the
// target. A second call keeps the attack being staged; an idle gathering captain answers "none".
TEST_F(Attacks, StagingGathersAFewStepsFromTheFrontier) {
    unit_at(kHall, 160, 160, 0);
    const CUnit* enemy = unit_at(kHall, 1800, 1800, kHuman);
    ASSERT_EQ(prepare_attack(0, 160, 160, 1, 0), 0);
    AiCaptain* s = staging();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, kCaptainStage);
    EXPECT_EQ(s->target_region, unit_region(enemy));
    EXPECT_EQ(ai_player(0)->attack_timer, 100u) << "stamped now";
    EXPECT_NE(ai_player(0)->flags & kAiLendDetector, 0);

    const std::vector<int> steps = steps_from(s->target_region);
    EXPECT_EQ(steps[s->region], 3) << "the nearest ring of pass 0 with a large region";
    EXPECT_GE(region_size(s->region), 60);
    int32_t sx = 0;
    int32_t sy = 0;
    region_center_xy(s->region, &sx, &sy);
    for (int r = 1; r < region_count(); ++r) {
        int32_t x = 0;
        int32_t y = 0;
        region_center_xy(static_cast<uint16_t>(r), &x, &y);
        if (steps[static_cast<size_t>(r)] == 3 && region_size(static_cast<uint16_t>(r)) >= 60) {
            EXPECT_GE(approx_distance(160, x, 160, y), approx_distance(160, sx, 160, sy)) << r;
        }
    }

    const uint16_t staged = s->region;
    elapsed_game_seconds  = 130;
    EXPECT_EQ(prepare_attack(0, 900, 900, 1, 0), 0) << "still being staged";
    EXPECT_EQ(staging()->region, staged);
    clear_staging_captains(0);
    EXPECT_EQ(s->state, kCaptainIdle);
    EXPECT_EQ(s->target_region, unit_region(enemy)) << "idled directly, nothing else reset";
    EXPECT_EQ(prepare_attack(0, 160, 160, 1, 0), 1) << "the gathering captain no longer stages";

    // An attacked captain is never the staging region.
    clear_attack_force(0, true);
    captain_at(0, staged)->flags |= kCaptainAttacked;
    ASSERT_EQ(prepare_attack(0, 160, 160, 1, 0), 0);
    EXPECT_NE(staging()->region, staged);
}

// With every captain near the target attacked nothing rates: without a second pass the call only fails;
// with it, the air rings are tried too and the failure blocks staging until the next town step.
TEST_F(Attacks, AFailedSecondPassPausesStaging) {
    unit_at(kHall, 160, 160, 0);
    unit_at(kHall, 1800, 1800, kHuman);
    for (int r = 1; r < captain_count(); ++r) {
        captain_at(0, r)->flags |= kCaptainAttacked;
    }
    EXPECT_EQ(prepare_attack(0, 160, 160, 1, 0), 1);
    EXPECT_EQ(ai_player(0)->attack_pause, 0);
    EXPECT_EQ(prepare_attack(0, 160, 160, 1, 1), 1);
    EXPECT_EQ(ai_player(0)->attack_pause, 1);
    for (int r = 1; r < captain_count(); ++r) {
        captain_at(0, r)->flags = 0;
    }
    EXPECT_EQ(prepare_attack(0, 160, 160, 1, 1), 1) << "paused";
    ai_player(0)->attack_pause = 0;  // what the next town step does
    EXPECT_EQ(prepare_attack(0, 160, 160, 1, 1), 0);
}

// An attack timer whose stamp would read as "not armed" still fires; the classic timings hold otherwise.
TEST_F(Attacks, TheAttackTimerFiresEvenFromTheStampThatReadsUnarmed) {
    struct Case {
        const char* what;
        uint32_t    armed_at;
        uint32_t    n;  // arm_attack_timer's argument; 999: the gathering captain's forced stamp
        bool        script;
        uint32_t    quiet_at;  // not due yet (0: skip)
        uint32_t    due_at;
    } cases[] = {
        {"n 5 without the script flag fires at once", 1000, 5, false, 0, 1000},
        {"n 5 with the script flag fires 5 ticks later", 1000, 5, true, 1004, 1005},
        {"armed 160 with 20: the stamp would be 0", 160, 20, false, 0, 160},
        {"the same with the script flag", 160, 20, true, 0, 179},
        {"a gathering stamp at second 0", 0, 999, false, 118, 119},
        {"a gathering stamp at second 0, script flag", 0, 999, true, 178, 179},
        {"a gathering stamp at second 7", 7, 999, false, 126, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AiPlayer* r          = ai_player(0);
        r->attack_timer      = 0;
        r->flags             = c.script ? kAiScriptFlag : 0;
        elapsed_game_seconds = c.armed_at;
        if (c.n == 999) {
            set_gathering_captain(0, 5, true);
        } else {
            arm_attack_timer(0, c.n);
        }
        ASSERT_NE(r->attack_timer, 0u) << "armed";
        if (c.quiet_at != 0) {
            elapsed_game_seconds = c.quiet_at;
            EXPECT_EQ(attack_timer_due(0), 0);
        }
        elapsed_game_seconds = c.due_at;
        EXPECT_EQ(attack_timer_due(0), 1);
        EXPECT_EQ(r->attack_timer, 0u) << "running out disarms it";
    }
}

// The attack force against the army: a completed soldier of the captain fills one entry, another captain's
// does not; a unit in production fills one unless only completed units count; a lost entry reads as matched.
TEST_F(Attacks, MissingAttackUnitsStrikeOffWhatTheArmyHolds) {
    AiPlayer* r        = ai_player(0);
    r->attack_force[0] = kSoldier + 1;
    r->attack_force[1] = kSoldier + 1;
    r->attack_force[2] = kTank + 1;
    r->attack_force[3] = kAttackEntryLost;
    r->attack_force[4] = kWorker + 1;
    CUnit* own         = soldier_at(160, 160);
    soldier_at(1800, 1800);  // another captain's
    CUnit* building = create_unit(kWorker, 200, 160, 0);
    ASSERT_NE(building, nullptr);
    building->status &= ~kUnitCompleted;  // still in production

    struct Case {
        bool     completed_only;
        int      missing;
        uint16_t entries[5];
    } cases[] = {
        {true, 3, {kAttackEntryMatched, kSoldier, kTank, kAttackEntryMatched, kWorker}},
        {false, 2, {kAttackEntryMatched, kSoldier, kTank, kAttackEntryMatched, kAttackEntryMatched}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completed_only);
        uint16_t out[kAiAttackForceSize];
        EXPECT_EQ(missing_attack_units(soldier_of(own)->captain, c.completed_only, out), c.missing);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(out[i], c.entries[i]) << i;
        }
        EXPECT_EQ(out[5], kAttackListEnd);
    }
}

// The scripts' tests: the force is stronger when it outweighs the enemies at its target in either kind;
// the rush test reads the counts of the enemy nearest the target and clears the attack it staged.
TEST_F(Attacks, ScriptTestsWeighTheEnemyAtTheTarget) {
    unit_at(kHall, 160, 160, 0);
    const CUnit*   hall = unit_at(kHall, 1800, 1800, kHuman);
    const uint32_t one  = type_ground_strength(kSoldier);
    ASSERT_GT(one, 0u);
    ai_player(0)->attack_force[0] = kSoldier + 1;
    ai_player(0)->attack_force[1] = kSoldier + 1;
    std::vector<CUnit*> guards;
    for (int i = 0; i < 3; ++i) {
        guards.push_back(unit_at(kSoldier, 1700 + 30 * i, 1700, kHuman));
        guards.back()->ground_strength = static_cast<uint16_t>(i < 1 ? one : 0);
        guards.back()->air_strength    = 0;
    }
    EXPECT_TRUE(attack_force_stronger(0, 160, 160)) << "2 against 1";
    guards[1]->ground_strength = static_cast<uint16_t>(one);
    guards[2]->ground_strength = static_cast<uint16_t>(one);
    EXPECT_FALSE(attack_force_stronger(0, 160, 160)) << "2 against 3, and no air on either side";
    EXPECT_NE(staging(), nullptr) << "the test leaves the attack staged";

    struct Case {
        int      pattern;
        uint32_t type0;
        uint32_t type125;
        uint32_t type65;
        bool     holds;
    } cases[] = {
        {1, 16, 0, 6, true},  {1, 17, 0, 0, false}, {1, 4, 3, 0, true},
        {1, 10, 2, 0, false}, {3, 5, 0, 1, true},   {3, 5, 0, 2, false},
        {10, 4, 0, 2, true},  {14, 0, 0, 0, false}, {0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pattern " << c.pattern << " c0 " << c.type0 << " c125 " << c.type125);
        set_completed(0, kHuman, c.type0);
        set_completed(125, kHuman, c.type125);
        set_completed(65, kHuman, c.type65);
        EXPECT_EQ(check_enemy_rush(0, c.pattern, 160, 160), c.holds);
        EXPECT_EQ(ai_player(0)->gathering_captain, 0) << "the test attack is cleared";
        EXPECT_EQ(ai_player(0)->attack_timer, 0u);
    }
    (void)hall;
}

// The army comparison starts the all-out attack only after 360 game seconds, in games where nobody follows
// its scripts closely, when the allied army outweighs twice what is hostile (and is large, or the game is
// late); a player stronger than every hostile group drops its unforced requests.
TEST_F(Attacks, TheArmyComparisonLaunchesWhenStrongEnough) {
    struct Case {
        const char* what;
        uint32_t    seconds;
        uint16_t    mine;
        uint16_t    ally;  // player 2's army, allied (entry 2) when not 0
        uint16_t    hostile;
        bool        script;
        bool        stronger;
        bool        launched;
    } cases[] = {
        {"before 360 seconds", 360, 9000, 0, 100, false, false, false},
        {"large and twice the enemy", 361, 6000, 0, 2999, false, true, true},
        {"exactly twice is not enough", 361, 6000, 0, 3000, false, true, false},
        {"not large before 2,700 seconds", 2699, 5999, 0, 100, false, true, false},
        {"late game", 2700, 500, 0, 100, false, true, true},
        {"an ally's army counts", 361, 3000, 3000, 100, false, true, true},
        {"no hostile army", 2700, 500, 0, 0, false, true, false},
        {"a script-flag game compares nothing", 2700, 9000, 0, 100, true, false, false},
        {"weaker than the enemy", 2700, 500, 0, 600, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        for (int p = 0; p < 8; ++p) {
            for (int q = 0; q < 8; ++q) {
                player_alliances[p][q] = p == q ? 1 : 0;
            }
        }
        if (c.ally != 0) {
            player_alliances[0][kAlly] = player_alliances[kAlly][0] = 2;
        }
        unit_at(kHall, 160, 160, 0)->ground_strength        = 0;
        unit_at(kHall, 1800, 1800, kHuman)->ground_strength = 0;
        CUnit* army                                         = soldier_at(300, 300);
        army->ground_strength                               = c.mine;
        CUnit* spare                                        = soldier_at(400, 300);
        spare->ground_strength                              = 0;
        if (c.ally != 0) {
            unit_at(kSoldier, 600, 600, kAlly)->ground_strength = c.ally;
        }
        unit_at(kSoldier, 1700, 1700, kHuman)->ground_strength = c.hostile;
        ai_player(kAlly)->flags                                = c.script ? kAiScriptFlag : 0;
        elapsed_game_seconds                                   = c.seconds;

        compare_army_strengths();
        EXPECT_EQ((ai_player(0)->flags & kAiArmyStronger) != 0, c.stronger);
        EXPECT_EQ(ai_player(0)->army_countdown, c.launched ? 24 : 0);
        if (c.launched) {
            ASSERT_NE(staging(), nullptr);
            EXPECT_EQ(staging()->state, kCaptainStage);
            EXPECT_EQ(soldier_of(army)->captain, staging()) << "the army gathers in the staging region";
            EXPECT_EQ(soldier_of(spare)->captain, staging());
            EXPECT_NE(ai_player(0)->attack_timer, 0u) << "armed to leave";
        } else {
            EXPECT_EQ(ai_player(0)->gathering_captain, 0);
        }
    }
}

// Joining an attack takes the free soldiers, not those of an army already under way nor units without a
// link; while the army countdown runs nothing joins.
TEST_F(Attacks, SendingTheArmyTakesFreeSoldiersOnce) {
    unit_at(kHall, 160, 160, 0);
    unit_at(kHall, 1800, 1800, kHuman);
    CUnit*     idle      = soldier_at(300, 300);
    CUnit*     attacking = soldier_at(900, 900);
    CUnit*     loose     = unit_at(kSoldier, 320, 320, 0);
    AiCaptain* busy      = soldier_of(attacking)->captain;
    set_captain_state(busy, kCaptainAttack);

    send_army_to_attack(0, 0);
    ASSERT_NE(staging(), nullptr);
    EXPECT_EQ(soldier_of(idle)->captain, staging());
    EXPECT_EQ(soldier_of(attacking)->captain, busy);
    EXPECT_EQ(loose->ai, nullptr);
    EXPECT_EQ(ai_player(0)->army_countdown, 24);

    CUnit*           late = soldier_at(340, 300);
    const AiCaptain* own  = soldier_of(late)->captain;
    clear_attack_force(0, true);
    send_army_to_attack(0, 0);
    EXPECT_EQ(soldier_of(late)->captain, own) << "the army countdown runs";
}

// Every random draw of an attack names its use id: a script-flag player picks among several staging
// candidates with one draw of id 40 (a player without the flag draws none), and each charge draws one of
// id 54, whether it starts at its target's list or at a random hostile list.
TEST_F(Attacks, RandomDrawsAreCountedByTheirUseIds) {
    seed_game_random(7);
    const bool was_on = enable_game_random(true);
    unit_at(kHall, 160, 160, 0);
    unit_at(kHall, 1800, 160, kHuman);
    unit_at(kHall, 160, 1800, kHuman);
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script);
        clear_attack_force(0, true);
        ai_player(0)->flags  = script ? kAiScriptFlag : 0;
        const int32_t before = get_random_call_count(40);
        ASSERT_EQ(prepare_attack(0, 160, 160, 1, 0), 0);
        EXPECT_EQ(get_random_call_count(40) - before, script ? 1 : 0);
    }

    CUnit* a      = unit_at(kSoldier, 600, 600, 0);
    CUnit* b      = unit_at(kSoldier, 640, 600, 0);
    CUnit* target = unit_at(kSoldier, 900, 600, kHuman);
    assign_soldier(captain_of_unit(a), a, true);
    a->order_target_unit = target;
    const int32_t before = get_random_call_count(54);
    charge_nearest_enemy(a);
    EXPECT_EQ(get_random_call_count(54) - before, 1);
    EXPECT_EQ(a->order_target_unit, target);
    EXPECT_EQ(a->ai, nullptr) << "a charging unit leaves the AI";
    charge_nearest_enemy(b);
    EXPECT_EQ(get_random_call_count(54) - before, 2);
    EXPECT_NE(b->order_target_unit, nullptr);
    EXPECT_EQ(b->order_target_unit->owner, kHuman);

    for (int p = 0; p < 8; ++p) {
        player_alliances[0][p] = 1;
    }
    charge_nearest_enemy(b);
    EXPECT_EQ(get_random_call_count(54) - before, 2) << "no hostile player: no draw";
    enable_game_random(was_on);
}

// A charge goes for the enemy nearest to the unit, whichever hostile player's list its draw starts the
// search in: searched in the drawn list alone, a game of many sides sent each soldier across the map after
// the drawn side while the neighbour beside it stood. Each draw still counts once.
TEST_F(Attacks, AChargeGoesForTheNearestEnemyOfEveryHostileSide) {
    constexpr int kThird      = 3;
    player_slots[kThird].type = kSlotComputerGame;
    const bool was_on         = enable_game_random(true);
    struct Case {
        int near_owner;
        int far_owner;
    };
    for (const Case c : {Case{kHuman, kThird}, Case{kThird, kHuman}}) {
        CUnit* far  = unit_at(kSoldier, 1800, 1800, c.far_owner);
        CUnit* near = unit_at(kSoldier, 760, 640, c.near_owner);
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("near player " + std::to_string(c.near_owner) + ", seed " + std::to_string(seed));
            seed_game_random(seed);
            CUnit* charging = unit_at(kSoldier, 600, 600, 0);
            assign_soldier(captain_of_unit(charging), charging, true);
            const int32_t before = get_random_call_count(54);
            charge_nearest_enemy(charging);
            EXPECT_EQ(get_random_call_count(54) - before, 1);
            EXPECT_EQ(charging->order_target_unit, near);
            EXPECT_EQ(charging->ai, nullptr);
        }
        remove_unit(far);
        remove_unit(near);
    }
    enable_game_random(was_on);
}

// A charge passes over the enemy its soldiers gave up chasing (the mark their ground search sets on a
// target it could not reach) and goes for the next nearest; a flyer, which never gives up a chase on the
// ground, and every unit once the marks are cleared, go for the nearest again. (Charged again at the
// marked worker, the soldiers gave it up a frame later, and a side left charging it every time never met
// another enemy.)
TEST_F(Attacks, AChargePassesOverAnEnemyItsSoldiersGaveUpChasing) {
    const bool was_on = enable_game_random(true);
    CUnit*     near   = unit_at(kWorker, 760, 640, kHuman);
    CUnit*     next   = unit_at(kSoldier, 1200, 1200, kHuman);
    struct Case {
        const char* what;
        int         type;
        bool        marked;
        CUnit*      expected;
    };
    const Case cases[] = {
        {"a soldier, the nearest marked", kSoldier, true, next},
        {"a soldier, no mark", kSoldier, false, near},
        {"a flyer, the nearest marked", unit_scene::kFlyer, true, near},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        near->status    = c.marked ? near->status | kUnitChaseGivenUp : near->status & ~kUnitChaseGivenUp;
        CUnit* charging = unit_at(c.type, 600, 600, 0);
        assign_soldier(captain_of_unit(charging), charging, true);
        charge_nearest_enemy(charging);
        EXPECT_EQ(charging->order_target_unit, c.expected);
        remove_unit(charging);
    }
    enable_game_random(was_on);
}

// The attack state lives in the saved records and the captains: saved, loaded and saved again it gives the
// same bytes, and a damaged block is refused without touching the running state.
TEST_F(Attacks, TheAttackStateRoundTripsInTheSavedChunk) {
    test_support::TempFolder tmp;
    unit_at(kHall, 160, 160, 0);
    unit_at(kHall, 1800, 1800, kHuman);
    soldier_at(300, 300);
    send_army_to_attack(0, 0);
    ai_player(0)->attack_force[0] = kSoldier + 1;
    ai_player(0)->attack_pause    = 1;
    ASSERT_NE(staging(), nullptr);
    const uint16_t gathering = ai_player(0)->gathering_captain;
    const uint16_t target    = staging()->target_region;

    auto save = [&](const std::string& path) {
        FILE*     f  = std::fopen(path.c_str(), "wb");
        const int ok = f != nullptr && save_captains(f) != 0 && save_ai_players(f) != 0 ? 1 : 0;
        if (f != nullptr) {
            std::fclose(f);
        }
        return ok;
    };
    auto load = [&](const std::string& path) {
        FILE*     f  = std::fopen(path.c_str(), "rb");
        const int ok = f != nullptr && load_captains(3, f) != 0 && load_ai_players(3, f) != 0 ? 1 : 0;
        if (f != nullptr) {
            std::fclose(f);
        }
        return ok;
    };
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    const std::string first  = tmp.path() + "first.bin";
    const std::string second = tmp.path() + "second.bin";
    ASSERT_EQ(save(first), 1);
    clear_attack_force(0, true);
    ai_player(0)->army_countdown = 0;
    ASSERT_EQ(load(first), 1);
    EXPECT_EQ(ai_player(0)->gathering_captain, gathering);
    EXPECT_EQ(ai_player(0)->army_countdown, 24);
    EXPECT_EQ(ai_player(0)->attack_pause, 1);
    EXPECT_EQ(ai_player(0)->attack_force[0], kSoldier + 1);
    ASSERT_NE(staging(), nullptr);
    EXPECT_EQ(staging()->state, kCaptainStage);
    EXPECT_EQ(staging()->target_region, target);
    ASSERT_EQ(save(second), 1);
    const std::vector<uint8_t> saved = bytes(first);
    EXPECT_EQ(saved, bytes(second));

    // The records' block cut short, and damaged: refused, the running state kept.
    for (const size_t cut : {size_t{9}, size_t{0}}) {
        std::vector<uint8_t> bad = saved;
        if (cut != 0) {
            bad.resize(bad.size() - cut);
        } else {
            bad[bad.size() - 20] ^= 0xA5;
        }
        const std::string path = tmp.path() + "bad.bin";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
        ai_player(0)->army_countdown = 7;
        EXPECT_EQ(load(path), 0) << cut;
        EXPECT_EQ(ai_player(0)->army_countdown, 7) << "nothing of the damaged block was taken";
    }
}

}  // namespace
