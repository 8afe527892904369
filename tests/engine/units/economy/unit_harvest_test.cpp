#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/game/game_loop.h"
#include "engine/motion/COrder.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/direction.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/economy/CUnitResourceSearch.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

// Runs the units' frames as a game does, the frame counter going on (path ages are read from it), and gives
// the counter back afterwards.
class GameFrames {
public:
    GameFrames() : saved_(frame_counter) {}
    ~GameFrames() { frame_counter = saved_; }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            ++frame_counter;
            step_units();
        }
    }

private:
    uint32_t saved_;
};

class Harvest : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
        units_dat.return_to_idle_order[kWorker] = kOrderNothing;
    }
    int32_t   minerals(int player) { return *player_minerals_entry(player_minerals, player); }
    Scene     scene_;
    SlotTypes slots_;
};

TEST_F(Harvest, WorkersGatherAndReturnExactTotalsOverManyTrips) {
    CUnit* hall  = put(kHall, 10 * 32 + 48, 10 * 32 + 48, 0);
    CUnit* field = put(kMinerals, 18 * 32 + 32, 11 * 32 + 16, kNeutralPlayer);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(field, nullptr);
    CUnit* a = put(kWorker, 14 * 32, 14 * 32, 0);
    CUnit* b = put(kWorker, 15 * 32, 14 * 32, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const int32_t start = minerals(0);
    order_unit_at_unit(a, 85, field);
    order_unit_at_unit(b, 85, field);
    int        most_holding = 0;
    GameFrames frames;
    for (int frame = 0; frame < 6000; ++frame) {
        frames.run(1);
        most_holding = std::max<int>(most_holding,
                                     a->variant1.worker.in_gather_queue + b->variant1.worker.in_gather_queue);
    }
    const int32_t gathered = minerals(0) - start;
    const int32_t carried  = a->variant1.worker.carried_amount + b->variant1.worker.carried_amount;
    const int32_t mined    = 1500 - field->variant2.resource.resource_amount;
    EXPECT_GT(gathered, 8 * 10) << "the workers made at least ten trips";
    EXPECT_EQ(gathered % 8, 0);
    EXPECT_EQ(gathered + carried, mined) << "every load taken from the field is delivered or carried";
    EXPECT_EQ(most_holding, 1) << "one worker at a time holds the field's slot";
}

// Gas: a worker makes the geyser its owner's gas building, builds it, then works inside it one at a time.
TEST_F(Harvest, AWorkerBuildsOnAGeyserAndBringsGasHome) {
    CUnit* hall   = put(kHall, 10 * 32 + 48, 10 * 32 + 48, 0);
    CUnit* geyser = put(kGeyser, 18 * 32 + 64, 10 * 32 + 32, kNeutralPlayer);
    CUnit* worker = put(kWorker, 14 * 32, 14 * 32, 0);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(geyser, nullptr);
    ASSERT_NE(worker, nullptr);
    geyser->variant2.resource.resource_amount  = 5000;
    *player_minerals_entry(player_minerals, 0) = 500;
    ASSERT_EQ(player_unit_count(kGeyser, kNeutralPlayer), 1u);
    worker->build_queue[worker->build_queue_slot] = kGasBuilding;
    order_unit_at_point(worker, 30, geyser->sprite->x, geyser->sprite->y);
    for (int frame = 0; frame < 3000; ++frame) {
        step_units();
    }
    EXPECT_EQ(geyser->unit_type, kGasBuilding) << "the geyser became the gas building";
    EXPECT_EQ(geyser->owner, 0);
    EXPECT_TRUE(geyser->status & kUnitCompleted);
    EXPECT_EQ(player_unit_count(kGeyser, kNeutralPlayer), 0u);
    EXPECT_EQ(player_completed_count(kGasBuilding, 0), 1u);
    EXPECT_EQ(*player_minerals_entry(player_minerals, 0), 450);
    const int32_t gas     = *player_gas_entry(player_gas, 0);
    const int32_t carried = worker->carried_kind == kCarryGas ? worker->variant1.worker.carried_amount : 0;
    EXPECT_GT(gas, 0) << "gas came home";
    EXPECT_EQ(gas + carried, 5000 - geyser->variant2.resource.resource_amount);
    // The geyser cannot be hurt, the building on it can: a town's last gas building can be destroyed.
    EXPECT_FALSE(geyser->status & kUnitInvincible) << "the gas building keeps the geyser's invincibility";

    const int32_t x0 = geyser->sprite->x;
    // A worker comes out on the depot's side of the gas building, facing the depot, clear of its box.
    int32_t x = 0;
    int32_t y = 0;
    uint8_t d = 0;
    ASSERT_TRUE(gas_exit_spot(worker, geyser, &x, &y, &d));
    EXPECT_EQ(d, direction_to_point(geyser->sprite->x, geyser->sprite->y, hall->sprite->x, hall->sprite->y));
    EXPECT_LT(x, geyser->sprite->x - units_dat.bounds[kGasBuilding].left)
        << "left of the building, toward the hall";

    // Destroyed, the building leaves the neutral geyser again, as invincible as before and with a sprite
    // of its own once the building's has played its death.
    kill_unit(geyser);
    for (int frame = 0; frame < 200 && geyser->unit_type != kGeyser; ++frame) {
        step_units();
    }
    for (int frame = 0; frame < 200; ++frame) {
        step_units();
    }
    EXPECT_EQ(geyser->unit_type, kGeyser);
    EXPECT_EQ(geyser->owner, kNeutralPlayer);
    EXPECT_TRUE(geyser->status & kUnitInvincible);
    ASSERT_NE(geyser->sprite, nullptr) << "the geyser lost its sprite with the building's death";
    EXPECT_EQ(geyser->sprite->x, x0);
}

TEST_F(Harvest, LoadsFromWhatIsLeft) {
    CUnit* worker = put(kWorker, 30 * 32, 30 * 32, 0);
    ASSERT_NE(worker, nullptr);
    struct Case {
        const char* what;
        int         type;
        uint16_t    left;
        int         load;
        uint16_t    after;
        bool        dies;
    };
    const Case cases[] = {
        {"a full field", kMinerals, 1500, 8, 1492, false},
        {"a field with exactly one load", kMinerals, 8, 8, 0, true},
        {"a field with less than a load", kMinerals, 5, 5, 0, true},
        {"a gas building", kGasBuilding, 5000, 8, 4992, false},
        {"a depleted gas building", kGasBuilding, 0, 2, 0, false},
    };
    int x = 4;
    for (const Case& c : cases) {
        CUnit* resource = put(c.type, x * 32 + 64, 4 * 32 + 32, c.type == kGasBuilding ? 0 : kNeutralPlayer);
        x += 6;
        ASSERT_NE(resource, nullptr) << c.what;
        resource->variant2.resource.resource_amount = c.left;
        worker->carried_kind                        = kCarryNothing;
        take_resource_load(resource, worker);
        EXPECT_EQ(worker->variant1.worker.carried_amount, c.load) << c.what;
        EXPECT_EQ(worker->carried_kind, c.type == kGasBuilding ? kCarryGas : kCarryMinerals) << c.what;
        EXPECT_EQ(resource->variant2.resource.resource_amount, c.after) << c.what;
        EXPECT_EQ(resource->order_id == kOrderDie, c.dies) << c.what;
    }
    // The look follows the amount: 13 below 250, 14, 15 and 20 from 750 up.
    CUnit* field = put(kMinerals, 40 * 32 + 32, 40 * 32 + 16, kNeutralPlayer);
    for (const auto& [amount, look] : {std::pair{900, 20}, {750, 20}, {600, 15}, {250, 14}, {10, 13}}) {
        field->variant2.resource.resource_amount = static_cast<uint16_t>(amount);
        update_resource_look(field);
        EXPECT_EQ(field->variant2.resource.look, look) << amount;
    }
}

TEST_F(Harvest, OneSlotPerResourceAndTheLastEligibleWaiterTakesItNext) {
    CUnit* field = put(kMinerals, 20 * 32 + 32, 20 * 32 + 16, kNeutralPlayer);
    CUnit* w[4];
    for (int i = 0; i < 4; ++i) {
        w[i] = put(kWorker, (16 + 2 * i) * 32, 24 * 32, 0);
        ASSERT_NE(w[i], nullptr);
        order_unit_at_unit(w[i], 86, field);
        harvest_or_wait(w[i], field);
    }
    EXPECT_EQ(w[0]->order_id, 87) << "the first takes the slot and mines";
    EXPECT_EQ(w[0]->variant1.worker.in_gather_queue, 1);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(w[i]->order_id, 86) << i;
        EXPECT_EQ(w[i]->variant1.worker.in_gather_queue, 0) << i;
        EXPECT_EQ(w[i]->variant2.worker.harvest_target, field) << i;
    }
    // The queue links new waiters at its head: 3, 2, 1. The last eligible one is 1; a disabled 1 is passed.
    w[1]->lock_timer = 10;
    CUnit* next      = next_waiting_harvester(field);
    EXPECT_EQ(next, w[2]);
    EXPECT_EQ(w[2]->variant2.worker.harvest_target, nullptr);
    // A waiter whose references are cleared leaves the queue; the holder gives the slot to the next one.
    leave_gather_queue(w[3]);
    EXPECT_EQ(field->variant2.resource.first_waiting, w[1]);
    w[1]->lock_timer = 0;
    leave_gather_queue(w[0]);
    EXPECT_EQ(w[1]->order_id, 87) << "the slot went to the one still waiting";
    EXPECT_EQ(field->variant2.resource.busy, 1);
    end_resource_bookkeeping(field);
    EXPECT_EQ(field->variant2.resource.busy, 0);
    EXPECT_EQ(w[1]->variant2.worker.harvest_target, nullptr);
}

// The workers a resource's waiting line holds, head first; a line that comes round to a worker twice
// stops the walk (as a circle would hang the next search for a waiter) and yields nothing.
std::vector<CUnit*> waiting_line(CUnit* resource, bool* circle) {
    std::vector<CUnit*> line;
    *circle = false;
    for (CUnit* w = resource->variant2.resource.first_waiting; w != nullptr;
         w        = w->variant2.worker.harvest_next) {
        if (std::find(line.begin(), line.end(), w) != line.end()) {
            *circle = true;
            return {};
        }
        line.push_back(w);
    }
    return line;
}

// A worker still in the line that finds the slot free (its holder left while the worker was disabled, so no
// one was handed the slot) leaves the line as it takes the slot; linked in again on its next wait, it would
// otherwise point at itself.
TEST_F(Harvest, AWaiterThatFindsTheSlotFreeLeavesTheLineAndWaitsAgainOnlyOnce) {
    for (const int wait_order : {86, 82}) {
        SCOPED_TRACE(wait_order == 86 ? "minerals" : "gas");
        CUnit* resource = wait_order == 86 ? put(kMinerals, 20 * 32 + 32, 20 * 32 + 16, kNeutralPlayer)
                                           : put(kGasBuilding, 34 * 32 + 64, 20 * 32 + 32, 0);
        ASSERT_NE(resource, nullptr);
        const int x      = wait_order == 86 ? 16 : 32;
        CUnit*    holder = put(kWorker, x * 32, 24 * 32, 0);
        CUnit*    waiter = put(kWorker, (x + 2) * 32, 24 * 32, 0);
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(waiter, nullptr);
        for (CUnit* w : {holder, waiter}) {
            order_unit_at_unit(w, wait_order, resource);
            harvest_or_wait(w, resource);
        }
        ASSERT_EQ(holder->variant1.worker.in_gather_queue, 1);
        ASSERT_EQ(resource->variant2.resource.first_waiting, waiter);

        waiter->lock_timer = 10;
        leave_gather_queue(holder);
        EXPECT_EQ(resource->variant2.resource.busy, 0) << "no waiter could take the slot";
        waiter->lock_timer = 0;
        order_unit_at_unit(waiter, wait_order, resource);
        harvest_or_wait(waiter, resource);
        EXPECT_EQ(waiter->variant1.worker.in_gather_queue, 1) << "it took the free slot";
        bool circle = false;
        EXPECT_TRUE(waiting_line(resource, &circle).empty()) << "and is no longer in the line";
        EXPECT_EQ(waiter->variant2.worker.harvest_next, nullptr);

        // The slot goes, the worker waits again behind the other: the line holds it once.
        leave_gather_queue(waiter);
        for (CUnit* w : {holder, waiter}) {
            order_unit_at_unit(w, wait_order, resource);
            harvest_or_wait(w, resource);
        }
        const std::vector<CUnit*> line = waiting_line(resource, &circle);
        ASSERT_FALSE(circle) << "the line runs round in a circle";
        EXPECT_EQ(line, std::vector<CUnit*>{waiter});
        leave_gather_queue(holder);
        EXPECT_EQ(waiter->order_id, wait_order == 86 ? 87 : 83) << "the waiter takes the slot next";
        EXPECT_TRUE(waiting_line(resource, &circle).empty());
        EXPECT_FALSE(circle);
        end_resource_bookkeeping(resource);
    }
}

TEST_F(Harvest, SearchesForFieldsAndDepots) {
    CUnit* worker = put(kWorker, 30 * 32, 30 * 32, 0);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(find_mineral_field_near(worker, 30 * 32, 30 * 32), nullptr) << "no neutral field on the map";
    EXPECT_EQ(find_return_depot(worker), nullptr) << "no depot of the owner";
    worker->carried_kind                   = kCarryMinerals;
    worker->variant1.worker.carried_amount = 8;
    order_unit(worker, 90);
    for (int i = 0; i < 9; ++i) {
        step_units();
    }
    EXPECT_EQ(worker->order_id, 90) << "a human player's worker keeps trying";
    EXPECT_GT(worker->order_process_timer, 60) << "every 76 frames";

    CUnit* near = put(kMinerals, 34 * 32 + 32, 30 * 32 + 16, kNeutralPlayer);
    CUnit* far  = put(kMinerals, 34 * 32 + 32, 34 * 32 + 16, kNeutralPlayer);
    put(kMinerals, 44 * 32 + 32, 40 * 32 + 16, 0);  // not neutral's, still a field
    EXPECT_EQ(find_mineral_field_near(worker, 30 * 32, 30 * 32), near);
    near->variant2.resource.busy = 1;
    EXPECT_EQ(find_free_mineral_field_near(worker, 30 * 32, 30 * 32, false), far);
    // An unexplored field is never chosen; nor is one walled in by buildings.
    map_tile_flags[static_cast<size_t>(34) * map_size.width_tiles + 35] |= 0x100;
    EXPECT_EQ(find_free_mineral_field_near(worker, 30 * 32, 30 * 32, false), nullptr);
    near->variant2.resource.busy = 0;
    for (int c = 33; c <= 37; ++c) {
        map_tile_flags[static_cast<size_t>(29) * map_size.width_tiles + c] |= 0x08000000;
        map_tile_flags[static_cast<size_t>(31) * map_size.width_tiles + c] |= 0x08000000;
    }
    map_tile_flags[static_cast<size_t>(30) * map_size.width_tiles + 33] |= 0x08000000;
    map_tile_flags[static_cast<size_t>(30) * map_size.width_tiles + 36] |= 0x08000000;
    EXPECT_EQ(find_mineral_field_near(worker, 30 * 32, 30 * 32), nullptr);

    CUnit* hall = put(kHall, 20 * 32 + 48, 30 * 32 + 48, 0);
    put(kHall, 50 * 32 + 48, 50 * 32 + 48, 1);
    EXPECT_EQ(find_return_depot(worker), hall);
}

// In an extended game records past index 2,047 hold the field, the depot and the workers' links to them.
TEST(HarvestExtended, RecordsPastTheClassicIdRangeHarvestAsOthers) {
    Scene scene;
    scene.start(4000, 1);
    make_types();
    SlotTypes slots;
    units_dat.return_to_idle_order[kWorker] = kOrderNothing;
    CUnit* hall                             = put(kHall, 10 * 32 + 48, 10 * 32 + 48, 0);
    CUnit* field                            = put(kMinerals, 18 * 32 + 32, 11 * 32 + 16, kNeutralPlayer);
    CUnit* worker                           = put(kWorker, 14 * 32, 14 * 32, 0);
    ASSERT_NE(worker, nullptr);
    EXPECT_GT(unit_index(field), 2047u);
    EXPECT_GT(unit_index(worker), 2047u);
    order_unit_at_unit(worker, 85, field);
    const int32_t start = *player_minerals_entry(player_minerals, 0);
    GameFrames{}.run(2000);
    const int32_t gathered = *player_minerals_entry(player_minerals, 0) - start;
    EXPECT_GE(gathered, 8 * 5);
    EXPECT_EQ(gathered + worker->variant1.worker.carried_amount,
              1500 - field->variant2.resource.resource_amount);
    EXPECT_EQ(worker->variant1.worker.gather_target_unit, field);
    (void)hall;
}

}  // namespace
