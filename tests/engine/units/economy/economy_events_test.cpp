#include "engine/units/economy/economy_events.h"

#include <gtest/gtest.h>

namespace {

// What the economy tells has a listener in each place from the start: an empty place would leave a swarm
// building's cancel, a hall's sides or a rally point's marker undone without a word.
TEST(EconomyCalls, EachEventsPlaceIsHeardFromTheStart) {
    EXPECT_NE(swarm_construction_cancelled.listener_at(SwarmConstructionCancelledPlace::swarm_build),
              nullptr);
    EXPECT_NE(cargo_delivered_at_hall.listener_at(CargoDeliveredAtHallPlace::hall_sides), nullptr);
    EXPECT_NE(rally_point_shown.listener_at(RallyPointShownPlace::click_feedback), nullptr);
}

}  // namespace
