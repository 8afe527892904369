#include "engine/units/combat/combat_calls.h"

#include <gtest/gtest.h>

#include "engine/units/combat/combat_events.h"
#include "engine/units/economy/CUnitResourceSearch.h"
#include "engine/units/orders/CUnitBasicOrders.h"

namespace {

// An entry that named a neighbour of the same type would still build and run, yet change the game in the
// wrong place, so each entry must be the routine of its own name.
TEST(CombatCalls, EachEntryIsTheRoutineOfItsNameInTheFoldersAbove) {
    EXPECT_EQ(combat_calls.find_heal_target, &find_heal_target);
    EXPECT_EQ(combat_calls.create_effect_unit, &create_effect_unit);
}

// What combat tells has a listener in each place from the start: an empty place would leave a worker idle
// after its timed state, or a mine or a burrowed unit in the wrong state, without a word.
TEST(CombatCalls, EachEventsPlaceIsHeardFromTheStart) {
    EXPECT_NE(worker_effect_ended.listener_at(WorkerEffectEndedPlace::harvest), nullptr);
    EXPECT_NE(mine_burrow_changed.listener_at(MineBurrowChangedPlace::burrow), nullptr);
    EXPECT_NE(burrowed_unit_attacked.listener_at(BurrowedUnitAttackedPlace::burrow), nullptr);
}

}  // namespace
