#include "engine/units/combat/combat_calls.h"

#include <gtest/gtest.h>

#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/economy/CUnitHarvest.h"
#include "engine/units/economy/CUnitResourceSearch.h"
#include "engine/units/orders/CUnitBasicOrders.h"
#include "engine/units/races/CUnitBurrow.h"

namespace {

// An entry that named a neighbour of the same type would still build and run, yet change the game in the
// wrong place, so each entry must be the routine of its own name.
TEST(CombatCalls, EachEntryIsTheRoutineOfItsNameInTheFoldersAbove) {
    EXPECT_EQ(combat_calls.tile_flags_at, &tile_flags_at);
    EXPECT_EQ(combat_calls.find_heal_target, &find_heal_target);
    EXPECT_EQ(combat_calls.retry_waiting_harvester, &retry_waiting_harvester);
    EXPECT_EQ(combat_calls.unit_finish_burrow, &unit_finish_burrow);
    EXPECT_EQ(combat_calls.unit_finish_unburrow, &unit_finish_unburrow);
    EXPECT_EQ(combat_calls.unit_unburrow, &unit_unburrow);
    EXPECT_EQ(combat_calls.create_effect_unit, &create_effect_unit);
}

}  // namespace
