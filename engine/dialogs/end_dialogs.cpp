// The end-of-mission dialogs over a game and the answers of the new menu's end panel: the victory or draw
// dialog and the defeat dialog with its timer, each opened once until answered, and what their buttons do.
#include "dialogs/end_dialogs.h"

#include "base/front_texts.h"
#include "base/input_events.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "dialogs/dlg.h"
#include "dialogs/game_dialog_events.h"
#include "dialogs/game_menu.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/modeless.h"
#include "dialogs/tiled_dialog.h"
#include "game/game_events.h"
#include "game/game_input.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/victory.h"
#include "game/victory_state.h"
#include "net/net_events.h"
#include "net/net_player.h"
#include "port/replay/port_observe_mode.h"
#include "sound/snd.h"

namespace {

constexpr int kVictorySound = 21;
constexpr int kDefeatSound  = 22;
// The program states that follow the game: the victory's and the defeat's.
constexpr int kStateAfterVictory = 6;
constexpr int kStateAfterDefeat  = 7;
// The controls the end dialogs address: the play-on button, the headlines and the texts kept for the
// default button.
constexpr int16_t  kPlayOn       = 1;
constexpr int16_t  kDrawText     = -23;  // 65513
constexpr int16_t  kLeaveText    = -22;  // 65514
constexpr int16_t  kVotedOutText = -21;  // 65515
constexpr int16_t  kHeadline     = -20;  // 65516
constexpr int16_t  kEndGameText  = -10;  // 0xFFF6
constexpr int      kResultDraw   = 3;
constexpr uint16_t kDefeatTimer  = 0;
constexpr int      kEndHandlers  = 4;

// Watching in observe mode: the watched game's end offers to play on or leave, whoever won.
bool observing() {
    return is_observe_watching();
}

void show_control(DialogControl* dialog, int16_t id, bool shown) {
    if (DialogControl* c = dialog_find_control(dialog, id)) {
        control_set_visible(c, shown);
    }
}

// The button points at the text of a label of the same dialog, which lives in the dialog's block.
void take_text(DialogControl* dialog, int16_t from, DialogControl* to) {
    DialogControl* source = dialog_find_control(dialog, from);
    if (source != nullptr && to != nullptr && source->text != nullptr) {
        to->text = source->text;
        control_invalidate(to);
    }
}

void give_front_end_text(DialogControl* control, int number) {
    const char* text = glue_string_if_present(number);
    if (control != nullptr && text != nullptr && text[0] != '\0') {
        control->text = const_cast<char*>(text);
        control_invalidate(control);
    }
}

const ControlProc* end_handler_table() {
    static const ControlProc table[kEndHandlers] = {&result_button_init_proc, nullptr, nullptr, nullptr};
    return table;
}

void set_up_victory(DialogControl* dialog) {
    stream_sfx(kVictorySound);
    dialog_draw_tiled_background(dialog, nullptr);
    dialog_use_tiled_background(dialog);
    dialog_set_control_handlers(dialog, end_handler_table(), kEndHandlers);
    show_control(dialog, kPlayOn, multiplayer_game && !replay_playing);
    DialogControl* button = dialog_find_control(dialog, kIdDefault);
    if (multiplayer_game && lost_drop_vote()) {
        show_control(dialog, kVotedOutText, true);
    } else if (local_result_code() != kResultDraw || replay_playing) {
        show_control(dialog, kHeadline, true);
        if (replay_playing) {
            give_front_end_text(dialog_find_control(dialog, kHeadline), 181);
        }
    } else {
        show_control(dialog, kDrawText, true);
    }
    if (replay_playing) {
        give_front_end_text(button, 188);
    } else if (multiplayer_game) {
        DialogControl* headline = dialog_find_control(dialog, kHeadline);
        const bool     shown    = headline != nullptr && (headline->flags & kCtrlVisible) != 0;
        take_text(dialog, shown ? kEndGameText : kLeaveText, button);
    }
    // Enter answers the box with its default button, as the new menu's end panel takes it: left to the
    // first button in the file, Enter would play on in a multiplayer game, where the play-on button shows
    // and comes first, and the game would never end for a player who has only a keyboard's Enter.
    if (button != nullptr) {
        dialog_set_focus(button);
    }
}

void defeat_timer_done(DialogControl* dialog, uint16_t) {
    stop_game_loop(kStateAfterDefeat);
    dialog_close(dialog);
}

void set_up_defeat(DialogControl* dialog) {
    stream_sfx(kDefeatSound);
    dialog_draw_tiled_background(dialog, nullptr);
    dialog_use_tiled_background(dialog);
    if (DialogControl* play_on = dialog_find_control(dialog, kPlayOn)) {
        play_on->handler = &result_button_proc;
        control_hide(play_on);
    }
    const bool voted_out = multiplayer_game && lost_drop_vote();
    show_control(dialog, kHeadline, !voted_out);
    show_control(dialog, kVotedOutText, voted_out);
    dialog_set_timer(dialog, kDefeatTimer, kDefeatDialogMs, &defeat_timer_done);
}

// The answer of an end dialog or of the new menu's end panel: the default button (-2) ends the game, a
// victory's second button (1) plays on with a message; either way the dialog counts as answered.
void settle_end_answer(bool victory, int result) {
    victory_state.dialog_result = result;
    if (result == kIdDefault) {
        stop_game_loop(victory ? kStateAfterVictory : kStateAfterDefeat);
    } else if (result == kPlayOn && victory) {
        player_message_given.raise(
            {.kind = PlayerMessageGiven::Kind::system, .text = get_network_text(16), .ms = 0});
    }
    victory_state.dialog_answered = true;
}

// The events both end dialogs share: their set-up, the answer, and the close that gives the game back.
int end_dialog_proc(DialogControl* dialog, DialogEvent* event, bool victory) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                victory ? set_up_victory(dialog) : set_up_defeat(dialog);
                break;
            case kUserActivate:
                settle_end_answer(victory, dialog_result);
                break;
            case kUserDestroy:
                if (!victory) {
                    dialog_kill_timer(dialog, kDefeatTimer);
                }
                modeless_dialog_close(false);
                victory_state.dialog_open = false;
                break;
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}

int victory_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    return end_dialog_proc(dialog, event, true);
}

int defeat_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    return end_dialog_proc(dialog, event, false);
}

void open_end_dialog(bool victory) {
    if (victory_state.dialog_open || victory_state.dialog_answered) {
        return;
    }
    report_results_once();
    victory_state.dialog_open = true;
    play_stopped_by_dialog.raise({});
    set_game_input_handlers();
    victory_state.dialog_result = 0;
    if (victory) {
        modeless_dialog_open(kVictoryDialogFile, &victory_dialog_proc);
    } else {
        modeless_dialog_open(kDefeatDialogFile, &defeat_dialog_proc);
    }
}

}  // namespace

void open_victory_dialog() {
    open_end_dialog(true);
}

void open_defeat_dialog() {
    open_end_dialog(false);
}

int end_panel_kind(bool victory, bool* can_continue) {
    if (observing()) {
        *can_continue = true;
        return 6;
    }
    *can_continue = victory && multiplayer_game && !replay_playing;
    if (multiplayer_game && lost_drop_vote()) {
        return 3;
    }
    if (!victory) {
        return 5;
    }
    if (local_result_code() == kResultDraw) {
        return replay_playing ? 4 : 2;
    }
    if (replay_playing) {
        return 4;
    }
    return multiplayer_game ? 1 : 0;
}

void play_end_sound(bool victory) {
    stream_sfx(victory ? kVictorySound : kDefeatSound);
}

void answer_end_panel(bool victory, bool keep_playing) {
    if (observing()) {
        victory_state.dialog_answered = true;
        if (!keep_playing) {
            leave_game();
        }
        return;
    }
    settle_end_answer(victory, keep_playing ? kPlayOn : kIdDefault);
}

void end_game_from_panel() {
    stop_game_loop(kStateAfterDefeat);
}

void clear_end_dialog_open() {
    victory_state.dialog_open = false;
}

namespace {

// A replay held at its last frame shows the end-of-game dialog; placed before main.
[[maybe_unused]] const bool kReplayEndHeard =
    (replay_reached_end.listen(ReplayReachedEndPlace::dialog,
                               [](const ReplayReachedEnd&, void*) { open_victory_dialog(); }),
     true);

}  // namespace
