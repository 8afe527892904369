#include <gtest/gtest.h>

#include "engine/units/combat/combat_events.h"

namespace {

// What combat tells has a listener in each place from the start: an empty place would leave a worker idle
// after its timed state, or a mine or a burrowed unit in the wrong state, without a word.
TEST(CombatListeners, EachEventsPlaceIsHeardFromTheStart) {
    EXPECT_NE(worker_effect_ended.listener_at(WorkerEffectEndedPlace::harvest), nullptr);
    EXPECT_NE(mine_burrow_changed.listener_at(MineBurrowChangedPlace::burrow), nullptr);
    EXPECT_NE(burrowed_unit_attacked.listener_at(BurrowedUnitAttackedPlace::burrow), nullptr);
}

}  // namespace
