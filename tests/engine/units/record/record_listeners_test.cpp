#include <gtest/gtest.h>

#include "engine/units/record/record_events.h"

namespace {

// What the record tells has a listener in each place from the start: an empty place would leave a new table's
// cloak list linking freed records, a removed unit named by its holders, or the circles in the old colours.
TEST(UnitRecordListeners, EachEventsPlaceIsHeardFromTheStart) {
    EXPECT_NE(unit_table_resetting.listener_at(UnitTableResettingPlace::cloak_list), nullptr);
    EXPECT_NE(unit_holder_releasing.listener_at(UnitHolderReleasingPlace::references), nullptr);
    EXPECT_NE(player_relations_set.listener_at(PlayerRelationsSetPlace::selection_circles), nullptr);
}

}  // namespace
