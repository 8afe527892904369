// The computer players' idle step sends a damaged machine to the town's worker to be mended and lets a unit
// inside a container look for a target; the production slots of a producer remember who asked for each
// entry as the queue moves. On the unit scene: player 0 is a computer of the human race, player 1 a human.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ai/AiTowns.h"
#include "engine/ai/AiUnitOrders.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/net/net_slots.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/economy/CUnitConstruct.h"
#include "engine/units/economy/CUnitProduction.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/ai_seats.h"
#include "tests/support/fight_scene.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;

constexpr int kOrderApproachUnit = 49;

class AiRepairAndSlots : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        std::memcpy(saved_alliances_, player_alliances, sizeof saved_alliances_);
        scene_.start();
        production_scene::make_types();
        for (uint16_t& w : units_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        for (uint16_t& w : orders_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
        for (int t = 0; t < kClassicUnitTypes; ++t) {
            units_dat.ai_idle_order[t] = kOrderComputerIdle;
        }
        units_dat.supply_provided[kHall] = 200;
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotHumanOccupied}});
        player_slots[0].race = 1;
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            player_minerals[s] = 1000;
            player_gas[s]      = 1000;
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
    }

    // A machine of the human race in the computer's army, standing idle.
    CUnit* soldier_machine(int x, int y) {
        CUnit* tank = production_scene::put(kTank, x, y, 0);
        EXPECT_NE(tank, nullptr);
        if (tank != nullptr) {
            assign_soldier(captain_of_unit(tank), tank, false);
            EXPECT_NE(tank->ai, nullptr);
        }
        return tank;
    }

    static void idle_step(CUnit* u) {
        u->order_timer = 0;
        order_ai_idle(u);
    }

    Scene      scene_;
    CUnit*     hall_   = nullptr;
    CUnit*     worker_ = nullptr;
    AiTown*    town_   = nullptr;
    PlayerSlot saved_slots_[kClassicPlayerSlots];
    uint8_t    saved_alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
};

// A damaged machine goes to the town's worker; one at full health, or a player without a town worker, does
// not.
TEST_F(AiRepairAndSlots, ADamagedMachineGoesToTheTownsWorkerToBeMended) {
    CUnit* whole = soldier_machine(900, 700);
    ASSERT_NE(whole, nullptr);
    idle_step(whole);
    EXPECT_NE(whole->order_id, kOrderApproachUnit) << "an undamaged machine stays";

    CUnit* hurt = soldier_machine(1000, 800);
    ASSERT_NE(hurt, nullptr);
    hurt->hit_points = units_dat.hit_points[kTank] / 2;
    idle_step(hurt);
    EXPECT_EQ(hurt->order_id, kOrderApproachUnit);
    EXPECT_EQ(hurt->order_target_unit, worker_) << "it approaches the town's worker";

    // Without a worker of the town, it finds nobody and its step ends without an order to approach.
    town_remove_unit(worker_);
    CUnit* alone = soldier_machine(1100, 900);
    ASSERT_NE(alone, nullptr);
    alone->hit_points = units_dat.hit_points[kTank] / 2;
    idle_step(alone);
    EXPECT_NE(alone->order_id, kOrderApproachUnit);
}

// A human town's worker is sent to mend a damaged building of its town only where the repair order can go
// on: a building that is no machine, or one still unfinished, ends that order at once, and a worker sent
// there again at each step would stand by the hall for good instead of mining.
TEST_F(AiRepairAndSlots, ATownsWorkerIsSentToMendOnlyABuildingItsRepairCanMend) {
    constexpr int kOrderRepair = 34;
    struct Case {
        const char* what;
        bool        machine;
        bool        finished;
        bool        sent;
    } cases[] = {
        {"a damaged machine", true, true, true},
        {"a damaged building that is no machine", false, true, false},
        {"an unfinished machine", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        units_dat.flags[production_scene::kBarracks] =
            kTypeBuilding | kTypeProducesUnits | (c.machine ? kTypeMechanical : 0u);
        CUnit* barracks = production_scene::put(production_scene::kBarracks, 800, 480, 0);
        ASSERT_NE(barracks, nullptr);
        if (unit_building_link(barracks) == nullptr) {
            town_add_unit(town_, barracks);
        }
        ASSERT_NE(unit_building_link(barracks), nullptr);
        barracks->hit_points = units_dat.hit_points[production_scene::kBarracks] / 2;
        if (!c.finished) {
            barracks->status &= ~kUnitCompleted;
        }
        EXPECT_EQ(unit_may_repair(worker_, barracks), c.sent);
        unit_worker_link(worker_)->countdown = 0;
        worker_ai_step(worker_);
        EXPECT_EQ(worker_->order_id == kOrderRepair && worker_->order_target_unit == barracks, c.sent)
            << "order " << worker_->order_id;
    }
}

// A damaged transport (type 11) without cargo goes to the town's worker as its special ability.
TEST_F(AiRepairAndSlots, ADamagedTransportGoesToTheTownsWorker) {
    constexpr int kTransport = 11;
    production_scene::clone_type(kSoldier, kTransport);
    CUnit* ship = production_scene::put(kTransport, 900, 300, 0);
    ASSERT_NE(ship, nullptr);
    assign_soldier(captain_of_unit(ship), ship, false);
    ship->hit_points = units_dat.hit_points[kTransport] / 3;
    EXPECT_EQ(ai_special_ability(ship), 1);
    EXPECT_EQ(ship->order_id, kOrderApproachUnit);
    EXPECT_EQ(ship->order_target_unit, worker_);
}

// A soldier of the computer inside a container takes the nearby enemy as its target on its idle step.
TEST_F(AiRepairAndSlots, AUnitInsideAContainerPicksItsTarget) {
    ASSERT_TRUE(fight_scene::load_fight_data());
    arm_soldier_weapon();
    CUnit* inside = production_scene::put(kSoldier, 800, 800, 0);
    CUnit* enemy  = production_scene::put(kSoldier, 880, 800, 1);
    ASSERT_TRUE(inside != nullptr && enemy != nullptr);
    const auto idle_inside = secondary_ai_idle;

    inside->order_timer = 0;
    idle_inside(inside);
    EXPECT_EQ(inside->order_target_unit, nullptr) << "a unit on open ground is not in a container";

    inside->status |= kUnitInBuilding;
    inside->order_timer = 0;
    idle_inside(inside);
    EXPECT_EQ(inside->order_target_unit, enemy);
    inside->status &= ~kUnitInBuilding;
}

// The producer's slots: each entry queued for an asker records it; a cancel moves the later entries' askers
// up with them, and a slot left empty asks for nothing.
TEST_F(AiRepairAndSlots, TheProductionSlotsFollowTheQueue) {
    AiBuildingLink* link = unit_building_link(hall_);
    ASSERT_NE(link, nullptr);
    AiCaptain* captain = captain_of_unit(hall_);
    ASSERT_NE(captain, nullptr);
    const int first  = hall_->build_queue_slot % kProductionSlots;
    const int second = (first + 1) % kProductionSlots;
    const int third  = (first + 2) % kProductionSlots;
    ASSERT_TRUE(unit_queue_production_for(hall_, kWorker, kSlotOwnerTown, town_));
    ASSERT_TRUE(unit_queue_production_for(hall_, kSoldier, kSlotOwnerCaptain, captain));
    ASSERT_TRUE(unit_queue_production_for(hall_, kWorker, kSlotOwnerTown, town_));
    EXPECT_EQ(link->slot_kinds[first], kSlotOwnerTown);
    EXPECT_EQ(link->slot_kinds[second], kSlotOwnerCaptain);
    EXPECT_EQ(link->slot_owners[second], captain);

    // The entry after the current one is cancelled: the third moves up into its slot, asker and all.
    unit_cancel_queue_slot(hall_, 1);
    EXPECT_EQ(hall_->build_queue[second], kWorker);
    EXPECT_EQ(link->slot_kinds[second], kSlotOwnerTown);
    EXPECT_EQ(link->slot_owners[second], town_);
    EXPECT_EQ(link->slot_kinds[third], kSlotOwnerNone) << "the emptied slot asks for nothing";
    EXPECT_EQ(link->slot_owners[third], nullptr);

    // The last entry cancelled: its slot is closed.
    unit_cancel_queue_slot(hall_, 1);
    EXPECT_EQ(link->slot_kinds[second], kSlotOwnerNone);
    EXPECT_EQ(link->slot_owners[second], nullptr);
    EXPECT_EQ(link->slot_kinds[first], kSlotOwnerTown) << "the current entry keeps its asker";

    // A producer without a building link keeps no record and queues all the same.
    CUnit* lone = production_scene::put(kHall, 1500, 1500, 1);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(unit_building_link(lone), nullptr);
    EXPECT_TRUE(unit_queue_production_for(lone, kWorker, kSlotOwnerTown, town_));
}

}  // namespace
