// The computer players' unit orders on the unit scene: order 156 lets a town's producer serve the top of
// the request heap when the player can pay, a worker build at a legal spot or gather, and an idle producer
// of a rich player make surplus units. Player 0 is a computer of the human race, player 1 a human enemy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/ai/AiRequests.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/AiUnitOrders.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/Sai_path_areas.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/map/mapload.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/economy/CUnitProduction.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "tests/support/ai_seats.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using production_scene::clone_type;
using production_scene::kBarracks;

constexpr int kSupply = 109;  // the human race's supply building, built by the town's workers
constexpr int kNoType = 228;

class AiUnitOrders : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        std::memcpy(saved_alliances_, player_alliances, sizeof saved_alliances_);
        // A map an earlier test loaded leaves its start locations, each of which would be an area of its own.
        std::memcpy(saved_starts_, start_locations, sizeof saved_starts_);
        std::memset(start_locations, 0, sizeof start_locations);
        scene_.start();
        production_scene::make_types();
        // The engine's own requirement lists, as a dat file that leaves them to it.
        for (uint16_t& w : units_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        for (uint16_t& w : orders_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        clone_type(kHall, kSupply);
        units_dat.flags[kSupply] = kTypeBuilding;
        production_scene::set_box(kSupply, 32, 32);
        for (int t = 0; t < kClassicUnitTypes; ++t) {
            units_dat.ai_idle_order[t] = kOrderComputerIdle;
        }
        units_dat.supply_provided[kHall] = 200;
        units_dat.minerals[kWorker]      = 50;
        units_dat.minerals[kSupply]      = 100;
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}});
        player_slots[0].race = 1;
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            player_minerals[s] = 0;
            player_gas[s]      = 0;
        }
        elapsed_game_seconds = 0;
        init_towns();
        reset_ai_players();
        init_captains(0);
        init_captains(1);
        hall_   = production_scene::put(kHall, 640, 480, 0);
        worker_ = production_scene::put(kWorker, 560, 600, 0);
        ASSERT_NE(hall_, nullptr);
        ASSERT_NE(worker_, nullptr);
        town_ = found_town_at(0, 640, 480, 0);
        ASSERT_NE(town_, nullptr);
        ASSERT_NE(unit_building_link(hall_), nullptr);
        ASSERT_NE(unit_worker_link(worker_), nullptr);
    }
    void TearDown() override {
        free_captains();
        init_towns();
        reset_ai_players();
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        std::memcpy(player_alliances, saved_alliances_, sizeof saved_alliances_);
        std::memcpy(start_locations, saved_starts_, sizeof saved_starts_);
    }

    // pay: the player has the money and the town step's budget says it may spend it.
    static void pay(int32_t minerals, int32_t gas = 0) {
        player_minerals[0]            = minerals;
        player_gas[0]                 = gas;
        ai_player(0)->budget_minerals = minerals;
        ai_player(0)->budget_gas      = gas;
        ai_player(0)->budget_supply   = 100;
    }

    // step: one run of order 156 for the unit, its order timer run out.
    static void step(CUnit* u) {
        u->order_timer = 0;
        order_ai_idle(u);
    }

    static bool queued(const CUnit* u, int type) {
        for (uint16_t t : u->build_queue) {
            if (t == type) {
                return true;
            }
        }
        return false;
    }

    Scene      scene_;
    CUnit*     hall_   = nullptr;
    CUnit*     worker_ = nullptr;
    AiTown*    town_   = nullptr;
    PlayerSlot saved_slots_[kClassicPlayerSlots];
    uint8_t    saved_alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
    MapPoint16 saved_starts_[8];
};

// The top request waits while the player cannot pay for it; once it can, the town's hall trains the worker
// it asked for, the request is done and the hall's slot remembers the town.
TEST_F(AiUnitOrders, AProducerServesTheTopRequestWhenThePlayerCanPay) {
    ai_request(0, kRequestWorker, kWorker, 80, town_);
    pay(0);
    step(hall_);
    EXPECT_FALSE(queued(hall_, kWorker));
    EXPECT_EQ(top_request_kind(0), kRequestWorker) << "the request waits for the money";

    pay(500);
    step(hall_);
    EXPECT_TRUE(queued(hall_, kWorker));
    EXPECT_EQ(top_request_kind(0), kRequestNone);
    EXPECT_EQ(hall_->secondary_order_id, kOrderTrain);
    EXPECT_GT(hall_->order_timer, 0) << "the producer pauses after its step";

    // A request of another town is not this hall's to serve.
    AiTown* other = new_town(0, 1500, 1500);
    ai_request(0, kRequestWorker, kWorker, 80, other);
    const int before = ai_player(0)->request_count;
    step(hall_);
    EXPECT_EQ(ai_player(0)->request_count, before);
}

// A worker takes the town's top building request, is sent to build it at a spot the spot search found and
// the request is done; without a request it gathers from the town's mineral unit.
TEST_F(AiUnitOrders, AWorkerBuildsAtASpotThenGathers) {
    pay(500);
    ai_request(0, kRequestBuilding, kSupply, 60, town_);
    step(worker_);
    EXPECT_EQ(worker_->order_id, 30) << "the human worker's build order";
    EXPECT_EQ(worker_->build_queue[worker_->build_queue_slot], kSupply)
        << "the building waits in the worker's current slot, where placing it reads it";
    EXPECT_EQ(top_request_kind(0), kRequestNone);
    EXPECT_NE(worker_->order_target_x, 0);

    CUnit* minerals = production_scene::put(kMinerals, 640, 700, kNeutralPlayer);
    ASSERT_NE(minerals, nullptr);
    town_->mineral_unit            = minerals;
    unit_worker_link(worker_)->job = kWorkerJobMinerals;
    order_unit(worker_, kOrderComputerIdle);
    step(worker_);
    EXPECT_EQ(worker_->order_id, 79) << "gather";
    EXPECT_EQ(worker_->order_target_unit, minerals);
}

// A worker found idle three times takes no more building requests while the town has a worker retried
// less; the town's last such worker still takes them (left to nobody, the request held the top of the heap
// for good, and an expansion whose lone worker had been retried never put up its hall).
TEST_F(AiUnitOrders, ARetriedWorkerLeavesBuildingToOthers) {
    struct Case {
        const char* what;
        int         retries;
        int         other_retries;  // -1: no other worker
        int         takes;
    };
    const Case cases[] = {
        {"retried three times, another worker retried less", 3, 0, 0},
        {"retried three times, the other retried as often", 3, 3, 1},
        {"retried three times, the town's only worker", 3, -1, 1},
        {"retried twice", 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.other_retries >= 0) {
            CUnit* other = production_scene::put(kWorker, 720, 600, 0);
            ASSERT_NE(other, nullptr);
            town_add_unit(town_, other);
            unit_worker_link(other)->retries = static_cast<uint8_t>(c.other_retries);
        }
        pay(500);
        ai_request(0, kRequestBuilding, kSupply, 60, town_);
        unit_worker_link(worker_)->retries = static_cast<uint8_t>(c.retries);
        EXPECT_EQ(worker_build_request(town_, worker_), c.takes);
        EXPECT_EQ(top_request_kind(0), c.takes ? kRequestNone : kRequestBuilding);
    }
}

// Defence buildings go where a captain asked for one: a shelter (125) near the centre of the first region
// that wants one, whose wish is then cleared and whose idle captain takes the spot's region up as a strongly
// held base; a tower (124) near its wanted region. Without a wish, both go beside the town.
TEST_F(AiUnitOrders, DefenceBuildingsGoWhereACaptainWantsThem) {
    constexpr int kShelter = 125;
    constexpr int kTower   = 124;
    for (int type : {kShelter, kTower}) {
        clone_type(kSupply, type);
        units_dat.minerals[type] = 100;
    }
    // What the human race needs before it may build them: soldiers' barracks and its engineering hall.
    clone_type(kSupply, 122);
    for (int type : {kBarracks, 122}) {
        production_scene::put(type, type == kBarracks ? 900 : 300, 300, 0)->status |= kUnitCompleted;
    }
    int32_t        far_x = 0;
    int32_t        far_y = 0;
    const uint16_t far   = region_at(1500, 1500);
    region_center_xy(far, &far_x, &far_y);
    struct Case {
        int  type;
        bool wanted;
    } cases[] = {{kShelter, true}, {kTower, true}, {kShelter, false}, {kTower, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << (c.wanted ? " wanted far away" : " not wanted"));
        AiCaptain* captain = captain_at(0, far);
        captain->state     = kCaptainIdle;
        captain->flags     = 0;
        if (c.wanted) {
            captain->flags = c.type == kShelter ? kCaptainWantsType125 : kCaptainWantsType124;
        }
        pay(500);
        ai_request(0, kRequestBuilding, c.type, 60, town_);
        unit_worker_link(worker_)->retries = 0;
        ASSERT_EQ(worker_build_request(town_, worker_), 1);
        const int32_t x = worker_->order_target_x;
        const int32_t y = worker_->order_target_y;
        if (c.wanted) {
            EXPECT_LE(std::abs(x - far_x), 64 * 32) << "near the wanted region's centre";
            EXPECT_LT(std::abs(x - far_x) + std::abs(y - far_y), std::abs(x - 640) + std::abs(y - 480));
            EXPECT_EQ(captain->flags & (kCaptainWantsType125 | kCaptainWantsType124), 0) << "the wish is met";
        } else {
            EXPECT_LT(std::abs(x - 640) + std::abs(y - 480), std::abs(x - far_x) + std::abs(y - far_y))
                << "beside the town";
        }
        AiCaptain* spot = captain_at(0, region_at(x, y));
        ASSERT_NE(spot, nullptr);
        const bool defended = c.type == kShelter;
        EXPECT_EQ(spot->state == kCaptainDefend || spot->state == kCaptainWatch, defended)
            << "only a shelter's region is taken up as a base";
        if (defended) {
            EXPECT_NE(spot->flags & kCaptainBase, 0);
            set_captain_state(spot, kCaptainIdle);
            spot->flags = 0;
        }
    }
}

// The town step of player 0 (its budget and heap made anew) with the money given.
void town_step_of_player_0(int32_t minerals) {
    player_minerals[0] = minerals;
    ai_player(0)->flags |= kAiHasTown;
    ai_frame_state.town_step_cursor = kAiClassicPlayers - 1;
    ai_town_step();
}

// set_hall_supply: the supply the player's hall gives, counted again as its completion counts it.
void set_hall_supply(CUnit* hall, int supply) {
    remove_completed_unit(hall, false);
    units_dat.supply_provided[kHall] = supply;
    add_completed_unit(hall, false);
}

// A town short of supply asks for its supply building and a worker goes to put it up, however short it is:
// a player whose supply building fell while the supply it gave stays used has less than none free, and the
// supply building, which needs no supply, must still be paid for out of that budget.
TEST_F(AiUnitOrders, ATownShortOfSupplyPutsUpItsSupplyBuildingHoweverShort) {
    for (int i = 0; i < 5; ++i) {
        CUnit* w = production_scene::put(kWorker, 600 + 24 * i, 640, 0);
        ASSERT_NE(w, nullptr);
        town_add_unit(town_, w);
    }
    ASSERT_EQ(player_supply_used(1, 0), 12) << "six workers of 2 each";
    struct Case {
        const char* what;
        int         hall_supply;
        int32_t     free;
    } cases[] = {{"a little free", 14, 2}, {"none free", 12, 0}, {"more used than is left", 8, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_hall_supply(hall_, c.hall_supply);
        ASSERT_EQ(player_supply_free_for_type(kWorker, 0), c.free);
        order_unit(worker_, kOrderComputerIdle);
        unit_clear_queue(worker_);
        town_step_of_player_0(500);
        ASSERT_EQ(top_request_kind(0), kRequestBuilding);
        ASSERT_EQ(top_request_id(0), kSupply);
        EXPECT_EQ(ai_player(0)->budget_supply, c.free) << "the budget's supply is the free supply";
        step(worker_);
        EXPECT_EQ(worker_->order_id, 30) << "the worker goes to build";
        EXPECT_EQ(worker_->build_queue[worker_->build_queue_slot], kSupply);
        EXPECT_EQ(top_request_kind(0), kRequestNone) << "the request was served";
    }
}

// A town without workers asks for no building that only its workers could place: such a request would stay
// on top of the heap, and the hall of the player's other town, which has lost its workers, would never get
// to train the worker it asks for, though the player has the money.
TEST_F(AiUnitOrders, ATownWithoutWorkersAsksForNoBuildingItCannotPlace) {
    ASSERT_EQ(town_remove_unit(worker_), 1);
    town_->wanted_workers = 6;
    add_town_task(town_, kTownTaskUnit, 1, kHall, 80, false);
    add_town_task(town_, kTownTaskUnit, 2, kWorker, 80, false);
    add_town_task(town_, kTownTaskUnit, 1, kBarracks, 80, false);
    // A newer town (its step comes first) whose hall is still to be put up, with no worker to put it up.
    AiTown* expansion = new_town(0, 1500, 1500);
    ASSERT_NE(expansion, nullptr);
    add_town_task(expansion, kTownTaskUnit, 1, kHall, 80, false);
    town_step_of_player_0(1000);
    const AiPlayer* r = ai_player(0);
    ASSERT_EQ(r->request_count, 2);
    for (int i = 0; i < r->request_count; ++i) {
        EXPECT_EQ(r->requests[i].kind, kRequestWorker) << "request " << i;
        EXPECT_EQ(r->requests[i].data, town_) << "request " << i;
    }
    step(hall_);
    EXPECT_TRUE(queued(hall_, kWorker)) << "the hall trains the town's worker";

    // Once the town has a worker again, its building is asked for.
    town_add_unit(town_, worker_);
    town_step_of_player_0(1000);
    bool barracks = false;
    for (int i = 0; i < r->request_count; ++i) {
        barracks = barracks || (r->requests[i].kind == kRequestBuilding && r->requests[i].id == kBarracks);
    }
    EXPECT_TRUE(barracks);
}

// The supply building is asked of the oldest town that has a worker to place it: the oldest town, left
// without workers, could not, and its request would stay on top of the heap.
TEST_F(AiUnitOrders, TheSupplyBuildingIsAskedOfATownWithAWorker) {
    ASSERT_EQ(town_remove_unit(worker_), 1);
    AiTown* newer  = new_town(0, 1200, 480);
    CUnit*  worker = production_scene::put(kWorker, 1200, 600, 0);
    ASSERT_NE(newer, nullptr);
    ASSERT_NE(worker, nullptr);
    town_add_unit(newer, worker);
    set_hall_supply(hall_, 8);
    ASSERT_LE(player_supply_free_for_type(kWorker, 0), 8);
    town_step_of_player_0(500);
    ASSERT_EQ(top_request_kind(0), kRequestBuilding);
    ASSERT_EQ(top_request_id(0), kSupply);
    EXPECT_EQ(top_request_data(0), newer);
    step(worker);
    EXPECT_EQ(worker->order_id, 30) << "the newer town's worker goes to build";
    EXPECT_EQ(worker->build_queue[worker->build_queue_slot], kSupply);
}

// With an empty heap and at least 600 minerals and 300 gas an idle barracks asks its captain for its first
// type until that type's limit is reached, then for its second.
TEST_F(AiUnitOrders, SurplusProductionFollowsTheProducerTable) {
    CUnit* barracks = production_scene::put(kBarracks, 900, 480, 0);
    ASSERT_NE(barracks, nullptr);
    barracks->status |= kUnitCompleted;
    clone_type(kSoldier, 1);
    // The second type of the table needs buildings 117 and 112 of the player.
    for (int t : {112, 117}) {
        clone_type(kHall, t);
        ASSERT_NE(production_scene::put(t, 1300 + 200 * (t - 112), 1200, 0), nullptr);
    }
    struct Case {
        int32_t minerals;
        int32_t gas;
        uint8_t limit_of_0;
        int     expected;  // the type requested, -1 none
    } cases[] = {{600, 300, 0, 0}, {599, 300, 0, -1}, {600, 299, 0, -1}, {600, 300, 255, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minerals << "/" << c.gas << " limit " << int{c.limit_of_0});
        while (top_request_kind(0) != kRequestNone) {
            ai_request_drop(0);
        }
        pay(c.minerals, c.gas);
        ai_player(0)->type_limits[0] = c.limit_of_0;
        const int answer             = ai_surplus_unit(0, barracks, 50);
        EXPECT_EQ(answer, c.expected < 0 ? 0 : 1);
        if (c.expected >= 0) {
            EXPECT_EQ(top_request_kind(0), kRequestUnit);
            EXPECT_EQ(top_request_id(0), c.expected);
        }
    }
    // The player's wanted type goes first, forced, and is taken.
    ai_player(0)->type_limits[0] = 0;
    while (top_request_kind(0) != kRequestNone) {
        ai_request_drop(0);
    }
    ai_player(0)->wanted_type = kSoldier + 1;
    pay(0);
    EXPECT_EQ(ai_surplus_unit(0, barracks, 50), 1);
    EXPECT_EQ(top_request_id(0), kSoldier);
    EXPECT_EQ(ai_player(0)->wanted_type, 0);
    ai_player(0)->wanted_type = kNoType + 1;
    EXPECT_EQ(ai_surplus_unit(0, barracks, 50), 0) << "type 228 asks for nothing";
}

// Race groups: a human unit needs a human producer; the mismatch leaves requirement error 25.
TEST_F(AiUnitOrders, AProducerOfAnotherRaceDoesNotFit) {
    EXPECT_TRUE(producer_fits(kWorker, hall_));
    EXPECT_FALSE(producer_fits(kSwarmWorker, hall_));
    EXPECT_EQ(last_requirement_error(), 25);
}

// A launch building of the town makes its missile once the player can pay, unless the player may have no
// more missiles; it then still serves the heap as any producer.
TEST_F(AiUnitOrders, ALaunchBuildingMakesItsMissileWhenThePlayerMayHaveOne) {
    constexpr int kLaunchPad = 108;
    constexpr int kMissile   = 14;
    clone_type(kHall, kLaunchPad);
    units_dat.flags[kLaunchPad] = kTypeBuilding;
    production_scene::set_box(kLaunchPad, 32, 32);
    clone_type(kSoldier, kMissile);
    units_dat.minerals[kMissile] = 100;
    CUnit* pad                   = production_scene::put(kLaunchPad, 900, 480, 0);
    ASSERT_NE(pad, nullptr);
    town_add_unit(town_, pad);
    ASSERT_NE(unit_building_link(pad), nullptr);
    struct Case {
        const char* what;
        int32_t     minerals;
        uint8_t     limit;
        bool        made;
    } cases[] = {
        {"no money", 0, 0, false},
        {"no more missiles", 500, 255, false},
        {"money and room", 500, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pay(c.minerals);
        ai_player(0)->type_limits[kMissile] = c.limit;
        step(pad);
        EXPECT_EQ(queued(pad, kMissile), c.made);
        EXPECT_EQ(pad->order_id == 124, c.made);
        EXPECT_EQ(pad->secondary_order_id == kOrderTrain, c.made);
    }
}

// A rescuable unit goes to the first human player whose unit comes within 64 pixels; a rescued base brings
// every unit of its owner along.
TEST_F(AiUnitOrders, RescuedUnitsJoinTheHumanWhoFindsThem) {
    CUnit* lone     = production_scene::put(kSoldier, 300, 300, 2);
    CUnit* far      = production_scene::put(kSoldier, 1500, 1500, 3);
    CUnit* depot    = production_scene::put(kHall, 1200, 300, 3);
    CUnit* finder_a = production_scene::put(kSoldier, 300, 400, 1);
    ASSERT_NE(lone, nullptr);
    ASSERT_NE(depot, nullptr);
    ASSERT_NE(finder_a, nullptr);
    lone->order_timer = 0;
    order_rescue_wait(lone);
    EXPECT_EQ(lone->owner, 2) << "nobody within 64 pixels yet";
    EXPECT_EQ(lone->order_timer, 1);
    CUnit* finder_b = production_scene::put(kSoldier, 340, 300, 1);
    ASSERT_NE(finder_b, nullptr);
    lone->order_timer = 0;
    order_rescue_wait(lone);
    EXPECT_EQ(lone->owner, 1);

    CUnit* finder_c = production_scene::put(kSoldier, 1200, 350, 1);
    ASSERT_NE(finder_c, nullptr);
    depot->order_timer = 0;
    order_rescue_wait(depot);
    EXPECT_EQ(depot->owner, 1);
    EXPECT_EQ(far->owner, 1) << "the base's owner hands over everything";
}

}  // namespace

namespace {

// A swarm town that has its hall puts a further hall at its resource area's hall spot, 192 pixels off the
// farthest of the area's fields towards the area's centre, not beside the town's centre.
TEST_F(AiUnitOrders, ASwarmTownsFurtherHallGoesToItsAreasHallSpot) {
    init_towns();
    reset_ai_players();
    player_slots[0].race = 0;
    CUnit* hall          = production_scene::put(kSwarmHall, 640, 1000, 0);
    CUnit* worker        = production_scene::put(kSwarmWorker, 700, 1100, 0);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(worker, nullptr);
    // The area: three fields in a row and a geyser below them, far east of the town.
    for (int ty : {12, 14, 16}) {
        CUnit* f = production_scene::put(kMinerals, 44 * 32 + 32, ty * 32 + 16, kNeutralPlayer);
        ASSERT_NE(f, nullptr);
        f->variant2.resource.resource_amount = 1500;
    }
    CUnit* g = production_scene::put(production_scene::kGeyser, 40 * 32 + 64, 22 * 32 + 32, kNeutralPlayer);
    ASSERT_NE(g, nullptr);
    g->variant2.resource.resource_amount = 5000;
    ai_areas_init();
    ASSERT_EQ(ai_area_count(), 1);
    AiTown* town = found_town_at(0, 640, 1000, 1);
    ASSERT_NE(town, nullptr);
    ASSERT_EQ(town->main_building, hall);
    int32_t spot_x = 0;
    int32_t spot_y = 0;
    area_town_position(1, &spot_x, &spot_y);
    ASSERT_GT(spot_x, 1000) << "the hall spot lies by the area, far from the town's centre";

    pay(1000);
    ai_request(0, kRequestBuilding, kSwarmHall, 60, town);
    ASSERT_EQ(worker_build_request(town, worker), 1);
    const int32_t x = worker->order_target_x;
    const int32_t y = worker->order_target_y;
    // The nearest free site to the spot: clear of the fields, so a few tiles off it, and nowhere near the
    // town.
    EXPECT_LT(std::abs(x - spot_x) + std::abs(y - spot_y), 12 * 32) << x << "," << y;
    EXPECT_GT(std::abs(x - 640) + std::abs(y - 1000), 20 * 32) << x << "," << y;
    std::memset(&resource_areas, 0, sizeof resource_areas);
}

}  // namespace
