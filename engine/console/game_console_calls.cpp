// The console's side of the game's table of calls (each entry the routine of the same name) and its places
// on the game's set-up and end.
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
#include "game/game_events.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const GameConsoleCalls game_console_calls = {
    .draw_message_lines  = draw_message_lines,
    .show_system_message = show_system_message,
    .show_text_line      = show_text_line,
    .show_error_line     = show_error_line,
    // show_player_error has two forms: the game asks for the one of a status text's number.
    .show_player_error             = static_cast<void (*)(int, int)>(show_player_error),
    .show_status_text              = show_status_text,
    .show_chat_message             = show_chat_message,
    .console_portrait_talk         = console_portrait_talk,
    .console_portrait_transmission = console_portrait_transmission,
    .console_mark_dirty            = console_mark_dirty,
    .status_list_toggle_size       = status_list_toggle_size,
    .set_cursor                    = set_cursor,
    .get_cursor                    = get_cursor,
    .cursor_hide                   = cursor_hide,
    .cursor_show                   = cursor_show,
    .draw_cursor_into              = draw_cursor_into,
    .cursor_for_mouse              = cursor_for_mouse,
    .point_over_console            = point_over_console,
    .is_hidden_console_shape       = is_hidden_console_shape,
    .is_placing_building           = is_placing_building,
    .placement_click               = placement_click,
    .cancel_building_placement     = cancel_building_placement,
    .is_targeting                  = is_targeting,
    .end_target_order              = end_target_order,
    .cancel_target_order           = cancel_target_order,
    .ingame_text_box_open          = ingame_text_box_open,
    .text_box_toggle               = text_box_toggle,
    .pause_game                    = pause_game,
    .resume_game                   = resume_game,
};

namespace {

void set_up_for_game(const GameSettingUp& setting_up, void*) {
    switch (setting_up.stage) {
        case GameSettingUp::Stage::palette_loaded:
            start_game_palette_effect(setting_up.palette);
            break;
        case GameSettingUp::Stage::view_coming:
            load_text_colours();
            init_message_lines();
            init_building_placement();
            console_load();
            break;
        case GameSettingUp::Stage::view_placed:
            load_stat_txt();
            break;
    }
}
void leave_game(const GameEnding& ending, void*) {
    if (ending.stage == GameEnding::Stage::leaving) {
        free_placement_pictures();
    } else {
        console_unload();
        stop_game_palette_effect();
    }
}
void refresh_pass(const GamePassRefreshing& pass, void*) {
    if (pass.stage == GamePassRefreshing::Stage::lines_and_cursor) {
        expire_message_lines();
        update_game_cursor();
        update_placement_box();
    } else {
        console_update();
    }
}
void follow_countdown(const CountdownChanged& countdown, void*) {
    if (countdown.shown) {
        resources_set_countdown_text(countdown.text);
    } else {
        resources_hide_countdown();
    }
}
void end_skipped_trigger(const TriggerSkipped&, void*) {
    end_transmission();
    clear_text_lines();
}
[[maybe_unused]] const bool kGameStagesHeard =
    (game_setting_up.listen(GameSettingUpPlace::console, set_up_for_game),
     game_ending.listen(GameEndingPlace::console, leave_game),
     game_pass_refreshing.listen(GamePassRefreshingPlace::console, refresh_pass),
     countdown_changed.listen(CountdownChangedPlace::console, follow_countdown),
     trigger_skipped.listen(TriggerSkippedPlace::console, end_skipped_trigger), true);

}  // namespace
