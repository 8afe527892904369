// The console's side of the game's table of calls: each entry the routine of the same name.
#include "game/game_console_calls.h"

#include "console/StatLB.h"
#include "console/cur.h"
#include "console/game_palette.h"
#include "console/msglines.h"
#include "console/pause.h"
#include "console/placebox.h"
#include "console/statport.h"
#include "console/statres.h"
#include "console/status.h"
#include "console/textbox.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const GameConsoleCalls game_console_calls = {
    .init_message_lines   = init_message_lines,
    .load_text_colours    = load_text_colours,
    .expire_message_lines = expire_message_lines,
    .clear_text_lines     = clear_text_lines,
    .draw_message_lines   = draw_message_lines,
    .show_system_message  = show_system_message,
    .show_text_line       = show_text_line,
    .show_error_line      = show_error_line,
    // show_player_error has two forms: the game asks for the one of a status text's number.
    .show_player_error             = static_cast<void (*)(int, int)>(show_player_error),
    .show_status_text              = show_status_text,
    .show_chat_message             = show_chat_message,
    .console_portrait_talk         = console_portrait_talk,
    .console_portrait_transmission = console_portrait_transmission,
    .end_transmission              = end_transmission,
    .get_unit_portraits_mode       = get_unit_portraits_mode,
    .set_unit_portraits_mode       = set_unit_portraits_mode,
    .console_load                  = console_load,
    .console_unload                = console_unload,
    .load_stat_txt                 = load_stat_txt,
    .console_update                = console_update,
    .console_mark_dirty            = console_mark_dirty,
    .status_list_toggle_size       = status_list_toggle_size,
    .set_cursor                    = set_cursor,
    .get_cursor                    = get_cursor,
    .cursor_hide                   = cursor_hide,
    .cursor_show                   = cursor_show,
    .draw_cursor_into              = draw_cursor_into,
    .update_game_cursor            = update_game_cursor,
    .cursor_for_mouse              = cursor_for_mouse,
    .point_over_console            = point_over_console,
    .is_hidden_console_shape       = is_hidden_console_shape,
    .init_building_placement       = init_building_placement,
    .free_placement_pictures       = free_placement_pictures,
    .is_placing_building           = is_placing_building,
    .update_placement_box          = update_placement_box,
    .placement_click               = placement_click,
    .cancel_building_placement     = cancel_building_placement,
    .is_targeting                  = is_targeting,
    .end_target_order              = end_target_order,
    .cancel_target_order           = cancel_target_order,
    .ingame_text_box_open          = ingame_text_box_open,
    .text_box_toggle               = text_box_toggle,
    .reset_pauses                  = reset_pauses,
    .may_pause                     = may_pause,
    .pauses_left                   = pauses_left,
    .set_pauses_left               = set_pauses_left,
    .pause_game                    = pause_game,
    .resume_game                   = resume_game,
    .resources_set_countdown_text  = resources_set_countdown_text,
    .resources_hide_countdown      = resources_hide_countdown,
    .start_game_palette_effect     = start_game_palette_effect,
    .stop_game_palette_effect      = stop_game_palette_effect,
};
