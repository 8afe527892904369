/*
 * Drives unit production through the real frame step and checks the books after it: minerals paid
 * and refunded, supply used, and units counted as existing or completed. Each test runs on a new
 * scene with 1000 minerals for player 0, fills a build queue or gives a worker an order, then
 * steps a fixed number of frames. Barracks queues pay when an entry is added, while a worker's
 * building is paid for only when it is placed, so the two are checked separately. Type data and
 * minerals are global tables that the tests overwrite before the calls that read them. Frame
 * budgets are the soldier's 300 frame build time plus a margin.
 */
#include <gtest/gtest.h>

#include "engine/game/cheats.h"
#include "engine/motion/COrder.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/economy/CUnitConstruct.h"
#include "engine/units/economy/CUnitProduction.h"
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

class Production : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        make_types();
        units_dat.return_to_idle_order[kWorker]    = kOrderNothing;
        *player_minerals_entry(player_minerals, 0) = 1000;
    }
    // The cheat flags are global and outlive the scene, so a test that sets them would speed up
    // building in the tests after it.
    void           TearDown() override { set_cheat_flags(0); }
    static int32_t minerals() { return *player_minerals_entry(player_minerals, 0); }
    // The plain count includes units still being made, the completed one does not; when both
    // agree, no half-built soldier is left over.
    static int     soldiers(bool completed) {
            return static_cast<int>(completed ? player_completed_count(kSoldier, 0)
                                              : player_unit_count(kSoldier, 0));
    }
    // Steps the units only and leaves frame_counter as it is.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            step_units();
        }
    }
    Scene     scene_;
    SlotTypes slots_;
};

// Two units put on a fresh scene are counted once each: as existing, as completed, in the score and in the
// supply; a tank's turret is part of the tank and counts nowhere.
TEST_F(Production, UnitsPutOnAFreshSceneAreCountedOnce) {
    struct Case {
        const char* what;
        int         type;
        int         x;
        int         y;
    };
    const Case cases[] = {
        {"soldiers", kSoldier, 20 * 32, 20 * 32},
        {"tanks", kTank, 30 * 32, 20 * 32},
        {"barracks", kBarracks, 20 * 32 + 48, 40 * 32 + 32},
    };
    // The scene is started again for each case, because the counts, scores and supply of the case
    // before would otherwise add to this one. The second unit goes four tiles to the right of the
    // first so that the two do not overlap.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_.start();
        make_types();
        ASSERT_EQ(player_unit_count(c.type, 0), 0u) << "a fresh scene starts from zero";
        ASSERT_NE(put(c.type, c.x, c.y, 0), nullptr);
        ASSERT_NE(put(c.type, c.x + 4 * 32, c.y, 0), nullptr);
        EXPECT_EQ(player_unit_count(c.type, 0), 2u);
        EXPECT_EQ(player_completed_count(c.type, 0), 2u);
        // The group flag decides which score must rise: a unit counts as completed and as
        // produced, a building only in the buildings score. The other scores must stay at 0.
        const bool unit = (units_dat.group_flags[c.type] & kGroupUnit) != 0;
        EXPECT_EQ(player_score(kScoreUnitsCompleted, 0), unit ? 2u : 0u);
        EXPECT_EQ(player_score(kScoreUnitsProduced, 0), unit ? 2u : 0u);
        EXPECT_EQ(player_score(kScoreBuildingsComplete, 0), unit ? 0u : 2u);
        EXPECT_EQ(player_supply_used(1, 0), 2 * units_dat.supply_required[c.type]);
        EXPECT_EQ(player_unit_count(kTurret, 0), 0u);
        EXPECT_EQ(player_completed_count(kTurret, 0), 0u);
    }
}

TEST_F(Production, TrainQueueFiveCancelTwoCompleteKeepsResourcesAndSupply) {
    CUnit* barracks = put(kBarracks, 20 * 32 + 48, 20 * 32 + 32, 0);
    ASSERT_NE(barracks, nullptr);
    const int32_t supply_before = player_supply_used(1, 0);
    // Payment is taken as each entry is added, before any training order is given: five soldiers
    // at 50 leave 750.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(unit_queue_production(barracks, kSoldier)) << i;
    }
    EXPECT_EQ(minerals(), 1000 - 5 * 50);
    EXPECT_FALSE(unit_queue_production(barracks, kSoldier)) << "the queue is full";
    EXPECT_EQ(minerals(), 750) << "a refused entry costs nothing";

    // Slots are counted from the current entry and close up after each cancel. Both cancelled
    // entries are still waiting, so each gives back its full 50: 750 + 100 = 850.
    unit_cancel_queue_slot(barracks, 2);
    unit_cancel_queue_slot(barracks, 3);  // the last entry, moved up into slot 3
    EXPECT_EQ(minerals(), 850);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(unit_queue_entry(barracks, n), n < 3 ? kSoldier : kNoUnitType) << n;
    }
    // Queued entries only wait until this order runs. Giving it after the cancels means that no
    // cancelled entry had a unit in training.
    unit_set_secondary_order(barracks, kOrderTrain);
    // Three soldiers take 300 frames each; the other 30 cover the frames spent on starting and
    // finishing.
    frames(3 * 300 + 30);
    EXPECT_EQ(soldiers(true), 3);
    EXPECT_EQ(soldiers(false), 3);
    EXPECT_EQ(minerals(), 850) << "training spends nothing more";
    EXPECT_EQ(player_supply_used(1, 0) - supply_before, 3 * units_dat.supply_required[kSoldier]);
    EXPECT_EQ(barracks->build_queue_slot, 3) << "the current slot moved on once per finished unit";
    EXPECT_EQ(barracks->secondary_order_id, kOrderNothing) << "an empty queue ends the training";

    // Cancelling the unit in training refunds it in full and removes it; the queue behind it moves up.
    ASSERT_TRUE(unit_queue_production(barracks, kSoldier));
    ASSERT_TRUE(unit_queue_production(barracks, kSoldier));
    unit_set_secondary_order(barracks, kOrderTrain);
    // Long enough for the first soldier to exist and far short of the 300 frames that would
    // complete it, so the cancel below meets a unit in training.
    frames(50);
    ASSERT_NE(barracks->current_build_unit, nullptr);
    // Kept from before the cancel, so that the unit itself can be checked afterwards whatever the
    // barracks then points at.
    CUnit* training = barracks->current_build_unit;
    unit_cancel_queue_slot(barracks, 0);
    // Two more soldiers cost 100 and the cancelled one returns 50, which leaves 800.
    EXPECT_EQ(minerals(), 850 - 100 + 50);
    EXPECT_EQ(training->order_id, kOrderDie);
    EXPECT_EQ(unit_queue_entry(barracks, 0), kSoldier);
    EXPECT_EQ(unit_queue_entry(barracks, 1), kNoUnitType);
    // No new training order is given: the barracks carries on with the entry that moved up, and
    // 310 frames cover its 300.
    frames(310);
    EXPECT_EQ(soldiers(true), 4);
    EXPECT_EQ(minerals(), 800) << "every mineral paid is in a unit or back with the player";
}

TEST_F(Production, QueueEntriesMoveUpAndBuildingsAreNeverRefundedByTheQueue) {
    CUnit* barracks = put(kBarracks, 20 * 32 + 48, 20 * 32 + 32, 0);
    ASSERT_NE(barracks, nullptr);
    // With five slots, entry n lies at (3 + n) % 5, so the three entries land in slots 3, 4 and 0.
    // This tests the wrap past the end of the array.
    barracks->build_queue_slot = 3;  // the queue is read circularly from its current slot
    for (int type : {kSoldier, kWorker, kFlyer}) {
        ASSERT_TRUE(unit_queue_production(barracks, type));
    }
    EXPECT_EQ(barracks->build_queue[3], kSoldier);
    EXPECT_EQ(barracks->build_queue[4], kWorker);
    EXPECT_EQ(barracks->build_queue[0], kFlyer);
    unit_cancel_queue_slot(barracks, 1);
    EXPECT_EQ(unit_queue_entry(barracks, 0), kSoldier);
    EXPECT_EQ(unit_queue_entry(barracks, 1), kFlyer) << "the third moved up";
    EXPECT_EQ(unit_queue_entry(barracks, 2), kNoUnitType);
    unit_cancel_queue_slot(barracks, 4);  // empty: nothing
    unit_cancel_queue_slot(barracks, 7);  // past the queue: nothing
    EXPECT_EQ(minerals(), 1000 - 3 * 50 + 50);
    // Removes the flyer, now the last entry, and leaves the soldier for unit_clear_queue. The two
    // refunds of 50 bring 900 back to 1000.
    unit_cancel_last_queue_entry(barracks);
    EXPECT_EQ(unit_queue_entry(barracks, 1), kNoUnitType);
    unit_clear_queue(barracks);
    EXPECT_EQ(minerals(), 1000);
    EXPECT_EQ(barracks->build_queue_slot, 0);

    // A worker keeps its building in the queue: queued and cancelled without any payment.
    CUnit* worker = put(kWorker, 10 * 32, 10 * 32, 0);
    // Nothing is paid here because the cost is taken at the building site. A refund on cancelling
    // would therefore create minerals, which the unchanged 1000 rules out.
    ASSERT_TRUE(unit_queue_production(worker, kHall));
    EXPECT_EQ(minerals(), 1000);
    unit_cancel_queue_slot(worker, 0);
    EXPECT_EQ(minerals(), 1000);
    EXPECT_EQ(unit_queue_entry(worker, 0), kNoUnitType);

    // A type queued behind a running entry is paid at once; its supply is tested when it starts.
    *player_minerals_entry(player_minerals, 0) = 30;
    EXPECT_FALSE(unit_queue_production(barracks, kSoldier)) << "cannot afford";
    EXPECT_EQ(unit_queue_entry(barracks, 0), kNoUnitType);
}

TEST_F(Production, SupplyIsTestedWhenAnEntryStartsAndAShortageHoldsTheQueue) {
    CUnit* barracks = put(kBarracks, 20 * 32 + 48, 20 * 32 + 32, 0);
    ASSERT_NE(barracks, nullptr);
    units_dat.supply_required[kFlyer] = 200;  // more than every supplier of the player provides
    // The queue is empty, so this entry would be the current one and its supply is tested at once.
    // The refusal must come before any payment.
    EXPECT_FALSE(unit_queue_production(barracks, kFlyer)) << "an entry that would start at once";
    EXPECT_EQ(minerals(), 1000);
    ASSERT_TRUE(unit_queue_production(barracks, kSoldier));
    ASSERT_TRUE(unit_queue_production(barracks, kFlyer)) << "behind a running entry: paid, not tested";
    EXPECT_EQ(minerals(), 900);
    unit_set_secondary_order(barracks, kOrderTrain);
    // The soldier uses the first 300 frames; in the remaining 200 the flyer is tried again and
    // again without enough supply.
    frames(300 + 200);
    EXPECT_EQ(soldiers(true), 1);
    EXPECT_EQ(player_unit_count(kFlyer, 0), 0u);
    EXPECT_EQ(unit_queue_entry(barracks, 0), kFlyer) << "the queue waits at the entry";
    EXPECT_EQ(barracks->secondary_order_state, 1) << "retried every frame without a unit";
    EXPECT_EQ(barracks->current_build_unit, nullptr);
    // Lowering the need is enough to release the queue: the entry keeps its place and its payment,
    // so it starts without a new order and minerals stay at 900.
    units_dat.supply_required[kFlyer] = 4;
    frames(310);
    EXPECT_EQ(player_completed_count(kFlyer, 0), 1u) << "it starts once the supply is there";
    EXPECT_EQ(minerals(), 900);
}

TEST_F(Production, ProgressAndBuildStepsWithTheFastBuildCheat) {
    CUnit* barracks = put(kBarracks, 20 * 32 + 48, 20 * 32 + 32, 0);
    ASSERT_TRUE(unit_queue_production(barracks, kSoldier));
    unit_set_secondary_order(barracks, kOrderTrain);
    // A single frame of the training order is enough to create the unfinished unit.
    step_units();
    CUnit* made = barracks->current_build_unit;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(unit_work_target(barracks), made);
    // Progress is the percentage done, not the time left: with 75 of 300 frames to go, (300 - 75)
    // / 300 gives 75.
    made->build_time_left = 75;
    EXPECT_EQ(unit_build_progress(made), 75);
    units_dat.build_time[kSoldier] = 0;
    EXPECT_EQ(unit_build_progress(made), 100) << "a type that takes no time";
    // Put back because the build steps below work on a unit of this type.
    units_dat.build_time[kSoldier] = 300;

    set_cheat_flags(kCheatFastBuild);
    // Fewer frames are left than a step under the cheat covers, so the time must stop at 0. The
    // hit points still rise by the full sixteen gains.
    made->build_time_left = 5;
    const int32_t hp      = made->hit_points;
    EXPECT_TRUE(unit_build_step(made, unit_hit_point_gain(made), true));
    EXPECT_EQ(made->build_time_left, 0);
    EXPECT_EQ(made->hit_points, hp + made->hp_gain * 16);
    // Reaching 0 does not complete the unit. The next step, which finds no time left, does that,
    // and the hit points may not pass the maximum.
    EXPECT_FALSE(made->status & kUnitCompleted);
    EXPECT_TRUE(unit_build_step(made, unit_hit_point_gain(made), true));
    EXPECT_TRUE(made->status & kUnitCompleted);
    EXPECT_LE(made->hit_points, unit_max_hit_points(made));
}

TEST_F(Production, RepairRates) {
    CUnit* tank = put(kTank, 30 * 32, 30 * 32, 0);
    ASSERT_NE(tank, nullptr);
    struct Case {
        const char* what;
        uint16_t    m, g;
        int32_t     hp;  // maximum, 8.8
        uint16_t    gain;
        RepairRates rates;
    };
    // The periods follow 3 * hit points / (gain * cost), rounded down, with the lower non-zero
    // cost: 3 * 2560 / (32 * 100) = 2.4 gives 2. The dearer resource is paid in proportion, 150 /
    // 50 = 3. Below one frame the payment grows instead: 200 * 100 / (3 * 256) = 26.04 gives 26
    // gas and 4 * 26 = 104 minerals. A gain of 0 counts as 1, so 7680 / 100 gives 76. A period of
    // -1 means that there is nothing to pay.
    const Case cases[] = {
        {"100 minerals, 10 points, gain 32", 100, 0, 2560, 32, {1, 0, 2}},
        {"minerals and gas, gas cheaper", 150, 50, 38400, 10, {3, 1, 230}},
        {"the dearer one rounds down", 2, 1, 2560, 200, {2, 1, 38}},
        {"a payment every frame", 400, 100, 256, 200, {104, 26, 1}},
        {"free", 0, 0, 2560, 32, {0, 0, -1}},
        {"no gain", 100, 0, 2560, 0, {1, 0, 76}},
        {"no hit points", 100, 0, 0, 32, {0, 0, -1}},
    };
    // Costs and maximum hit points are read from the type and the gain from the unit, so one tank
    // serves all cases once both are rewritten.
    for (const Case& c : cases) {
        units_dat.minerals[kTank]   = c.m;
        units_dat.gas[kTank]        = c.g;
        units_dat.hit_points[kTank] = c.hp;
        tank->hp_gain               = c.gain;
        const RepairRates r         = repair_cost_rates(tank);
        EXPECT_EQ(r.minerals, c.rates.minerals) << c.what;
        EXPECT_EQ(r.gas, c.rates.gas) << c.what;
        EXPECT_EQ(r.period, c.rates.period) << c.what;
    }
}

TEST_F(Production, AWorkerRepairsAMachineAndPaysAsItGoes) {
    CUnit* tank   = put(kTank, 30 * 32, 30 * 32, 0);
    CUnit* worker = put(kWorker, 26 * 32, 30 * 32, 0);
    ASSERT_NE(tank, nullptr);
    units_dat.minerals[kTank] = 100;
    units_dat.gas[kTank]      = 0;
    tank->hp_gain             = 32;
    tank->hit_points          = unit_max_hit_points(tank) / 2;
    const RepairRates rates   = repair_cost_rates(tank);
    // A period of -1, as for a free repair, would make the divisor period + 1 below zero.
    ASSERT_GT(rates.period, 0);
    order_unit_at_unit(worker, 34, tank);
    frames(3000);
    EXPECT_EQ(tank->hit_points, unit_max_hit_points(tank));
    EXPECT_NE(worker->order_id, 34) << "the repair ends at full hit points";
    const int32_t hp_repaired = unit_max_hit_points(tank) / 2;
    // Rounded up, since a last partial gain of 32 still takes a frame.
    const int32_t repairing   = (hp_repaired + 31) / 32;
    // Payments are period + 1 frames apart, with the first on the first frame, hence the division
    // rounded up. With a period of 2, 7 frames of repair make (7 + 2) / 3 = 3 payments.
    const int32_t payments    = (repairing + rates.period) / (rates.period + 1);
    EXPECT_NEAR(1000 - minerals(), payments * rates.minerals, 1)
        << "a payment on the first frame, then one per period";

    // Nothing is repaired without the money for a payment.
    tank->hit_points                           = unit_max_hit_points(tank) / 2;
    *player_minerals_entry(player_minerals, 0) = 0;
    order_unit_at_unit(worker, 34, tank);
    frames(200);
    // Not even one gain is applied, so the payment has to succeed before any hit points are added.
    EXPECT_EQ(tank->hit_points, unit_max_hit_points(tank) / 2);
    EXPECT_NE(worker->order_id, 34);
}

TEST_F(Production, AWorkerPlacesAndBuildsAHallAndCancellingRefundsThreeQuarters) {
    CUnit* worker = put(kWorker, 10 * 32, 10 * 32, 0);
    ASSERT_NE(worker, nullptr);
    units_dat.minerals[kHall] = 400;
    ASSERT_TRUE(unit_queue_production(worker, kHall));
    order_unit_at_point(worker, 30, 20 * 32 + 48, 20 * 32 + 48);
    CUnit* hall = nullptr;
    // Stops on the first frame on which the worker is building, so the hall can be checked while
    // unfinished. The limit ends the loop if the worker never gets there.
    for (int i = 0; i < 400 && hall == nullptr; ++i) {
        step_units();
        if (worker->order_id == 33) {
            hall = worker->order_target_unit;
        }
    }
    ASSERT_NE(hall, nullptr) << "the worker reached the site and placed the building";
    // The hall's 400 is taken on placement, not when it was queued or when it is finished.
    EXPECT_EQ(minerals(), 600);
    EXPECT_EQ(hall->connected_unit, worker);
    EXPECT_FALSE(hall->status & kUnitCompleted);
    EXPECT_EQ(hall->order_id, 44);
    frames(400);
    EXPECT_TRUE(hall->status & kUnitCompleted);
    EXPECT_EQ(hall->connected_unit, nullptr);
    EXPECT_EQ(hall->hit_points, unit_max_hit_points(hall)) << "full once built";
    EXPECT_NE(worker->order_id, 33);
    EXPECT_TRUE(worker->status & kUnitGroundCollision) << "the clean-up gave the worker its collision back";

    // A second site where a unit stands: the worker goes idle without paying.
    put(kSoldier, 40 * 32 + 48, 20 * 32 + 48, 1);
    ASSERT_TRUE(unit_queue_production(worker, kHall));
    order_unit_at_point(worker, 30, 40 * 32 + 48, 20 * 32 + 48);
    frames(400);
    EXPECT_EQ(minerals(), 600);
    EXPECT_NE(worker->order_id, 33);

    // A site paid for on which no building can be made (the unit table is full) gives the cost back.
    CUnit* second = put(kWorker, 12 * 32, 40 * 32, 0);
    ASSERT_TRUE(unit_queue_production(second, kHall));
    order_unit_at_point(second, 30, 20 * 32 + 48, 40 * 32 + 48);
    // Raising the count to the capacity makes the table look full without filling it. It is
    // restored after the run, or the site created further down could not be made either.
    const int32_t in_use    = unit_table.units_in_use;
    unit_table.units_in_use = unit_table.capacity;
    frames(400);
    unit_table.units_in_use = in_use;
    // Minerals of 600 alone would also fit a worker that never arrived; the emptied queue entry
    // tells the two apart.
    EXPECT_EQ(unit_queue_entry(second, 0), kNoUnitType) << "it reached the site and paid";
    EXPECT_EQ(minerals(), 600) << "and got the cost back";
    EXPECT_EQ(player_unit_count(kHall, 0), 1u) << "only the first hall";

    // An unfinished building of the human race gives back three quarters.
    CUnit* site = create_unit_with_subunit(kHall, 30 * 32 + 48, 40 * 32 + 48, 0);
    ASSERT_NE(site, nullptr);
    // The site was created directly, so its cost was never taken: the refund of 300, three
    // quarters of 400, comes on top of the 600.
    unit_cancel_construction(site);
    EXPECT_EQ(minerals(), 600 + 300);
    EXPECT_EQ(site->order_id, kOrderDie);
    unit_cancel_construction(hall);
    EXPECT_EQ(minerals(), 900) << "a finished building is not cancelled";
}

}  // namespace
