#include "dialogs/net_dialogs.h"

#include <cstdint>
#include <cstdio>

#include "base/player_slot.h"
#include "dialogs/dlg.h"
#include "dialogs/dlgFatal.h"
#include "dialogs/game_menu.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/modeless.h"
#include "dialogs/tiled_dialog.h"
#include "net/NetTurns.h"
#include "net/TurnBuffer.h"
#include "net/net_events.h"
#include "net/net_player.h"

namespace {

// The waiting dialog ("rez\timeout.bin"): the drop button, the time left and the first of its name lines.
constexpr const char* kWaitDialogFile = "rez\\timeout.bin";
constexpr int16_t     kWaitDropButton = 2;
constexpr int16_t     kWaitTimer      = -30;
constexpr int16_t     kWaitFirstName  = -10;
constexpr int16_t     kWaitNameLines  = kNetPlayers - 1;
DialogControl*        wait_dialog     = nullptr;  // the waiting dialog while it is open
// The time left as the timer line shows it: the dialog's own copy of the wait's text, which the label points
// into.
char wait_timer_text[sizeof NetWaitView{}.timer_text] = {};

void show_wait_control(int16_t id, bool shown) {
    DialogControl* c = wait_dialog != nullptr ? dialog_find_control(wait_dialog, id) : nullptr;
    if (c == nullptr) {
        return;
    }
    if (shown) {
        control_show(c);
    } else {
        control_hide(c);
    }
}

// The dialog shows what the wait's state says: the names of the seats waited for, the time left while it
// runs and the drop button once it has run out.
void show_wait_view() {
    if (wait_dialog == nullptr) {
        return;
    }
    const NetWaitView& view = net_wait_view();
    for (int16_t i = 0; i < kWaitNameLines; ++i) {
        DialogControl* line = dialog_find_control(wait_dialog, static_cast<int16_t>(kWaitFirstName + i));
        if (line == nullptr) {
            continue;
        }
        if (i >= view.seat_count) {
            control_hide(line);
            continue;
        }
        const int seat = view.seats[i];
        line->text     = seat >= 0 && seat < kNetPlayers ? player_slots[seat].name : nullptr;
        line->value    = static_cast<uint32_t>(seat);
        control_show(line);
        control_invalidate(line);
    }
    if (DialogControl* timer = dialog_find_control(wait_dialog, kWaitTimer)) {
        std::snprintf(wait_timer_text, sizeof wait_timer_text, "%s", view.timer_text);
        timer->text = wait_timer_text;
        control_invalidate(timer);
    }
    show_wait_control(kWaitTimer, view.countdown > 0);
    if (DialogControl* drop = dialog_find_control(wait_dialog, kWaitDropButton)) {
        if (view.drop_enabled) {
            control_enable(drop);
        } else {
            control_disable(drop);
        }
    }
}

int wait_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                wait_dialog = dialog;
                dialog_draw_tiled_background(dialog, nullptr);
                dialog_use_tiled_background(dialog);
                static const ControlProc kHandlers[kWaitDropButton] = {nullptr, &result_button_init_proc};
                dialog_set_control_handlers(dialog, kHandlers, kWaitDropButton);
                set_cancel_button_style(dialog, 4, kCtrlWideLook);
                list_waited_players();
                show_wait_view();
                break;
            }
            case kUserActivate:
                if (dialog_result == kWaitDropButton) {
                    wait_dialog_drop();
                    return 1;
                }
                if (dialog_result == kIdCancel) {
                    // Quitting the mission ends the wait and leaves the game as the game menu's quit does.
                    wait_dialog_cancel();
                    leave_to_menus();
                    return 1;
                }
                break;
            case kUserDestroy:
                wait_dialog = nullptr;
                break;
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}

}  // namespace

void open_players_wait_dialog() {
    modeless_dialog_open(kWaitDialogFile, &wait_dialog_proc);
}

void update_players_wait_dialog() {
    show_wait_view();
    refresh_screen();
}

void close_players_wait_dialog() {
    if (wait_dialog != nullptr && open_modeless_dialog == wait_dialog) {
        modeless_dialog_close(true);
    }
    wait_dialog = nullptr;
    refresh_screen();
}

bool wait_dialog_shown() {
    return wait_dialog != nullptr;
}

// --- the latency dialog ------------------------------------------------------------------------------------

namespace {

// The latency dialog: option buttons 1, 2 and 3 for latency 0, 1 and 2.
constexpr const char* kLatencyDialogFile = "rez\\netdlg.bin";
constexpr int         kLatencyButtons    = 3;

// A latency button shows the current latency chosen when the dialog opens.
int latency_button_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserOpen &&
        control->id - 1 == get_latency_turns()) {
        option_button_select(control);
    }
    return option_button_proc(control, event);
}

const ControlProc kLatencyHandlers[kLatencyButtons] = {&latency_button_proc, &latency_button_proc,
                                                       &latency_button_proc};

void latency_activated(DialogControl* dialog) {
    if (dialog_result != kIdDefault) {
        return;
    }
    for (int16_t id = 1; id <= kLatencyButtons; ++id) {
        const DialogControl* button = dialog_find_control(dialog, id);
        if (button != nullptr && button->value != 0) {
            send_cmd_latency(id - 1);
            return;
        }
    }
}

int latency_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (options_dialog_activating(event)) {
        latency_activated(dialog);
    }
    return options_dialog_event(dialog, event, kLatencyHandlers, kLatencyButtons);
}

}  // namespace

void open_latency_dialog() {
    modeless_dialog_open(kLatencyDialogFile, &latency_dialog_proc);
}

namespace {

// The network layer below this folder tells of its waits for players and of an error in a game; placed
// before main.
void listen_to_the_network() {
    players_waited.listen(PlayersWaitedPlace::dialog, [](const PlayersWaited& wait, void*) {
        switch (wait.stage) {
            case PlayersWaited::Stage::begins:
                open_players_wait_dialog();
                return;
            case PlayersWaited::Stage::passes:
                update_players_wait_dialog();
                return;
            case PlayersWaited::Stage::ends:
                close_players_wait_dialog();
                return;
        }
    });
    net_error_in_game.listen(NetErrorInGamePlace::dialog, [](const NetErrorInGame& error, void*) {
        show_fatal_dialog(error.message, error.detail);
    });
}
[[maybe_unused]] const bool kNetworkHeard = (listen_to_the_network(), true);

}  // namespace
