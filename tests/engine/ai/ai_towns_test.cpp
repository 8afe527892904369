// Computer players' towns, their request heap and banker, and the town step, on the unit scene: player 0
// is a computer of the human race, player 1 a human enemy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiPools.h"
#include "engine/ai/AiRequests.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiScriptOpcodes.h"
#include "engine/ai/AiTownRules.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/Sai_path_areas.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/game/victory.h"
#include "engine/map/mapload.h"
#include "engine/net/net_slots.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitOwner.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/economy/CUnitProduction.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/files.h"
#include "port/svc/svc_modes.h"
#include "tests/support/child_process.h"
#include "tests/support/path_test_map.h"
#include "tests/support/production_scene.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_aiscript.h"

namespace {

using namespace unit_scene;
using production_scene::clone_type;
using production_scene::kBarracks;
using production_scene::kGasBuilding;
using production_scene::kGeyser;

constexpr int kSupply      = 109;  // the human race's supply building
constexpr int kSwarmHallB  = 133;  // the swarm hall's last form, counted with 131
constexpr int kMorphedUnit = 63;   // made from two units of type 61
constexpr int kUpgrade     = 3;
constexpr int kTech        = 5;

class AiTownsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        std::memcpy(saved_alliances_, player_alliances, sizeof saved_alliances_);
        std::memcpy(saved_starts_, start_locations, sizeof saved_starts_);
        scene_.start();
        production_scene::make_types();
        clone_type(kHall, kSupply);
        units_dat.flags[kSupply] = kTypeBuilding;
        clone_type(kHall, kSwarmHallB);
        clone_type(kSoldier, kMorphedUnit);
        clone_type(kSoldier, 61);
        // A computer player's new unit starts in its type's computer idle order.
        for (int t = 0; t < kClassicUnitTypes; ++t) {
            units_dat.ai_idle_order[t] = kOrderComputerIdle;
        }
        // Plenty of supply: the tests that want the supply step set it up themselves.
        units_dat.supply_provided[kHall]   = 200;
        units_dat.supply_provided[kSupply] = 16;
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            player_slots[s].type = kSlotInactive;
        }
        player_slots[0].type = kSlotComputerGame;
        player_slots[0].race = 1;
        player_slots[1].type = kSlotHumanOccupied;
        player_slots[1].race = 0;
        for (int a = 0; a < kClassicPlayerSlots; ++a) {
            for (int b = 0; b < kClassicPlayerSlots; ++b) {
                player_alliances[a][b] = a == b ? 1 : 0;
            }
            player_minerals[a] = 0;
            player_gas[a]      = 0;
        }
        elapsed_game_seconds = 0;
        init_ai_thread_pool();
        init_towns();
        reset_ai_players();
        ai_frame_state = {};
    }
    void TearDown() override {
        init_towns();
        init_ai_thread_pool();
        reset_ai_players();
        ai_frame_state = {};
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        std::memcpy(player_alliances, saved_alliances_, sizeof saved_alliances_);
        std::memcpy(start_locations, saved_starts_, sizeof saved_starts_);
        std::memset(&resource_areas, 0, sizeof resource_areas);
        elapsed_game_seconds = 0;
        map_tile_flags.clear();
    }

    static CUnit* put(int type, int x, int y, int player = 0) {
        CUnit* u = production_scene::put(type, x, y, player);
        EXPECT_NE(u, nullptr) << "type " << type;
        return u;
    }

    // A base of player 0: a hall at (x, y) and `workers` workers beside it.
    static std::vector<CUnit*> base(int x, int y, int workers) {
        std::vector<CUnit*> units{put(kHall, x, y)};
        for (int i = 0; i < workers; ++i) {
            units.push_back(put(kWorker, x - 96 + 24 * i, y + 96));
        }
        return units;
    }

    // pop_all: the heap's requests as kind/id/priority, top first, emptying it.
    static std::vector<std::string> pop_all(int player) {
        std::vector<std::string> out;
        while (top_request_kind(player) != kRequestNone) {
            const AiPlayer* r = ai_player(player);
            out.push_back(std::to_string(top_request_kind(player)) + "/" +
                          std::to_string(top_request_id(player)) + "@" +
                          std::to_string(r->requests[0].priority));
            ai_request_drop(player);
        }
        return out;
    }

    Scene      scene_;
    PlayerSlot saved_slots_[kClassicPlayerSlots];
    uint8_t    saved_alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
    MapPoint16 saved_starts_[8];
};

// --- founding, counting, gas sites
// ---------------------------------------------------------------------------------------------------------

TEST_F(AiTownsTest, FoundingGathersTheFreeUnitsAndCountsTheHallFamily) {
    const std::vector<CUnit*> units = base(640, 480, 3);
    CUnit*                    enemy = put(kWorker, 900, 480, 1);
    AiTown*                   town  = found_town_at(0, 640, 480, 0);
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(town_count(0), 1);
    EXPECT_EQ(town->worker_count, 3);
    EXPECT_EQ(town->main_building, units[0]) << "the hall is a resource depot";
    for (CUnit* u : units) {
        EXPECT_EQ(unit_town(u), town);
    }
    EXPECT_EQ(unit_town(enemy), nullptr) << "only the player's own units join";
    CUnit* joined = put(kWorker, 700, 700);
    town_add_unit(town, joined);
    EXPECT_EQ(town->first_worker->unit, joined) << "a joining worker heads the list";
    EXPECT_EQ(town->worker_count, 4);
    EXPECT_NE(unit_worker_link(units[1]), nullptr);

    // A second town takes no unit of the first.
    AiTown* second = found_town_at(0, 100, 100, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->first_worker, nullptr);
    EXPECT_EQ(first_town(0), second) << "the newest town heads the player's list";
    EXPECT_EQ(last_town(0), town);

    // A swarm hall and its last form count as two of the first form; completed-only counts the type itself.
    CUnit* hall_a = put(kSwarmHall, 300, 300);
    CUnit* hall_b = put(kSwarmHallB, 400, 300);
    town_add_unit(second, hall_a);
    town_add_unit(second, hall_b);
    EXPECT_EQ(town_unit_count(second, kSwarmHall, false), 2);
    EXPECT_EQ(town_unit_count(second, kSwarmHall, true), 2);
    EXPECT_EQ(town_unit_count(second, kSwarmHallB, false), 1);
    EXPECT_EQ(town_type_count(0, kWorker), 4);
    EXPECT_TRUE(town_counts_reached(town, kWorker, 4, true));
    EXPECT_FALSE(town_counts_reached(town, kWorker, 5, false));
}

// A worker's queue slot keeps the building it was last sent to put up after it left that build: it counts
// as that building on its way only while it is on a build order. (Counted after a refused site, two workers
// gone back to gathering stood for two halls, and the town never asked for its hall again.)
TEST_F(AiTownsTest, AWorkerCountsAsItsQueuedBuildingOnlyWhileItIsOnABuildOrder) {
    struct Case {
        const char* what;
        int         order;
        int         counted;
    };
    const Case cases[] = {
        {"on its way to the site (human build)", 30, 1},
        {"on its way to the site (swarm build)", 25, 1},
        {"walking to a swarm site", 70, 1},
        {"becoming the building", 26, 1},
        {"gathering after its site was refused", 79, 0},
        {"stopped", 1, 0},
        {"in its computer's idle order", kOrderComputerIdle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const std::vector<CUnit*> units = base(640, 480, 1);
        AiTown*                   town  = found_town_at(0, 640, 480, 0);
        ASSERT_NE(town, nullptr);
        CUnit* worker                                 = units[1];
        worker->build_queue[worker->build_queue_slot] = kHall;
        set_unit_order(worker, c.order);
        EXPECT_EQ(town_unit_count(town, kHall, false), 1 + c.counted);
        EXPECT_EQ(town_unit_count(town, kHall, true), 1) << "completed-only counts the standing hall";
        int32_t minerals   = 1000;
        int32_t gas        = 1000;
        player_minerals[0] = 1000;
        ai_budget_pending_builds(0, &minerals, &gas);
        EXPECT_EQ(minerals, 1000 - c.counted * units_dat.minerals[kHall])
            << "the budget keeps back what a worker is about to place";

        // A town that wants a second hall asks for it unless a worker is really going to put one up.
        add_town_task(town, kTownTaskUnit, 2, kHall, 80, false);
        manage_towns(0);
        int asked = 0;
        for (const std::string& r : pop_all(0)) {
            asked += r.rfind("3/" + std::to_string(kHall) + "@", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(asked, 1 - c.counted);
    }
}

TEST_F(AiTownsTest, AFoundingInARectangleOfLinkedUnitsIsCentredOnTheRectangle) {
    base(640, 480, 2);
    ASSERT_NE(found_town_at(0, 640, 480, 0), nullptr);
    const int32_t rect[4] = {500, 400, 800, 700};
    AiTown*       town    = found_town_in_rect(0, rect, 0);
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(town->first_worker, nullptr);
    EXPECT_EQ(town->first_building, nullptr);
    EXPECT_EQ(town->centre_x, 650);
    EXPECT_EQ(town->centre_y, 550);

    const int32_t empty[4] = {1500, 1500, 1600, 1600};
    EXPECT_EQ(found_town_in_rect(0, empty, 0), nullptr) << "no unit of the player in it";
    EXPECT_EQ(town_count(0), 2);
}

TEST_F(AiTownsTest, ATownKeepsThreeGasSitesAndForgetsAFourthGasBuilding) {
    AiTown* town = new_town(0, 640, 480);
    ASSERT_NE(town, nullptr);
    town_add_unit(town, put(kHall, 640, 480));
    std::vector<CUnit*> gas;
    for (int i = 0; i < 4; ++i) {
        gas.push_back(put(kGasBuilding, 200 + 160 * i, 800));
        town_add_unit(town, gas.back());
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(town->gas_sites[i], gas[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(unit_town(gas[3]), town) << "the fourth is still a building of the town";
    EXPECT_EQ(gas_site_state(gas[0], 0), 3) << "a finished gas building of the player's race";
    EXPECT_EQ(gas_site_state(gas[0], 1), 0) << "not the gas building of the swarm race";
    EXPECT_EQ(town_gas_site(town, 3, 2), gas[1]);
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(town_place(town, 2, &x, &y));
    EXPECT_EQ(x, gas[0]->position_x);
    EXPECT_FALSE(town_place(town, 1, &x, &y)) << "no mineral unit yet";

    // A resource unit that goes is cleared from the gas sites.
    ai_resource_unit_gone(gas[1]);
    EXPECT_EQ(town->gas_sites[1], nullptr);
}

// A town whose last building other than the swarm supply unit is lost hands its units to the nearest other
// town and goes; the only town keeps its workers; a town left with nothing goes in any case.
TEST_F(AiTownsTest, ATownWithoutBuildingsGivesUp) {
    const std::vector<CUnit*> near = base(640, 480, 2);
    AiTown*                   a    = found_town_at(0, 640, 480, 0);
    AiTown*                   far  = new_town(0, 800, 800);
    AiTown*                   b    = new_town(0, 800, 480);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(far, nullptr);
    ai_forget_unit(near[0]);
    EXPECT_EQ(town_count(0), 2) << "the town without its hall went";
    EXPECT_EQ(unit_town(near[1]), b) << "its workers went to the nearest town";
    EXPECT_EQ(unit_town(near[2]), b);
    EXPECT_EQ(b->worker_count, 2);
    EXPECT_FALSE(town_is_live(a));

    // The only town left with workers stays; without them it goes.
    init_towns();
    for (CUnit* u : near) {
        u->ai = nullptr;
    }
    AiTown* only = new_town(0, 640, 480);
    town_add_unit(only, near[1]);
    town_add_unit(only, near[2]);
    ai_forget_unit(near[1]);
    EXPECT_TRUE(town_is_live(only)) << "the player's only town keeps its last worker";
    ai_forget_unit(near[2]);
    EXPECT_FALSE(town_is_live(only)) << "nothing left";
    EXPECT_EQ(town_count(0), 0);
}

TEST_F(AiTownsTest, TasksAreAddedInOrderForComputerSlotsOnly) {
    AiTown* town = new_town(0, 640, 480);
    add_town_task(town, kTownTaskUnit, 30, kWorker, 80, false);
    add_town_task(town, kTownTaskUnit, 32, kWorker, 80, false);
    add_town_task(town, kTownTaskUpgrade, 2, kUpgrade, 40, false);
    add_town_task(town, kTownTaskUnit, 3, kSoldier, 50, true);
    EXPECT_EQ(town_task_count(town->tasks[0]), 30);
    EXPECT_EQ(town_task_kind(town->tasks[1]), kTownTaskUpgrade);
    EXPECT_EQ(town_task_count(town->tasks[1]), 2);
    EXPECT_TRUE(town_task_whole_player(town->tasks[2]));
    EXPECT_EQ(town->tasks[2].priority, 50);
    for (int i = 3; i < kTownTaskCount + 5; ++i) {
        add_town_task(town, kTownTaskTech, 1, kTech, 10, false);
    }
    EXPECT_EQ(town_task_count(town->tasks[kTownTaskCount - 1]), 1) << "the list fills, then takes nothing";

    player_slots[0].type = kSlotHumanOccupied;
    AiTown* human        = new_town(0, 100, 100);
    add_town_task(human, kTownTaskUnit, 1, kWorker, 80, false);
    EXPECT_EQ(town_task_count(human->tasks[0]), 0) << "a town of a slot that is not a computer's";
}

// A shelter (125) a town's worker places after the game's first minute gets an empty post for a guard of
// type 5 when that type is of the shelter's race; where the game's data gives type 5 to another race or to
// none, the post would ask for a unit no producer of the player makes, again and again, so none is made.
TEST_F(AiTownsTest, AShelterGetsAGuardPostOnlyForATypeOfItsOwnRace) {
    constexpr int kShelter      = 125;
    constexpr int kShelterGuard = 5;
    struct Case {
        const char* what;
        uint8_t     guard_group;
        int         posts;
    } cases[] = {
        {"a guard of the shelter's race", kGroupHuman, 1},
        {"a guard of another race", kGroupSwarm, 0},
        {"a guard of no race", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        init_guards();
        clone_type(kBarracks, kShelter);
        units_dat.group_flags[kShelter]      = kGroupHuman | kGroupBuilding;
        units_dat.group_flags[kShelterGuard] = c.guard_group;
        elapsed_game_seconds                 = 61;
        const std::vector<CUnit*> units      = base(640, 480, 1);
        AiTown*                   town       = found_town_at(0, 640, 480, 0);
        ASSERT_NE(town, nullptr);
        CUnit* shelter = put(kShelter, 1000, 480);
        ai_building_placed(units[1], shelter);
        EXPECT_EQ(unit_town(shelter), town);
        int posts = 0;
        for (const AiGuard* g = first_guard(0); g != nullptr; g = next_guard(g)) {
            if (g->type == kShelterGuard) {
                ++posts;
                EXPECT_EQ(g->unit, nullptr);
                EXPECT_EQ(g->home_x, shelter->position_x);
                EXPECT_EQ(g->home_y, shelter->position_y);
            }
        }
        EXPECT_EQ(posts, c.posts);
    }
}

// Made and placed units join the town of whoever made or placed them; a unit that becomes another keeps
// its town; a unit of a human player is not the AI's.
TEST_F(AiTownsTest, MadeAndPlacedUnitsJoinTheirMakersTown) {
    const std::vector<CUnit*> units = base(640, 480, 1);
    AiTown*                   town  = found_town_at(0, 640, 480, 0);
    ASSERT_NE(town, nullptr);
    CUnit* trained = put(kWorker, 700, 600);
    ai_unit_trained(units[0], trained);
    EXPECT_EQ(unit_town(trained), town) << "the hall's new worker";
    EXPECT_EQ(town->worker_count, 2);

    CUnit* barracks = put(kBarracks, 1000, 480);
    ai_building_placed(units[1], barracks);
    EXPECT_EQ(unit_town(barracks), town) << "the worker's new building";
    EXPECT_NE(unit_building_link(barracks), nullptr);

    // A worker that becomes its building (the swarm race's way) leaves the worker list for the building list.
    ASSERT_TRUE(change_unit_type(trained, kSupply));
    ai_worker_became_building(trained);
    EXPECT_EQ(unit_town(trained), town);
    EXPECT_NE(unit_building_link(trained), nullptr);
    EXPECT_EQ(unit_worker_link(trained), nullptr);
    EXPECT_EQ(town->worker_count, 1);

    // A type change in place keeps the town: the hall becomes the town's main building again.
    ai_unit_changed(units[0]);
    EXPECT_EQ(unit_town(units[0]), town);
    EXPECT_EQ(town->main_building, units[0]);

    CUnit* theirs = put(kWorker, 300, 900, 1);
    CUnit* made   = put(kWorker, 340, 900, 1);
    ai_unit_trained(theirs, made);
    EXPECT_EQ(made->ai, nullptr) << "a human player's units are left alone";
}

// Opcode 58 walks the regions around the town's centre, counting their tiles (again each time one is
// reached), and jumps only when the walk ends below amount x 32 tiles: a town in a walled pocket has
// little ground, one in the open has plenty.
TEST(AiGroundWalk, ATownInASmallPocketJumpsAndOneInTheOpenGoesOn) {
    test_support::PathTestMap map(64, 64);
    map.set_tiles(0, 0, 64, 64, true);
    map.set_tiles(8, 8, 9, 17, false);  // a 8 x 8 pocket with walls all round
    map.set_tiles(16, 8, 17, 17, false);
    map.set_tiles(8, 8, 17, 9, false);
    map.set_tiles(8, 16, 17, 17, false);
    test_support::BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    init_towns();
    AiTown* pocket = new_town(0, 12 * 32 + 16, 12 * 32 + 16);
    AiTown* open   = new_town(0, 40 * 32, 40 * 32);
    ASSERT_NE(pocket, nullptr);
    struct Case {
        AiTown*     town;
        uint32_t    amount;
        bool        jumps;
        const char* what;
    };
    const Case cases[] = {
        {pocket, 1, false, "32 tiles: the pocket's 49 are enough"},
        {pocket, 10, true, "320 tiles: the pocket has too few"},
        {open, 10, false, "the open ground has them"},
        {pocket, 0, false, "an amount of 0 never jumps"},
    };
    const AiOpcodeRoutine routine = ai_control_opcode_routine(58);
    ASSERT_NE(routine, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AiScriptThread thread{};
        thread.town     = c.town;
        thread.position = 77;
        AiOpcodeCall call{&thread, 58, 70, {c.amount, 500, 0}, nullptr};
        EXPECT_EQ(routine(call), AiStep::next);
        EXPECT_EQ(thread.position, c.jumps ? 500u : 77u);
    }
    init_towns();
}

// --- the heap and the banker
// ---------------------------------------------------------------------------------------------------------

TEST_F(AiTownsTest, RequestsComeOffTheHeapByPriority) {
    for (int priority : {10, 90, 40, 90, 70, 5, 200, 40}) {
        ai_request(0, kRequestFree, kSoldier, priority, nullptr);
    }
    EXPECT_EQ(pop_all(0), (std::vector<std::string>{"8/0@200", "8/0@90", "8/0@90", "8/0@70", "8/0@40",
                                                    "8/0@40", "8/0@10", "8/0@5"}));
    EXPECT_EQ(top_request_kind(0), kRequestNone);
    ai_request_drop(0);  // popping an empty heap changes nothing
    EXPECT_EQ(ai_player(0)->request_count, 0);

    // A full heap: the 64th request takes index 62's place and the top stays.
    ai_request(0, kRequestFree, kSoldier, 250, nullptr);
    for (int i = 1; i < kAiRequestSlots; ++i) {
        ai_request(0, kRequestFree, kWorker, 1, nullptr);
    }
    ASSERT_EQ(ai_player(0)->request_count, kAiRequestSlots);
    ai_request(0, kRequestFree, kHall, 100, nullptr);
    EXPECT_EQ(ai_player(0)->request_count, kAiRequestSlots);
    EXPECT_EQ(top_request_id(0), kSoldier);
    ai_request_drop(0);
    EXPECT_EQ(top_request_id(0), kHall) << "the replacing entry rose to the top once the old top went";
}

TEST_F(AiTownsTest, TypeLimitsKeepRequestsOut) {
    AiPlayer* r              = ai_player(0);
    r->type_limits[kSoldier] = 255;
    r->type_limits[kWorker]  = 2;
    put(kWorker, 300, 300);
    ai_request(0, kRequestFree, kSoldier, 50, nullptr);
    EXPECT_EQ(r->request_count, 0) << "a limit of 255 never asks";
    ai_request(0, kRequestWorker, kWorker, 50, nullptr);
    EXPECT_EQ(r->request_count, 1) << "one worker of two";
    put(kWorker, 340, 300);
    EXPECT_TRUE(type_limit_reached(0, kWorker));
    ai_request(0, kRequestWorker, kWorker, 50, nullptr);
    EXPECT_EQ(r->request_count, 1);
    ai_request(0, kRequestBuilding, kWorker, 50, nullptr);
    EXPECT_EQ(r->request_count, 2) << "limits hold only for the unit kinds";
    EXPECT_FALSE(type_limit_reached(0, 300)) << "no limit past the classic types";
}

TEST_F(AiTownsTest, TheBankerReservesAndReleasesCosts) {
    units_dat.minerals[kBarracks] = 150;
    units_dat.gas[kBarracks]      = 25;
    units_dat.minerals[kWorker]   = 50;
    put(kHall, 640, 480);  // supply for the cost checks
    AiPlayer* r        = ai_player(0);
    AiTown*   town     = new_town(0, 640, 480);
    r->budget_minerals = 500;
    r->budget_gas      = 100;
    ai_request_for_town(0, town, kTownTaskUnit, kBarracks, 90);
    ai_request_for_town(0, town, kTownTaskUnit, kWorker, 60);
    EXPECT_EQ(r->reserved_minerals, 200);
    EXPECT_EQ(r->reserved_gas, 25);
    EXPECT_EQ(top_request_kind(0), kRequestBuilding);
    EXPECT_EQ(top_request_data(0), town);

    ai_request_done(0);  // the barracks was placed: off the reservations and the budget
    EXPECT_EQ(r->reserved_minerals, 50);
    EXPECT_EQ(r->reserved_gas, 0);
    EXPECT_EQ(r->budget_minerals, 350);
    EXPECT_EQ(r->budget_gas, 75);
    EXPECT_EQ(top_request_kind(0), kRequestWorker);
    ai_request_drop(0);  // dropped: off the reservations only
    EXPECT_EQ(r->reserved_minerals, 0);
    EXPECT_EQ(r->budget_minerals, 350);

    // Reservations never fall below 0; a morphed type's own request only pops.
    ai_request(0, kRequestBuilding, kBarracks, 10, town);
    ai_request_done(0);
    EXPECT_EQ(r->reserved_minerals, 0);
    EXPECT_EQ(r->budget_minerals, 200);
    ai_request_unit(0, nullptr, kMorphedUnit, 70, 0, true);
    EXPECT_EQ(pop_all(0), (std::vector<std::string>{"1/63@70", "1/61@69", "1/61@69"}))
        << "the two units it is made from follow one priority lower";

    // The budget covers a cost check only as far as it reaches.
    player_minerals[0] = 1000;
    r->budget_minerals = 40;
    r->budget_supply   = 100;
    EXPECT_FALSE(ai_can_pay_unit(0, kWorker)) << "the player has the money, the budget does not";
    r->budget_minerals = 50;
    EXPECT_TRUE(ai_can_pay_unit(0, kWorker));
    r->flags |= kAiArmyStronger;
    ai_request_unit(0, nullptr, kSoldier, 70, 0, false);
    EXPECT_EQ(r->request_count, 0) << "an unforced request while the army is the stronger";
}

TEST_F(AiTownsTest, ResourceSharesFollowTheReservations) {
    struct Case {
        int32_t reserved_minerals, reserved_gas, minerals, gas;
        int     want_minerals, want_gas;
    };
    const Case cases[] = {
        {100, 0, 0, 0, 100, 0},         // no gas wanted
        {0, 100, 0, 0, 0, 100},         // only gas wanted
        {300, 200, 1000, 100, 0, 100},  // minerals in hand, gas short
        {300, 100, 1000, 500, 75, 25},  // both in hand: in proportion
        {300, 100, 100, 500, 100, 0},   // minerals short, gas in hand
        {300, 100, 100, 50, 75, 25},    // both short: in proportion
    };
    for (const Case& c : cases) {
        AiPlayer* r          = ai_player(0);
        r->reserved_minerals = c.reserved_minerals;
        r->reserved_gas      = c.reserved_gas;
        player_minerals[0]   = c.minerals;
        player_gas[0]        = c.gas;
        int m                = -1;
        int g                = -1;
        resource_shares(0, &m, &g);
        EXPECT_EQ(m, c.want_minerals) << c.reserved_minerals << "/" << c.reserved_gas;
        EXPECT_EQ(g, c.want_gas) << c.reserved_minerals << "/" << c.reserved_gas;
    }
}

// --- the town step
// ---------------------------------------------------------------------------------------------------------

TEST_F(AiTownsTest, TheTownStepTurnsMissingTasksIntoRequestsByPriority) {
    base(640, 480, 3);
    AiTown* town = found_town_at(0, 640, 480, 0);
    ASSERT_NE(town, nullptr);
    town->wanted_workers = 5;
    add_town_task(town, kTownTaskUnit, 1, kHall, 95, false);    // has it
    add_town_task(town, kTownTaskUnit, 9, kWorker, 60, false);  // 5 wanted, 3 there
    add_town_task(town, kTownTaskUnit, 2, kBarracks, 90, false);
    add_town_task(town, kTownTaskUpgrade, 2, kUpgrade, 40, false);
    add_town_task(town, kTownTaskTech, 1, kTech, 30, false);
    manage_towns(0);
    const std::vector<std::string> all = {"3/111@90", "3/111@90", "4/7@60", "4/7@60",
                                          "5/3@40",   "5/3@40",   "6/5@30"};
    EXPECT_EQ(pop_all(0), all);
    EXPECT_NE(ai_player(0)->flags & kAiResearchDone, 0)
        << "the research flag is cleared only by script players";

    // Under attack the unit tasks wait; upgrades and techs are still asked for.
    town->danger_countdown = 1;
    manage_towns(0);
    EXPECT_EQ(pop_all(0), (std::vector<std::string>{"5/3@40", "5/3@40", "6/5@30"}));

    // A player that follows its scripts closely lowers each further research by one.
    town->danger_countdown = 0;
    set_ai_player_flag(0, kAiScriptFlag);
    manage_towns(0);
    EXPECT_EQ(pop_all(0), (std::vector<std::string>{"3/111@90", "3/111@90", "4/7@60", "4/7@60", "5/3@40",
                                                    "5/3@39", "6/5@28"}));
    EXPECT_EQ(ai_player(0)->flags & kAiResearchDone, 0);
}

// A town whose hall stands and that has lost its workers takes them from another town of the player. A town
// that has no building yet gives its workers too, since no town step gives them a job there (an expansion
// whose hall its player cannot pay for would else hold them idle for good); a hall going up and a town that
// has buildings keep theirs.
TEST_F(AiTownsTest, ATownWithItsHallTakesTheWorkersATownWithoutBuildingsHolds) {
    struct Case {
        const char* what;
        int         building;  // what the other town has: -1 nothing
        bool        completed;
        int         moved;  // workers that come over in one town step
    } cases[] = {
        {"a town with no building", -1, false, 4},
        {"a town whose hall is going up", kHall, false, 0},
        {"a town with a building and no hall", kBarracks, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        CUnit* hall = put(kHall, 640, 480);
        hall->status |= kUnitCompleted;
        AiTown* town = found_town_at(0, 640, 480, 0);
        ASSERT_NE(town, nullptr);
        ASSERT_TRUE(unit_is_resource_depot(town->main_building));
        town->wanted_workers = 4;
        AiTown* other        = new_town(0, 1600, 1400);
        ASSERT_NE(other, nullptr);
        if (c.building >= 0) {
            CUnit* b = put(c.building, 1600, 1400);
            if (!c.completed) {
                b->status &= ~kUnitCompleted;
            }
            town_add_unit(other, b);
        }
        for (int i = 0; i < 5; ++i) {
            CUnit* w = put(kWorker, 1500 + 24 * i, 1500);
            ASSERT_NE(w->status & kUnitCompleted, 0u);
            town_add_unit(other, w);
        }
        manage_towns(0);
        EXPECT_EQ(town->worker_count, c.moved);
        EXPECT_EQ(other->worker_count, 5 - c.moved);
    }
}

TEST_F(AiTownsTest, TheSupplyStepNeverDividesBySupplyOfNothing) {
    units_dat.supply_provided[kHall]   = 0;
    units_dat.supply_required[kWorker] = 2;
    base(640, 480, 3);
    AiTown* town = found_town_at(0, 640, 480, 0);
    ASSERT_NE(town, nullptr);
    units_dat.supply_provided[kSupply] = 0;
    request_supply(town);
    EXPECT_EQ(ai_player(0)->request_count, 0) << "a supply unit that provides nothing is not asked for";
    units_dat.supply_provided[kSupply] = 16;
    request_supply(town);
    EXPECT_EQ(pop_all(0), (std::vector<std::string>{"3/109@140"})) << "no supply free: urgent";
}

// --- the worker step
// ---------------------------------------------------------------------------------------------------------

// A town of 10 workers on resource area 1 (one geyser, with the town's own gas building on it).
class AiTownWorkers : public AiTownsTest {
protected:
    AiTown* gas_town() {
        std::memset(&resource_areas, 0, sizeof resource_areas);
        resource_areas.count    = 1;
        resource_areas.areas[1] = ResourceArea{640, 480, 8, 1, 1, kAreaOccupied, 3000, 5000};
        AiTown* town            = new_town(0, 640, 480);
        town_add_unit(town, put(kHall, 640, 480));
        gas_ = put(kGasBuilding, 900, 480);
        town_add_unit(town, gas_);
        for (int i = 0; i < 10; ++i) {
            town_add_unit(town, put(kWorker, 400 + 32 * i, 700));
        }
        town->resource_area = 1;
        town->area_changed  = 0;  // the gas site stays the town's own building
        town->mineral_unit  = put(kMinerals, 640, 300, kNeutralPlayer);
        return town;
    }
    static std::string jobs(const AiTown* town) {
        std::string out;
        for (const AiWorkerLink* w = town->first_worker; w != nullptr; w = next_worker(w)) {
            out += std::to_string(w->job);
        }
        return out;
    }
    CUnit* gas_ = nullptr;
};

TEST_F(AiTownWorkers, WorkersDivideBetweenMineralsAndGasByTheShares) {
    struct Case {
        const char* what;
        int32_t     reserved_minerals, reserved_gas, gas;
        const char* jobs;
    };
    const Case cases[] = {
        {"a gas share of 30: three on the gas site", 70, 30, 100, "2221111111"},
        {"no gas wanted and gas in store: all on minerals", 100, 0, 900, "1111111111"},
        {"no gas wanted, little gas: the low-gas floor of 10 workers", 100, 0, 100, "2211111111"},
        {"all gas wanted: four a geyser", 0, 100, 900, "2222111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AiTown*   town       = gas_town();
        AiPlayer* r          = ai_player(0);
        r->reserved_minerals = c.reserved_minerals;
        r->reserved_gas      = c.reserved_gas;
        player_minerals[0]   = 1000;
        player_gas[0]        = c.gas;
        assign_town_jobs(town);
        EXPECT_EQ(jobs(town), c.jobs);
        EXPECT_EQ(town->gas_sites[0], gas_);
        EXPECT_GT(town->wanted_workers, 0) << "the area's worker need";
    }
}

TEST_F(AiTownWorkers, AnIdleWorkerIsRetriedAndAPoorTownExpands) {
    AiTown* town = gas_town();
    // A second, free area for the expansion.
    resource_areas.count              = 2;
    resource_areas.areas[2]           = ResourceArea{1600, 1400, 8, 1, 0, 0, 8 * 1500, 5000};
    AiWorkerLink* idle                = town->first_worker;
    elapsed_game_seconds              = 60;
    player_minerals[0]                = 100;
    AiScriptThread* thread            = nullptr;
    ai_player(0)->expansion_script    = 7;
    ai_frame_state.worker_step_cursor = kAiClassicPlayers - 1;  // the next step is player 0's
    ai_worker_step();
    EXPECT_EQ(idle->retries, 1) << "60 seconds without a sign of work";
    EXPECT_EQ(idle->countdown, 10);
    EXPECT_EQ(idle->stamp, 60u);
    EXPECT_EQ(idle->unit->order_id, kOrderComputerIdle);
    for (AiScriptThread* t = ai_thread_run_list.head; t != nullptr; t = t->next) {
        thread = t;
    }
    ASSERT_NE(thread, nullptr) << "a town short of mining slots starts its expansion script";
    EXPECT_EQ(thread->position, 7u);
    EXPECT_EQ(thread->flags >> kAiThreadAreaShift, 2u) << "for the free area";
    EXPECT_NE(area_flags(2) & kAreaClaimed, 0) << "the chosen area is claimed, never chosen twice";
    EXPECT_EQ(ai_choose_expansion(0, 1, 2), 0);
}

// A computer's swarm worker sent to put up a building that needs creep where there is none is refused as it
// reaches the site, goes back to its computer's idle order and then gathers for its town; nor does the
// town count the building it was refused as on its way. (It took its type's Stop order and stood at the
// refused site for the rest of the game.)
TEST_F(AiTownsTest, ASwarmWorkerRefusedAtItsSiteGoesBackToItsComputersWork) {
    player_slots[0].race                         = 0;
    units_dat.return_to_idle_order[kSwarmWorker] = 1;  // the type's own: Stop
    player_minerals[0]                           = 1000;
    AiTown* town                                 = new_town(0, 640, 480);
    town_add_unit(town, put(kSwarmHall, 640, 480));
    CUnit* field       = put(kMinerals, 640, 300, kNeutralPlayer);
    town->mineral_unit = field;
    // The worker stands where it walks to first, just above the site, so that it is refused at once.
    CUnit* worker = put(kSwarmWorker, 900, 633);
    town_add_unit(town, worker);
    ASSERT_NE(unit_worker_link(worker), nullptr);
    clear_order_queue(worker);
    order_unit_with_type_at_point(worker, 25, production_scene::kSwarmPit, 900, 640);
    unit_clear_queue(worker);
    unit_queue_production(worker, production_scene::kSwarmPit);
    EXPECT_EQ(town_unit_count(town, production_scene::kSwarmPit, false), 1) << "on its way";
    int frame = 0;
    for (; frame < 600 && (worker->order_id == 25 || worker->order_id == 70); ++frame) {
        step_units();
    }
    ASSERT_LT(frame, 600) << "the worker never reached its site";
    EXPECT_EQ(worker->unit_type, kSwarmWorker) << "nothing was put up without creep";
    EXPECT_EQ(worker->order_id, kOrderComputerIdle);
    EXPECT_EQ(town_unit_count(town, production_scene::kSwarmPit, false), 0);
    constexpr int kOrderGather = 79;
    for (frame = 0; frame < 600 && worker->order_id != kOrderGather; ++frame) {
        step_units();
    }
    EXPECT_EQ(worker->order_id, kOrderGather) << "the town's worker step sends it to gather";
    EXPECT_EQ(worker->order_target_unit, field);
}

// A town whose fields are mined out looks for another area as a town short of work does; one whose fields
// give its workers all the work they can take stays. (A town with no field left once counted as one with
// work enough: the sides that had mined their fields dry never founded another base, and the last of a
// large game's sides stood without minerals to the frame cap.)
TEST_F(AiTownWorkers, ATownWhoseFieldsAreMinedOutExpandsAndAWellFedOneStays) {
    struct Case {
        const char* what;
        uint8_t     fields;
        uint32_t    minerals;
        bool        expands;
    };
    const Case cases[] = {
        {"every field mined out", 0, 0, true},
        {"fields for twenty workers", 10, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        gas_town();
        resource_areas.areas[1].mineral_fields = c.fields;
        resource_areas.areas[1].minerals       = c.minerals;
        resource_areas.count                   = 2;
        resource_areas.areas[2]                = ResourceArea{1600, 1400, 8, 1, 0, 0, 8 * 1500, 5000};
        player_minerals[0]                     = 100;
        ai_player(0)->expansion_script         = 7;
        ai_frame_state.worker_step_cursor      = kAiClassicPlayers - 1;  // the next step is player 0's
        ai_worker_step();
        const AiScriptThread* thread = nullptr;
        for (const AiScriptThread* t = ai_thread_run_list.head; t != nullptr; t = t->next) {
            thread = t;
        }
        if (!c.expands) {
            EXPECT_EQ(thread, nullptr);
            EXPECT_EQ(area_flags(2) & kAreaClaimed, 0);
            continue;
        }
        ASSERT_NE(thread, nullptr) << "the expansion script";
        EXPECT_EQ(thread->position, 7u);
        EXPECT_EQ(thread->flags >> kAiThreadAreaShift, 2u) << "for the free area";
    }
}

// A town that has no building yet retries its workers as every town does: its lone worker, left standing
// in another order, is given its computer's idle order after a minute, whose step puts up the town's hall.
// (Never retried, the worker stood for good and the hall's request held the top of the heap over every unit
// its player asked for while thousands of minerals piled up.)
TEST_F(AiTownWorkers, ATownWithoutBuildingsRetriesItsIdleWorker) {
    AiTown* town = new_town(0, 1600, 1400);
    ASSERT_NE(town, nullptr);
    CUnit* worker = put(kWorker, 1500, 1500);
    town_add_unit(town, worker);
    ASSERT_EQ(town->has_buildings, 0);
    set_unit_order(worker, kOrderNothing);
    AiWorkerLink* link = unit_worker_link(worker);
    ASSERT_NE(link, nullptr);
    struct Step {
        uint32_t seconds;
        int      order;
        int      retries;
    };
    const Step steps[] = {{59, kOrderNothing, 0}, {60, kOrderComputerIdle, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.seconds);
        elapsed_game_seconds              = s.seconds;
        ai_frame_state.worker_step_cursor = kAiClassicPlayers - 1;  // the next step is player 0's
        ai_worker_step();
        EXPECT_EQ(worker->order_id, s.order);
        EXPECT_EQ(link->retries, s.retries);
    }
    EXPECT_EQ(link->countdown, 10);
    EXPECT_EQ(link->stamp, 60u);
}

// --- a computer player's whole town
// ---------------------------------------------------------------------------------------------------------

// The human race's melee script of the fixture's script file for player 0, with a hall, four workers and a
// mineral field at its start location, run through the computer players' frame. The digest is the saved
// form of the towns and the records with the heap.
class AiTownGame : public AiTownsTest {
protected:
    std::string run_game(int frames) {
        // A fresh scene each time: in the copy the test's first run has been made as well.
        TearDown();
        SetUp();
        script_ = fixture::assemble_ai_script(fixture::demo_ai_script_text(false), false);
        EXPECT_TRUE(set_ai_script_file(kAiScriptFileClassic, script_.bytes.data(),
                                       static_cast<uint32_t>(script_.bytes.size())));
        start_locations[0] = {640, 480};
        base(640, 480, 4);
        put(kMinerals, 640, 300, kNeutralPlayer);
        put(kMinerals, 720, 300, kNeutralPlayer);
        put(kGeyser, 1000, 480, kNeutralPlayer);
        init_captains(0);
        init_captains(1);
        init_region_ai();
        const int32_t box[4] = {639, 479, 641, 481};
        start_ai_script(ai_script_id("VMCu"), 0, box);
        for (int f = 1; f <= frames; ++f) {
            ai_frame();
            if (f % 16 == 0) {
                ++elapsed_game_seconds;
            }
        }
        const std::string path = tmp_ / "game.bin";
        FILE*             file = std::fopen(path.c_str(), "wb");
        EXPECT_EQ(save_towns(file), 1);
        EXPECT_EQ(save_ai_players(file), 1);
        std::fclose(file);
        file          = std::fopen(path.c_str(), "rb");
        uint64_t hash = 1469598103934665603ull;  // FNV-1a over the saved bytes
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            hash = (hash ^ static_cast<uint64_t>(c)) * 1099511628211ull;
        }
        std::fclose(file);
        return std::to_string(hash);
    }
    void TearDown() override {
        free_captains();
        free_ai_scripts();
        AiTownsTest::TearDown();
    }

    test_support::TempFolder   tmp_;
    fixture::AssembledAiScript script_;
};

// The town step reaches player 0 at frames 57 and 121 (one player each 8 frames); its worker step after
// the first gives the town its area and its wanted workers, so the second asks for the missing ones.
TEST_F(AiTownGame, AComputerFoundsItsTownAndAsksForItsTasksAlikeInTwoProcesses) {
    const std::string digest = run_game(121);
    ASSERT_EQ(town_count(0), 1);
    const AiTown* town = first_town(0);
    EXPECT_EQ(town->worker_count, 4);
    EXPECT_NE(town->main_building, nullptr);
    EXPECT_EQ(town->resource_area, 1) << "the area of its start location";
    EXPECT_NE(town->mineral_unit, nullptr);
    EXPECT_GE(town->wanted_workers, 6);
    EXPECT_EQ(town_task_count(town->tasks[0]), 1);
    EXPECT_EQ(town->tasks[0].id, kHall);
    EXPECT_EQ(town_task_count(town->tasks[2]), 1) << "the script went on to its supply task";
    EXPECT_EQ(town->tasks[2].id, kSupply);
    EXPECT_EQ(pop_all(0), (std::vector<std::string>{"4/7@80", "4/7@80", "3/109@60"}))
        << "two more workers, then the supply building";

    ::setenv("VANTRELL_AI_TOWN_DIGEST", digest.c_str(), 1);
    test_support::run_in_child([this] {
        const char* parent = std::getenv("VANTRELL_AI_TOWN_DIGEST");
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(run_game(121), parent);
    });
}

// --- the saved chunk
// ---------------------------------------------------------------------------------------------------------

class AiTownsSaved : public AiTownsTest {
protected:
    std::vector<uint8_t> save_bytes(const char* name) {
        const std::string path = tmp_ / name;
        FILE*             f    = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(save_towns(f), 1);
        EXPECT_EQ(save_ai_players(f), 1);
        std::fclose(f);
        f = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> bytes;
        for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
            bytes.push_back(static_cast<uint8_t>(c));
        }
        std::fclose(f);
        return bytes;
    }
    int load_file(const char* name) {
        const std::string path = tmp_ / name;
        FILE*             f    = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        const int ok = load_towns(5, f) != 0 && load_ai_players(5, f) != 0 ? 1 : 0;
        std::fclose(f);
        return ok;
    }
    // Two towns with workers, buildings, tasks and a heap that names them.
    void make_towns() {
        units_ = base(640, 480, 3);
        put(kGeyser, 900, 900, kNeutralPlayer);
        AiTown* a = found_town_at(0, 640, 480, 0);
        units_.push_back(put(kBarracks, 1200, 480));
        units_.push_back(put(kWorker, 1200, 600));
        AiTown* b = found_town_at(0, 1200, 480, 0);
        add_town_task(a, kTownTaskUnit, 9, kWorker, 60, false);
        add_town_task(b, kTownTaskUpgrade, 2, kUpgrade, 40, false);
        a->wanted_workers                             = 6;
        a->danger_countdown                           = 1;
        unit_building_link(units_[4])->slot_kinds[0]  = kSlotOwnerTown;
        unit_building_link(units_[4])->slot_owners[0] = a;
        ai_request_for_town(0, a, kTownTaskUnit, kWorker, 60);
        ai_request_for_town(0, b, kTownTaskUpgrade, kUpgrade, 40);
        ai_request_free_unit(0, kSoldier, 20);
    }

    test_support::TempFolder tmp_;
    std::vector<CUnit*>      units_;
};

TEST_F(AiTownsSaved, TownsAndTheHeapSaveLoadAndSaveAlike) {
    make_towns();
    const std::vector<uint8_t> first = save_bytes("first.bin");
    AiTown* const              a     = last_town(0);
    init_towns();
    reset_ai_players();
    for (CUnit* u : units_) {
        u->ai = nullptr;
    }
    ASSERT_EQ(load_file("first.bin"), 1);
    EXPECT_EQ(save_bytes("second.bin"), first) << "save, load and save again give the same bytes";
    ASSERT_EQ(town_count(0), 2);
    EXPECT_EQ(last_town(0), a) << "the towns come back at their pool places";
    EXPECT_EQ(unit_town(units_[1]), a) << "each unit has its link again";
    EXPECT_EQ(a->worker_count, 3);
    EXPECT_EQ(a->main_building, units_[0]);
    EXPECT_EQ(unit_building_link(units_[4])->slot_owners[0], a);
    EXPECT_EQ(top_request_data(0), a) << "the heap names its towns again";
    EXPECT_EQ(pop_all(0), (std::vector<std::string>{"4/7@60", "5/3@40", "8/0@20"}));
}

// A reader that keeps the saved towns' bytes while their sources stand must see the sources change with
// every change of those bytes: of a record, of a pool's head and of what the records name (a unit's
// generation, which the records' own bytes do not hold). Each change is made over the one before it.
TEST_F(AiTownsSaved, TheSourcesChangeWheneverTheSavedTownsDo) {
    make_towns();
    const auto towns_bytes = [this] {
        const std::string path = tmp_ / "towns.bin";
        FILE*             f    = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(save_towns(f), 1);
        std::fclose(f);
        std::vector<uint8_t> bytes;
        std::string          error;
        EXPECT_TRUE(plat::read_file(path, bytes, &error)) << error;
        return bytes;
    };
    struct Change {
        const char*           what;
        std::function<void()> make;
        bool                  saved_changes;
    };
    const Change changes[] = {
        {"nothing", [] {}, false},
        {"a worker's countdown", [] { last_town(0)->first_worker->countdown += 3; }, true},
        {"a town's task priority", [] { first_town(0)->tasks[0].priority += 1; }, true},
        {"the wanted workers", [] { last_town(0)->wanted_workers = 2; }, true},
        {"the named hall's generation", [this] { ++units_[0]->generation; }, true},
        {"a worker's unit's generation", [] { ++last_town(0)->first_worker->unit->generation; }, true},
        {"a building slot's owner", [this] { unit_building_link(units_[4])->slot_owners[0] = first_town(0); },
         true},
        {"a new town", [] { new_town(0, 800, 800); }, true},
        {"a worker joins it", [] { town_add_unit(first_town(0), put(kWorker, 700, 640)); }, true},
        {"nothing again", [] {}, false},
    };
    std::vector<uint8_t> saved = towns_bytes();
    std::vector<uint8_t> sources;
    towns_save_sources(&sources);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        const std::vector<uint8_t> saved_now = towns_bytes();
        std::vector<uint8_t>       sources_now;
        towns_save_sources(&sources_now);
        EXPECT_EQ(saved_now != saved, c.saved_changes) << "the change is not one the save shows";
        EXPECT_EQ(sources_now != sources, saved_now != saved);
        saved   = saved_now;
        sources = sources_now;
    }
}

TEST_F(AiTownsSaved, DamagedTownsAreRefusedAndTheRunningOnesStay) {
    struct Damage {
        const char*                  what;
        std::function<void(AiTown*)> spoil;
    };
    const Damage damages[] = {
        {"a worker link of the building kind",
         [](AiTown* t) { t->first_worker->link.kind = kAiLinkBuilding; }},
        {"a worker on another town's list", [](AiTown* t) { t->first_worker->town = t->previous; }},
        {"a worker list that loops",
         [](AiTown* t) {
             AiWorkerLink* second = next_worker(t->first_worker);
             second->link.next    = &t->first_worker->link;
         }},
        {"a town of another player on the list", [](AiTown* t) { t->player = 3; }},
        {"a link whose unit is gone", [](AiTown* t) { t->first_worker->unit = nullptr; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        TearDown();
        SetUp();
        units_.clear();
        make_towns();
        const std::vector<uint8_t> good        = save_bytes("good.bin");
        AiTown*                    town        = last_town(0);
        AiWorkerLink               kept_first  = *town->first_worker;
        AiWorkerLink               kept_second = *next_worker(town->first_worker);
        AiTown                     kept_town   = *town;
        d.spoil(town);
        save_bytes("bad.bin");
        *town->first_worker              = kept_first;
        *next_worker(town->first_worker) = kept_second;
        *town                            = kept_town;
        // The damaged town list is first; restore the exact good state before loading the bad file.
        ASSERT_EQ(save_bytes("again.bin"), good);
        EXPECT_EQ(load_file("bad.bin"), 0);
        EXPECT_EQ(save_bytes("after.bin"), good) << "nothing changed";
    }
}

// A game larger than the classic one saves the records of its pools that were never taken without reading
// them: the bytes are those of a save that reads every record (after a load none counts as fresh), also once
// records were given back onto the free lists, whose heads are then the first never-taken records.
TEST_F(AiTownsSaved, ALargeGameSavesItsNeverTakenRecordsAsAReadOfEachRecordWould) {
    struct LargePools {
        EngineCapacities kept = engine_capacities;
        LargePools() {
            engine_capacities.units = 2 * kClassicCapacities.units;
            init_towns();
        }
        ~LargePools() { engine_capacities = kept; }
    } large;
    const int links = ai_unit_pool_capacity();
    const int towns = ai_town_capacity();
    ASSERT_FALSE(ai_pools_classic());
    make_towns();
    // A third town of one worker gives up (it has no buildings), and a worker leaves the first town.
    units_.push_back(put(kWorker, 2000, 480));
    AiTown* const third = found_town_at(0, 2000, 480, 0);
    ASSERT_NE(third, nullptr);
    town_give_up(third);
    ASSERT_EQ(town_count(0), 2);
    ASSERT_EQ(town_remove_unit(units_[2]), 1);
    const TownPoolsFresh fresh = town_pools_fresh();
    EXPECT_GT(fresh.towns, 0);
    EXPECT_LT(fresh.towns, 10);
    EXPECT_GT(fresh.workers, 0);
    EXPECT_LT(fresh.workers, 20);
    EXPECT_LT(fresh.buildings, 20);
    // What the save takes for granted: every record from there on is as the set-up made it.
    for (int i = fresh.towns; i < towns; ++i) {
        AiTown made;
        std::memset(static_cast<void*>(&made), 0, sizeof made);
        made.previous = i > 0 ? &ai_towns[i - 1] : nullptr;
        made.next     = i + 1 < towns ? &ai_towns[i + 1] : nullptr;
        ASSERT_EQ(std::memcmp(&made, &ai_towns[i], sizeof made), 0) << "town " << i;
    }
    for (int i = fresh.workers; i < links; ++i) {
        AiWorkerLink made;
        std::memset(static_cast<void*>(&made), 0, sizeof made);
        made.link.prev = i > 0 ? &ai_worker_links[i - 1].link : nullptr;
        made.link.next = i + 1 < links ? &ai_worker_links[i + 1].link : nullptr;
        ASSERT_EQ(std::memcmp(&made, &ai_worker_links[i], sizeof made), 0) << "worker link " << i;
    }
    const std::vector<uint8_t> first = save_bytes("large.bin");
    init_towns();
    reset_ai_players();
    for (CUnit* u : units_) {
        u->ai = nullptr;
    }
    ASSERT_EQ(load_file("large.bin"), 1);
    // The records the save left out (those past the whole runs it wrote) were made again by the load: they
    // are fresh ones, and the next save leaves them out again, byte for byte.
    const TownPoolsFresh loaded = town_pools_fresh();
    EXPECT_GE(loaded.towns, fresh.towns);
    EXPECT_LT(loaded.towns, kAiTownRoom) << "a loaded pool's left-out records are fresh";
    EXPECT_GE(loaded.workers, fresh.workers);
    EXPECT_EQ(save_bytes("again.bin"), first);
    // The next game's set-up starts every bound again: what this game took says nothing of the next one,
    // whose save and hash would otherwise read records it never took.
    init_towns();
    const TownPoolsFresh next = town_pools_fresh();
    EXPECT_EQ(next.towns, 0) << "a new set-up of the same size starts the bound again";
    EXPECT_EQ(next.workers, 0);
    EXPECT_EQ(next.buildings, 0);
}

// At the classic capacities too the records that were never taken are saved without reading them: the bytes
// are those of a save that reads every record, with records taken and given back at the front, and with the
// town pool taken up to its last record, then a town given back and one founded again.
TEST_F(AiTownsSaved, AClassicGameSavesItsNeverTakenRecordsAsAReadOfEachRecordWould) {
    struct ClassicPools {
        EngineCapacities kept = engine_capacities;
        ~ClassicPools() {
            engine_capacities = kept;
            init_towns();
        }
    } classic;
    // A set-up at another size first: after a load every record counts as read for the size it was made at.
    const auto classic_pools = [this] {
        engine_capacities.units = 2 * kClassicCapacities.units;
        init_towns();
        engine_capacities.units = kClassicCapacities.units;
        init_towns();
        reset_ai_players();
        for (CUnit* u : units_) {
            u->ai = nullptr;
        }
    };
    const auto round_trip = [this](const char* what) {
        SCOPED_TRACE(what);
        const std::vector<uint8_t> first = save_bytes("classic.bin");
        ASSERT_EQ(load_file("classic.bin"), 1);
        EXPECT_EQ(save_bytes("again.bin"), first);
    };
    classic_pools();
    ASSERT_TRUE(ai_pools_classic());
    const int towns = ai_town_capacity();
    make_towns();
    units_.push_back(put(kWorker, 2000, 480));
    AiTown* const third = found_town_at(0, 2000, 480, 0);
    ASSERT_NE(third, nullptr);
    town_give_up(third);
    ASSERT_EQ(town_remove_unit(units_[2]), 1);
    const TownPoolsFresh fresh = town_pools_fresh();
    EXPECT_LT(fresh.towns, 10) << "the bound holds at the classic capacities";
    EXPECT_LT(fresh.workers, 20);
    round_trip("records taken and given back at the front");

    // Every town record taken, the last one too, then (in another game) the first given back and taken again.
    for (const bool again : {false, true}) {
        classic_pools();
        std::vector<AiTown*> founded;
        for (int i = 0; i < towns; ++i) {
            founded.push_back(found_town_at(0, 64 + i % 10 * 192, 64 + i / 10 * 192, 0));
            ASSERT_NE(founded.back(), nullptr) << "town " << i;
        }
        EXPECT_EQ(found_town_at(0, 1000, 1000, 0), nullptr) << "the pool is full";
        EXPECT_GE(town_pools_fresh().towns, towns);
        if (again) {
            // A town that gathered nothing is freed in any case.
            const auto empty = std::find_if(founded.begin(), founded.end(), [](const AiTown* t) {
                return t->first_building == nullptr && t->first_worker == nullptr;
            });
            ASSERT_NE(empty, founded.end());
            town_give_up(*empty);
            ASSERT_NE(found_town_at(0, 1000, 1000, 0), nullptr);
        }
        round_trip(again ? "a town given back and one founded again"
                         : "the town pool taken to its last record");
    }
}

TEST_F(AiTownsSaved, ExtendedPlayersKeepTheirTownsThroughASave) {
    extended_players_enabled                = true;
    get_player_slot(player_slots, 40)->type = kSlotComputerGame;
    put(kWorker, 500, 500, 40);
    AiTown* town = found_town_at(40, 500, 500, 0);
    ASSERT_NE(town, nullptr);
    add_town_task(town, kTownTaskUnit, 4, kWorker, 70, false);
    const std::vector<uint8_t> first = save_bytes("ext.bin");
    init_towns();
    ASSERT_EQ(load_file("ext.bin"), 1);
    EXPECT_EQ(first_town(40), town);
    EXPECT_EQ(save_bytes("ext2.bin"), first);
    get_player_slot(player_slots, 40)->type = kSlotInactive;
    extended_players_enabled                = false;
}

}  // namespace
