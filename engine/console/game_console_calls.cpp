// The console's side of the game's table of calls (each entry the routine of the same name) and its places
// on the events of the game, its cursor, the game view's redraw and the dialogs over the game.
#include "game/game_console_calls.h"

#include "base/game_flags.h"
#include "console/StatLB.h"
#include "console/console_state_record.h"
#include "console/cur.h"
#include "console/game_palette.h"
#include "console/msglines.h"
#include "console/placebox.h"
#include "console/statport.h"
#include "console/statres.h"
#include "console/status.h"
#include "console/textbox.h"
#include "dialogs/dialog_draw_events.h"
#include "dialogs/dialog_open_events.h"
#include "dialogs/dlg.h"
#include "dialogs/game_dialog_events.h"
#include "game/cursor_choice.h"
#include "game/game_events.h"
#include "game/game_loop.h"
#include "game/pause.h"
#include "game/play_mode.h"
#include "video/view_draw_events.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const GameConsoleCalls game_console_calls = {
    .is_hidden_console_shape = is_hidden_console_shape,
};

namespace {

// Each piece is set up at the stage that announces what it needs: the palette effect takes the
// palette carried by the event, and the console is loaded once the view is coming.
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
        case GameSettingUp::Stage::map_chosen:
        // Nothing of the console is set up at these two stages.
        case GameSettingUp::Stage::map_read:
            break;
    }
}
// Leaving comes in two steps: the `leaving` stage frees only the placement pictures, and any other
// stage unloads the console and ends the palette effect. Stopping an effect that is not running
// does nothing.
void leave_game(const GameEnding& ending, void*) {
    if (ending.stage == GameEnding::Stage::leaving) {
        free_placement_pictures();
    } else {
        console_unload();
        stop_game_palette_effect();
    }
}
// One pass arrives here at more than one stage: lines, cursor and placement box go together, and
// any other stage updates the console's panels.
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
// Each kind reads only the fields it needs: a beep takes the text and colour, a player error the
// stat_txt number and player, and a chat line also whether it shows in a replay. A new kind needs
// its own case, since there is no default.
void show_player_message(const PlayerMessageGiven& message, void*) {
    using Kind = PlayerMessageGiven::Kind;
    switch (message.kind) {
        case Kind::system:
            // The duration is narrowed to int for this call, while show_text_line takes it as it
            // comes.
            show_system_message(message.text, static_cast<int>(message.ms));
            break;
        case Kind::text_line:
            show_text_line(message.text, message.ms);
            break;
        case Kind::beep:
            show_beep_message(message.text, message.colour);
            break;
        case Kind::error_line:
            show_error_line(message.text);
            break;
        case Kind::player_error:
            show_player_error(message.stat_txt, message.player);
            break;
        case Kind::status_text:
            show_status_text(message.player, message.stat_txt);
            break;
        case Kind::chat:
            show_chat_message(message.text, message.player, message.show_in_replay);
            break;
    }
}
void talk_for_unit(const UnitSpoke& spoke, void*) {
    console_portrait_talk(spoke.unit, spoke.ms, spoke.centre, spoke.ping, spoke.sound);
}
void start_transmission(const TransmissionStarted& transmission, void*) {
    console_portrait_transmission(transmission.unit_type, transmission.x, transmission.y, transmission.ms);
}
void draw_lines_over_view(const GameViewDrawn&, void*) {
    draw_message_lines();
}
void rebuild_panel(const PlayShownChanged&, void*) {
    console_mark_dirty();
}
void run_game_stage(const GameRunAdvanced& run, void*) {
    switch (run.stage) {
        case GameRunAdvanced::Stage::first_frames_ran:
            // The cursor is chosen before it is shown, so the layer does not first appear with an
            // outdated picture. Scroll arrows are left to the next update_game_cursor.
            set_cursor(cursor_for_mouse());
            cursor_show();
            break;
        // The cursor stays up when the loop ends and goes only at `stopped`.
        case GameRunAdvanced::Stage::loop_ended:
            break;
        case GameRunAdvanced::Stage::stopped:
            cursor_hide();
            break;
    }
}
// Showing and hiding set a plain flag and are not counted, so one show undoes any number of hides,
// including those asked for through show_or_hide_cursor.
void follow_trigger_pause(const TriggerPauseChanged& pause, void*) {
    if (pause.paused) {
        cursor_hide();
    } else {
        cursor_show();
    }
}
void choose_asked_cursor(const CursorAsked& asked, void*) {
    // This sets the cursor even while the hold is on, since only update_game_cursor looks at the
    // hold. A number outside the cursor range is ignored by set_cursor.
    set_cursor(asked.for_mouse ? cursor_for_mouse() : asked.cursor);
}
void show_or_hide_cursor(const CursorShowingAsked& asked, void*) {
    if (asked.shown) {
        cursor_show();
    } else {
        cursor_hide();
    }
}
void draw_cursor_into_dialog(const DialogBufferComposed& composed, void*) {
    // The position is the buffer's top-left on the screen. Nothing is drawn while the cursor is
    // hidden.
    draw_cursor_into(composed.buffer, composed.x, composed.y);
}
// A dialog opening on a wide frame stands where the console places it rather than at the standard shift the
// dialogs gave it.
void place_opening_dialog(const DialogOpening& opening, void*) {
    DialogControl* d = opening.dialog;
    // The rectangle already includes the standard shift, so that is taken off as the console's own
    // is added. With a standard shift of 100, a resource line at 150 opens at 150 + 200 - 100 =
    // 250.
    d->rect.left = static_cast<int16_t>(d->rect.left + console_dialog_open_shift(d) - dialog_wide_shift());
}
void toggle_leaderboard_size(const LeaderboardSizeAsked&, void*) {
    status_list_toggle_size();
}
void end_play_mode(const PlayModeCancelled& cancelled, void*) {
    // Any mode other than placing is ended as a target order.
    if (cancelled.mode == PlayModeCancelled::Mode::placing) {
        cancel_building_placement();
    } else {
        cancel_target_order();
    }
}
void click_placement(const PlacementClicked& click, void*) {
    placement_click(click.event);
}
void end_dialog_pause(const GameDialogReleased&, void*) {
    // Matches the pause in give_input_to_dialog: a multiplayer game was not paused there, so it is
    // not resumed here.
    if (!multiplayer_game) {
        resume_game(true);
    }
}
// The dialog's input is the arrow's; the game waits under a single-player dialog, and what the game's input
// was in the middle of ends rather than going on under the dialog.
void give_input_to_dialog(const GameDialogTakingInput&, void*) {
    set_cursor(kCursorArrow);
    // The pause does not depend on game_in_progress, which guards only the two cancellations
    // below.
    if (!multiplayer_game) {
        pause_game();
    }
    if (game_in_progress()) {
        if (is_placing_building()) {
            cancel_building_placement();
        }
        if (is_targeting()) {
            cancel_target_order();
        }
    }
}
// Unlike give_input_to_dialog this neither pauses nor touches a target order; it ends a placement
// and closes the text box.
void stop_play_input(const PlayStoppedByDialog&, void*) {
    if (is_placing_building()) {
        cancel_building_placement();
    }
    // The call below is a toggle, so it is made only while the box is open; on a closed one it
    // would do the opposite.
    if (ingame_text_box_open()) {
        text_box_toggle(nullptr, 0);
    }
}
// Initialising this constant is what registers the handlers. The comma operator runs the listen
// calls from left to right and the closing `true` supplies the value, which nothing reads, hence
// maybe_unused. A handler added above hears nothing until it is listed here with its place on the
// event.
[[maybe_unused]] const bool kGameStagesHeard =
    (game_setting_up.listen(GameSettingUpPlace::console, set_up_for_game),
     game_ending.listen(GameEndingPlace::console, leave_game),
     game_pass_refreshing.listen(GamePassRefreshingPlace::console, refresh_pass),
     countdown_changed.listen(CountdownChangedPlace::console, follow_countdown),
     trigger_skipped.listen(TriggerSkippedPlace::console, end_skipped_trigger),
     player_message_given.listen(PlayerMessageGivenPlace::console, show_player_message),
     unit_spoke.listen(UnitSpokePlace::console, talk_for_unit),
     transmission_started.listen(TransmissionStartedPlace::console, start_transmission),
     play_shown_changed.listen(PlayShownChangedPlace::console, rebuild_panel),
     game_view_drawn.listen(GameViewDrawnPlace::console, draw_lines_over_view),
     game_dialog_released.listen(GameDialogReleasedPlace::console, end_dialog_pause),
     game_dialog_taking_input.listen(GameDialogTakingInputPlace::console, give_input_to_dialog),
     play_stopped_by_dialog.listen(PlayStoppedByDialogPlace::console, stop_play_input),
     game_run_advanced.listen(GameRunAdvancedPlace::console, run_game_stage),
     trigger_pause_changed.listen(TriggerPauseChangedPlace::console, follow_trigger_pause),
     leaderboard_size_asked.listen(LeaderboardSizeAskedPlace::console, toggle_leaderboard_size),
     play_mode_cancelled.listen(PlayModeCancelledPlace::console, end_play_mode),
     placement_clicked.listen(PlacementClickedPlace::console, click_placement),
     cursor_asked.listen(CursorAskedPlace::console, choose_asked_cursor),
     cursor_showing_asked.listen(CursorShowingAskedPlace::console, show_or_hide_cursor),
     dialog_buffer_composed.listen(DialogBufferComposedPlace::console, draw_cursor_into_dialog),
     dialog_opening.listen(DialogOpeningPlace::console, place_opening_dialog), true);

}  // namespace
