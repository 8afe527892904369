#include "engine/units/races/race_calls.h"

#include <gtest/gtest.h>

#include "engine/units/orders/CUnitRightClick.h"

namespace {

// An entry that named a neighbour of the same type would still build and run, yet change the game in the
// wrong place, so each entry must be the routine of its own name.
TEST(RaceCalls, EachEntryIsTheRoutineOfItsNameInTheFoldersAbove) {
    EXPECT_EQ(race_calls.right_click_order, &right_click_order);
}

}  // namespace
