#include "engine/units/economy/economy_calls.h"

#include <gtest/gtest.h>

#include "engine/units/economy/economy_events.h"
#include "engine/units/races/CUnitAurelic.h"

namespace {

// An entry that named a neighbour of the same type would still build and run, yet change the game in the
// wrong place, so each entry must be the routine of its own name.
TEST(EconomyCalls, EachEntryIsTheRoutineOfItsNameInTheFoldersAbove) {
    EXPECT_EQ(economy_calls.position_is_powered, &position_is_powered);
}

// What the economy tells has a listener in each place from the start: an empty place would leave a swarm
// building's cancel, a hall's sides or a rally point's marker undone without a word.
TEST(EconomyCalls, EachEventsPlaceIsHeardFromTheStart) {
    EXPECT_NE(swarm_construction_cancelled.listener_at(SwarmConstructionCancelledPlace::swarm_build),
              nullptr);
    EXPECT_NE(cargo_delivered_at_hall.listener_at(CargoDeliveredAtHallPlace::hall_sides), nullptr);
    EXPECT_NE(rally_point_shown.listener_at(RallyPointShownPlace::click_feedback), nullptr);
}

}  // namespace
