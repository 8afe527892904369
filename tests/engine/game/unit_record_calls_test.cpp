#include "engine/units/record/unit_record_calls.h"

#include <gtest/gtest.h>

#include "engine/ai/Teams.h"
#include "engine/net/PlayerResults.h"
#include "engine/sprites/gamepics.h"
#include "engine/units/record/record_events.h"

namespace {

// The record's tables reach the folders above them only through this table. It is defined by name, so a
// missing one fails the link; an entry given another routine of the same type (a team's leader for its
// count, one picture loader for another) would still build, and a new table would keep a cloak list of
// freed records, a removed unit stay named by its holders, a team game's supply go to the wrong player.
// Each entry must be the routine of its own name.
TEST(UnitRecordCalls, EachEntryIsTheRoutineOfItsNameInTheFoldersAbove) {
    EXPECT_EQ(unit_record_calls.load_pcx_fatal, &load_pcx_fatal);
    EXPECT_EQ(unit_record_calls.player_no_longer_counts, &player_no_longer_counts);
    EXPECT_EQ(unit_record_calls.is_team_game, &is_team_game);
    EXPECT_EQ(unit_record_calls.team_leader_of, &team_leader_of);
    EXPECT_EQ(unit_record_calls.team_race_count, &team_race_count);
}

// What the record tells has a listener in each place from the start: an empty place would leave a new table's
// cloak list linking freed records, a removed unit named by its holders, or the circles in the old colours.
TEST(UnitRecordCalls, EachEventsPlaceIsHeardFromTheStart) {
    EXPECT_NE(unit_table_resetting.listener_at(UnitTableResettingPlace::cloak_list), nullptr);
    EXPECT_NE(unit_holder_releasing.listener_at(UnitHolderReleasingPlace::references), nullptr);
    EXPECT_NE(player_relations_set.listener_at(PlayerRelationsSetPlace::selection_circles), nullptr);
}

}  // namespace
