// What the unit code tells the computer players, and what they do with it: a hall that completes, a repair
// worker that boards, a burrowed soldier's turn, a designator whose call ended, a door that opens, and the
// building a power supply is placed by. Players 0 and 2 are computers, 1 a human.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/ai/AiTowns.h"
#include "engine/ai/AiUnitOrders.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/motion/COrder.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/economy/CUnitResourceSearch.h"
#include "engine/units/orders/CUnitCargo.h"
#include "engine/units/orders/CUnitDoodads.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/captain_scene.h"
#include "tests/support/production_scene.h"

namespace {

using namespace unit_scene;
using production_scene::clone_type;
using production_scene::put;

constexpr int kPowerSupply = 156;
constexpr int kSupply      = 109;  // a building of the human race that is no hall
constexpr int kCarrier     = 9;
// From here on the numbers are order ids, while the three above are unit types; both are plain
// ints, so mixing them up would still compile.
constexpr int kBurrowed    = 117;
constexpr int kUnburrowing = 118;
constexpr int kMoveOrder   = 6;

// Towns and ai_frame_state are globals that outlive a test, so the fixture resets them on both
// sides of each one. The base fixture's setup runs first and its teardown last.
class AiUnitHooks : public test_support::CaptainScene {
protected:
    void SetUp() override {
        CaptainScene::SetUp();
        init_towns();
        // The door test expects target_mark_reset to be false before its door has opened, which
        // holds only from a zeroed state.
        ai_frame_state = {};
    }
    void TearDown() override {
        // Towns keep pointers to units, such as repair_worker, so they are emptied before the base
        // fixture takes its scene down.
        init_towns();
        ai_frame_state = {};
        CaptainScene::TearDown();
    }
};

// Completion has to find three things together: the swarm hall's type, a computer owner and
// membership of a town. Each of the later rows takes one of them away and expects the hall orders
// to stay off.
TEST_F(AiUnitHooks, ASwarmHallThatCompletesInItsTownTakesTheHallOrders) {
    clone_type(kHall, kSwarmHall);
    // Both types are copies of the same hall, so the supply row differs from the swarm hall row by
    // its type number and not by its data.
    clone_type(kHall, kSupply);
    // Their computer idle order would be the hall order itself: the tests see only what completion adds.
    units_dat.ai_idle_order[kSwarmHall] = kOrderNothing;
    units_dat.ai_idle_order[kSupply]    = kOrderNothing;
    struct Case {
        const char* what;
        int         type;
        int         player;
        bool        in_town;
        bool        hall_orders;
    };
    const Case cases[] = {
        {"a computer's swarm hall in its town", kSwarmHall, 0, true, true},
        {"a computer's swarm hall outside any town", kSwarmHall, 0, false, false},
        {"another building of a town", kSupply, 0, true, false},
        {"a human's swarm hall", kSwarmHall, 1, true, false},
    };
    int x = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUnit* hall = put(c.type, x, 300, c.player);
        x += 200;
        ASSERT_NE(hall, nullptr);
        // The completed bit is taken off so that the hall joins its town unfinished and
        // unit_mark_completed below is what completes it.
        hall->status &= ~kUnitCompleted;
        if (c.in_town) {
            AiTown* town = new_town(c.player, hall->position_x, hall->position_y);
            // For the human's row new_town is called but its result is neither checked nor used,
            // so that hall is never added to a town. In the second row player 0 still has the town
            // of the first row, 200 pixels to the left, which shows that the hall must belong to a
            // town and not merely have one nearby.
            if (c.player == 0) {
                ASSERT_NE(town, nullptr);
                town_add_unit(town, hall);
                EXPECT_NE(hall->order_id, kOrderComputerIdle) << "not before it is complete";
            }
        }
        unit_mark_completed(hall);
        // Both orders must be there for a true result: the computer idle order as the main one and
        // 102 as the secondary. A false row passes as soon as either is missing.
        EXPECT_EQ(hall->order_id == kOrderComputerIdle && hall->secondary_order_id == 102, c.hall_orders);
    }
}

TEST_F(AiUnitHooks, ARepairWorkerThatBoardsLeavesItsTownsRepairSlot) {
    clone_type(kTank, kCarrier);
    // Room for 8 with workers of size 1 lets both board, so a refused load cannot be the reason
    // why the slot stays or empties. The carrier is copied from the tank type, so its subunit
    // entry is overwritten to leave it without one.
    units_dat.space_provided[kCarrier] = 8;
    units_dat.subunit[kCarrier]        = kNoUnitType;
    units_dat.space_required[kWorker]  = 1;
    AiTown* town                       = new_town(0, 300, 300);
    ASSERT_NE(town, nullptr);
    CUnit* carrier  = put(kCarrier, 400, 300, 0);
    CUnit* repairer = put(kWorker, 300, 340, 0);
    CUnit* other    = put(kWorker, 320, 340, 0);
    ASSERT_TRUE(carrier != nullptr && repairer != nullptr && other != nullptr);
    town_add_unit(town, repairer);
    town_add_unit(town, other);
    town->repair_worker = repairer;
    // The other worker boards first, while the slot is still filled: this shows that boarding
    // compares the worker with the slot and does not simply clear it for any member of the town.
    unit_load_into(other, carrier);
    EXPECT_EQ(town->repair_worker, repairer) << "another worker boarding changes nothing";
    unit_load_into(repairer, carrier);
    EXPECT_EQ(town->repair_worker, nullptr);
    EXPECT_EQ(repairer->connected_unit, carrier) << "and it boarded";
}

// The rows call ai_burrowed_unit_check directly, without the order's timer. A unit rises if it is
// linked as a soldier and its captain holds a threat it can attack; the type 103 row is the
// exception.
TEST_F(AiUnitHooks, ABurrowedSoldierRisesOnlyForAThreatItsCaptainHoldsAndItCanAttack) {
    CUnit* enemy = unit_at(kSoldier, 300, 300, 1);
    CUnit* flyer = unit_at(kFlyer, 320, 300, 1);
    ASSERT_TRUE(enemy != nullptr && flyer != nullptr);
    struct Case {
        const char* what;
        bool        soldier;
        CUnit*      ground_threat;
        CUnit*      air_threat;
        int         type;
        bool        has_target;
        bool        rises;
    };
    const Case cases[] = {
        {"a soldier whose captain holds a ground threat", true, enemy, nullptr, kSoldier, false, true},
        {"no threat in its region", true, nullptr, nullptr, kSoldier, false, false},
        {"a threat it cannot attack", true, nullptr, flyer, kSoldier, false, false},
        {"the burrowed attacker fighting from below", true, enemy, nullptr, 103, true, false},
        {"a soldier that holds a target of its own", true, enemy, nullptr, kSoldier, true, true},
        {"a unit that is no soldier", false, enemy, nullptr, kSoldier, false, false},
    };
    // Type 103 is a copy of the soldier with the same weapons. That row and the next both have a
    // ground threat and a target of their own, yet only the plain soldier rises, so the type
    // number decides. The copy must exist before the loop creates the first unit of that type.
    clone_type(kSoldier, 103);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUnit* u = unit_at(c.type, 100, 100, 0);
        ASSERT_NE(u, nullptr);
        AiCaptain* captain = captain_at(0, west_);
        if (c.soldier) {
            assign_soldier(captain, u, true);
        }
        // Threats are written straight into the captain, so no scan of the region has to find
        // them. The row of the unit that is no soldier sets one too: what it lacks is the link to
        // the captain, not the threat.
        captain->ground_threat = c.ground_threat;
        captain->air_threat    = c.air_threat;
        // The burrowed state is put together by hand from the order and the status bit, without
        // playing the burrowing itself.
        order_unit(u, kBurrowed);
        u->status |= kUnitBurrowed;
        u->order_target_unit = c.has_target ? enemy : nullptr;
        EXPECT_EQ(ai_burrowed_unit_check(u), c.rises);
        EXPECT_EQ(u->order_id == kUnburrowing, c.rises) << "order " << u->order_id;
        if (c.rises) {
            ASSERT_NE(u->order_queue_head, nullptr);
            EXPECT_EQ(u->order_queue_head->order_id, kOrderComputerIdle) << "its computer takes it on after";
        }
        // The captain is shared by the rows, so its threats are cleared before the next one.
        // Removing the unit frees the spot at 100, 100, where the next row puts its own.
        captain->ground_threat = captain->air_threat = nullptr;
        remove_unit(u);
    }
}

// The burrowed order gives the computer's unit its turn every 7th frame of its own, through the unit step.
TEST_F(AiUnitHooks, TheBurrowedOrderGivesAComputersUnitItsTurnEverySeventhFrame) {
    CUnit* enemy = unit_at(kSoldier, 300, 300, 1);
    ASSERT_NE(enemy, nullptr);
    struct Case {
        const char* what;
        int         owner;
        uint8_t     timer;
        bool        rises;
    };
    const Case cases[] = {
        {"its timer ran out: it rises to the threat", 0, 0, true},
        {"its timer still runs: it waits", 0, 3, false},
        {"a human's unit has no computer's turn", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUnit* u = unit_at(kSoldier, 100, 100, c.owner);
        ASSERT_NE(u, nullptr);
        AiCaptain* captain = captain_at(0, west_);
        if (c.owner == 0) {
            assign_soldier(captain, u, true);
        }
        captain->ground_threat = enemy;
        order_unit(u, kBurrowed);
        u->status |= kUnitBurrowed;
        // Two timers are at work. order_process_timer is zero in each row so that it does not hold
        // the order back; order_timer is the one the rows vary, and a value of 3 there keeps the
        // unit down although the threat is present.
        u->order_process_timer = 0;
        u->order_timer         = c.timer;
        run_unit_order(u);
        EXPECT_EQ(u->order_id == kUnburrowing, c.rises) << "order " << u->order_id;
        // Only the row that took its turn has its timer checked: it went in at 0 and must come out
        // at 7.
        if (c.owner == 0 && c.timer == 0) {
            EXPECT_EQ(u->order_timer, 7) << "its next turn comes 7 frames on";
        }
        captain->ground_threat = nullptr;
        remove_unit(u);
    }
}

TEST_F(AiUnitHooks, AComputersDesignatorGoesBackToItsComputerOnceItsCallEnds) {
    // With a known return-to-idle order, a unit the computer does not take back must end on
    // kOrderNothing, which cannot be mistaken for the computer idle order.
    units_dat.return_to_idle_order[kSoldier] = kOrderNothing;
    struct Case {
        const char* what;
        int         player;
        bool        linked;
        bool        queued_move;
        int         order_after;
    };
    const Case cases[] = {
        {"a computer's soldier", 0, true, false, kOrderComputerIdle},
        {"a computer's unit the computer does not run", 0, false, false, kOrderNothing},
        {"a human's designator", 1, false, false, kOrderNothing},
        {"an order queued after the call", 0, true, true, kOrderNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUnit* u = unit_at(kSoldier, 100, 100, c.player);
        ASSERT_NE(u, nullptr);
        if (c.linked) {
            assign_soldier(captain_at(0, west_), u, true);
        }
        order_unit(u, kOrderNothing);
        // Two orders are queued, so the move is the second entry. Finding it there afterwards
        // shows that the call neither dropped an entry nor started one.
        if (c.queued_move) {
            queue_unit_order_plain(u, kOrderNothing, false);
            queue_unit_order_at_point(u, kMoveOrder, 200, 200, false);
        }
        ai_designator_done(u);
        EXPECT_EQ(u->order_id, c.order_after);
        if (c.queued_move) {
            ASSERT_NE(u->order_queue_head, nullptr);
            // The -1 stands in when there is no second entry, so a shortened queue fails the
            // comparison instead of dereferencing null.
            EXPECT_EQ(u->order_queue_head->next != nullptr ? u->order_queue_head->next->order_id : -1,
                      kMoveOrder)
                << "the queue is left as it was";
        }
        remove_unit(u);
    }
}

TEST_F(AiUnitHooks, AnOpeningDoorMakesTheComputersLookAtTheirTargetsAfresh) {
    constexpr int kDoor = 205;
    clone_type(kSoldier, kDoor);
    CUnit* door = put(kDoor, 600, 400, 11);
    ASSERT_NE(door, nullptr);
    order_unit(door, 168);
    order_door_open(door);
    EXPECT_FALSE(ai_frame_state.target_mark_reset) << "nothing until the opening animation ends";
    // No animation runs here, so its end is signalled by hand through bit 0x1 of order_signal. The
    // first call left the order waiting for that bit, and the second carries on from there.
    door->order_signal |= 0x1;
    order_door_open(door);
    EXPECT_TRUE(ai_frame_state.target_mark_reset);
    EXPECT_TRUE(door->status & kUnitNeverObstacle);
}

// Seen from 760, 760 the right hall is about 198 pixels away, and the four units to be passed over
// are all nearer: the worker at 0, the enemy hall at about 85, the power supply at about 141 and
// the unfinished hall at about 178. Picking by distance alone would therefore fail.
TEST_F(AiUnitHooks, APowerSupplyIsPlacedByThePlayersNearestStandingBuilding) {
    // Being copied from the hall, the power supply is a building like the others, so it has to be
    // passed over by its type.
    clone_type(kHall, kPowerSupply);
    CUnit* hall       = put(kHall, 900, 900, 0);
    CUnit* far_hall   = put(kHall, 1500, 900, 0);
    CUnit* supply     = put(kPowerSupply, 780, 900, 0);
    CUnit* enemy      = put(kHall, 700, 700, 1);
    CUnit* unfinished = put(kHall, 900, 650, 0);
    CUnit* worker     = put(kWorker, 760, 760, 0);
    ASSERT_TRUE(hall && far_hall && supply && enemy && unfinished && worker);
    unfinished->status &= ~kUnitCompleted;
    struct Case {
        const char*  what;
        int          player;
        int32_t      x;
        int32_t      y;
        const CUnit* centre;
    };
    const Case cases[] = {
        {"the nearest building, passing a power supply, an enemy, a worker and an unfinished one", 0, 760,
         760, hall},
        {"the other building is nearer", 0, 1400, 900, far_hall},
        {"nothing within reach", 0, 100, 100, nullptr},
        {"the other player's own", 1, 760, 760, enemy},
        {"a player without buildings", 2, 760, 760, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_unit_for_build_centre(c.player, c.x, c.y), c.centre) << c.what;
    }
}

// The ring is global and this test has no fixture, so it resets the ring itself before relying on
// position 0.
TEST(UnitStepRing, EachStepMovesOnAndEmptiesTheSlotItReaches) {
    reset_units_step_ring();
    EXPECT_EQ(units_step_ring_position(), 0);
    for (int slot = 0; slot < kUnitStepRingSlots; ++slot) {
        // Slot n is filled with n + 1, so slot 0 holds 1 and not 0: a zero byte can then only mean
        // that the slot was emptied.
        std::memset(units_step_ring_slot(slot), slot + 1, kUnitStepRingSlotBytes);
    }
    units_end_step();
    EXPECT_EQ(units_step_ring_position(), 1);
    EXPECT_EQ(units_step_ring_slot(1)[0], 0);
    EXPECT_EQ(units_step_ring_slot(1)[kUnitStepRingSlotBytes - 1], 0);
    EXPECT_EQ(units_step_ring_slot(2)[0], 3) << "the slots ahead keep what they hold";
    EXPECT_EQ(units_step_ring_slot(0)[kUnitStepRingSlotBytes - 1], 1) << "and the one left behind";
    // One step is already done, so 31 more pass slots 2 to 31 and end on slot 0, which is the last
    // to be emptied.
    for (int i = 0; i < kUnitStepRingSlots - 1; ++i) {
        units_end_step();
    }
    EXPECT_EQ(units_step_ring_position(), 0) << "32 steps come round";
    for (int slot = 0; slot < kUnitStepRingSlots; ++slot) {
        EXPECT_EQ(units_step_ring_slot(slot)[7], 0) << slot;
    }
    // Slot numbers wrap both ways: 33 is slot 1 and -1 is slot 31. The remainder operator alone
    // would leave -1 negative, so callers looking back from slot 0 depend on this.
    EXPECT_EQ(units_step_ring_slot(33), units_step_ring_slot(1));
    EXPECT_EQ(units_step_ring_slot(-1), units_step_ring_slot(31));
    // By now the whole ring is empty, so a slot is filled again to give the reset something to
    // clear.
    std::memset(units_step_ring_slot(5), 9, kUnitStepRingSlotBytes);
    reset_units_step_ring();
    EXPECT_EQ(units_step_ring_slot(5)[0], 0) << "a new game starts empty";
}

}  // namespace
