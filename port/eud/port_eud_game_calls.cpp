// The memory-address mode's side of the game's table of calls: each entry the routine of the same name.
#include "engine/game/game_eud_calls.h"

#include "port/eud/port_eud.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const GameEudCalls game_eud_calls = {
    .eud_start_game             = eud_start_game,
    .eud_end_game               = eud_end_game,
    .eud_reset_game_state       = eud_reset_game_state,
    .eud_scan_trigger           = eud_scan_trigger,
    .eud_after_triggers_read    = eud_after_triggers_read,
    .eud_scan_restored_triggers = eud_scan_restored_triggers,
    .eud_mode                   = eud_mode,
    .eud_expand_player          = eud_expand_player,
    .eud_read_deaths            = eud_read_deaths,
    .eud_write_deaths           = eud_write_deaths,
    .eud_set_condition_mask     = eud_set_condition_mask,
    .eud_set_action_mask        = eud_set_action_mask,
    .eud_clear_mask             = eud_clear_mask,
    .eud_build_trigger_lists    = eud_build_trigger_lists,
    .eud_clear_trigger_list     = eud_clear_trigger_list,
    .eud_node_count             = eud_node_count,
    .eud_run_list               = eud_run_list,
    .eud_after_trigger_pass     = eud_after_trigger_pass,
    .eud_triggers_stopped       = eud_triggers_stopped,
    .eud_blocks_saving          = eud_blocks_saving,
    .eud_log_undrawn_image      = eud_log_undrawn_image,
};
