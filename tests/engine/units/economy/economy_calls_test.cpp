#include "engine/units/economy/economy_calls.h"

#include <gtest/gtest.h>

#include "engine/units/orders/CUnitRightClick.h"
#include "engine/units/races/CUnitAurelic.h"
#include "engine/units/races/CUnitSpawnling.h"
#include "engine/units/races/CUnitSwarmBuild.h"

namespace {

// An entry that named a neighbour of the same type would still build and run, yet change the game in the
// wrong place, so each entry must be the routine of its own name.
TEST(EconomyCalls, EachEntryIsTheRoutineOfItsNameInTheFoldersAbove) {
    EXPECT_EQ(economy_calls.position_is_powered, &position_is_powered);
    EXPECT_EQ(economy_calls.cancel_swarm_construction, &cancel_swarm_construction);
    EXPECT_EQ(economy_calls.record_worker_side, &record_worker_side);
    EXPECT_EQ(economy_calls.show_click_feedback, &show_click_feedback);
}

}  // namespace
