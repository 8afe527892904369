#include "engine/game/game_eud_calls.h"

#include <gtest/gtest.h>

#include "port/eud/port_eud.h"

namespace {

// The game reaches the memory-address mode only through this table. The table is defined by name, so a
// missing one fails the link; an entry given another routine of the same type (the game's start for its
// end, one stop test for another) would not, and a memory-address map would then run its triggers against
// the wrong step of the mode. Each entry must be the mode's routine of its own name.
TEST(GameEudCalls, EachEntryIsTheRoutineOfTheModeAbove) {
    EXPECT_EQ(game_eud_calls.eud_start_game, &eud_start_game);
    EXPECT_EQ(game_eud_calls.eud_end_game, &eud_end_game);
    EXPECT_EQ(game_eud_calls.eud_reset_game_state, &eud_reset_game_state);
    EXPECT_EQ(game_eud_calls.eud_scan_trigger, &eud_scan_trigger);
    EXPECT_EQ(game_eud_calls.eud_after_triggers_read, &eud_after_triggers_read);
    EXPECT_EQ(game_eud_calls.eud_scan_restored_triggers, &eud_scan_restored_triggers);
    EXPECT_EQ(game_eud_calls.eud_mode, &eud_mode);
    EXPECT_EQ(game_eud_calls.eud_expand_player, &eud_expand_player);
    EXPECT_EQ(game_eud_calls.eud_read_deaths, &eud_read_deaths);
    EXPECT_EQ(game_eud_calls.eud_write_deaths, &eud_write_deaths);
    EXPECT_EQ(game_eud_calls.eud_set_condition_mask, &eud_set_condition_mask);
    EXPECT_EQ(game_eud_calls.eud_set_action_mask, &eud_set_action_mask);
    EXPECT_EQ(game_eud_calls.eud_clear_mask, &eud_clear_mask);
    EXPECT_EQ(game_eud_calls.eud_build_trigger_lists, &eud_build_trigger_lists);
    EXPECT_EQ(game_eud_calls.eud_clear_trigger_list, &eud_clear_trigger_list);
    EXPECT_EQ(game_eud_calls.eud_node_count, &eud_node_count);
    EXPECT_EQ(game_eud_calls.eud_run_list, &eud_run_list);
    EXPECT_EQ(game_eud_calls.eud_after_trigger_pass, &eud_after_trigger_pass);
    EXPECT_EQ(game_eud_calls.eud_triggers_stopped, &eud_triggers_stopped);
    EXPECT_EQ(game_eud_calls.eud_blocks_saving, &eud_blocks_saving);
    EXPECT_EQ(game_eud_calls.eud_log_undrawn_image, &eud_log_undrawn_image);
}

}  // namespace
