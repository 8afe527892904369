#include "engine/units/finder/finder_calls.h"

#include <gtest/gtest.h>

#include "engine/units/movement/CUnitCollision.h"
#include "engine/units/movement/repulse.h"

namespace {

// The movement defines the finder's table. An entry naming a neighbour of its type would still build, yet
// lose a behaviour without a failure nearby (a unit placed over others leaves them overlapped, a flyer is
// never pushed apart or stays counted in a cell it left), so each entry must be the movement's routine of
// its name.
TEST(FinderCalls, EachEntryIsTheRoutineOfTheFolderAbove) {
    EXPECT_EQ(finder_calls.flag_units_under, &flag_units_under);
    EXPECT_EQ(finder_calls.repulse_add_unit, &repulse_add_unit);
    EXPECT_EQ(finder_calls.repulse_remove_unit, &repulse_remove_unit);
}

}  // namespace
