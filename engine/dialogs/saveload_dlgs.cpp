// The classic in-game save and load dialogs: the saves of the current kind in a list, a name box for a new
// save, and the questions and answers around them. Saving and loading are commands, so the dialogs only
// send them; the save lists and requests do the checking.
//
// Each dialog and each question is the one modeless dialog over the game: a question replaces the dialog,
// and its answer opens the dialog again where the player goes on (a declined overwrite, a deletion).
#include <cstring>
#include <string>

#include "base/input_events.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "dialogs/dlg.h"
#include "dialogs/game_menu.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/modeless.h"
#include "dialogs/okcancel.h"
#include "dialogs/tiled_dialog.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/saveload.h"
#include "net/CommandExec.h"
#include "net/net_player.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_loadsave.h"
#include "port/window/port_present.h"

namespace {

// The controls of both dialogs.
constexpr int kListControl   = 1;
constexpr int kNameControl   = 2;
constexpr int kDeleteControl = 3;

// The network texts of the dialogs.
constexpr int kTextDeleteFailed    = 1;
constexpr int kTextReplaceFailed   = 2;
constexpr int kTextAskReplace      = 3;
constexpr int kTextAskDelete       = 4;
constexpr int kTextTooManySaves    = 5;
constexpr int kTextInvalidName     = 6;
constexpr int kTextForbiddenChars  = 17;
constexpr int kTextSaveFailed      = 101;
constexpr int kNetworkTextFallback = 0;

// The name the save dialog shows when it opens again after a question, and the save a question is about.
std::string typed_name;
std::string asked_name;

std::string network_text(int n) {
    const char* text = get_network_text(n);
    return text != nullptr ? text : "";
}

// A network text that names a save: its "%s" takes the name (the text is never used as a format).
std::string named_text(int n, const std::string& name) {
    char line[256];
    format_named_line(line, sizeof line, network_text(n).c_str(), name.c_str());
    return line;
}

void list_saves(DialogControl* list) {
    list_box_clear(list);
    list_saved_games(
        [](const SavedGameEntry& entry, void* context) {
            auto* l = static_cast<DialogControl*>(context);
            if (list_box_get_count(l) < kSaveListRoom) {
                list_box_add_item(l, entry.name, kItemOwnsText);
            }
        },
        list);
}

std::string selected_name(DialogControl* dialog) {
    DialogControl* list = dialog_find_control(dialog, kListControl);
    if (list == nullptr) {
        return {};
    }
    const int   selected = list_box_get_selection(list);
    const char* text     = selected != kNoItem ? list_box_get_item_text(list, selected) : nullptr;
    return text != nullptr ? text : "";
}

std::string typed_text(DialogControl* dialog) {
    DialogControl* name = dialog_find_control(dialog, kNameControl);
    if (name == nullptr || name->text == nullptr) {
        return {};
    }
    char buffer[64];
    control_get_text(name, buffer, sizeof buffer);
    return buffer;
}

// OK follows the name (save) or the selection (load); Delete needs a listed, selected save.
void refresh_buttons(DialogControl* dialog, bool saving) {
    DialogControl* list = dialog_find_control(dialog, kListControl);
    const bool     chosen =
        list != nullptr && list_box_get_count(list) > 0 && list_box_get_selection(list) != kNoItem;
    if (DialogControl* ok = dialog_find_control(dialog, kIdDefault)) {
        control_set_disabled(ok, saving ? typed_text(dialog).empty() : !chosen);
    }
    if (DialogControl* remove = dialog_find_control(dialog, kDeleteControl)) {
        control_set_disabled(remove, !chosen);
    }
}

// The dialogs' common set-up: the tiled look, the wide buttons, the saves listed.
void set_up(DialogControl* dialog) {
    dialog_draw_tiled_background(dialog, nullptr);
    dialog_use_tiled_background(dialog);
    set_ok_button_style(dialog, 3, kCtrlWideLook);
    set_cancel_button_style(dialog, 5, kCtrlWideLook);
    ++ingame_menu_depth;
}

// A question's answer comes back here with nothing open: the dialog opens again (its menu depth counted
// anew).
void reopen_save_dialog() {
    if (ingame_menu_depth > 0) {
        --ingame_menu_depth;
    }
    open_save_dialog();
}

void show_answer(int text) {
    typed_name = asked_name;
    show_ok_dialog(
        text == kNetworkTextFallback ? "The save could not be asked for." : network_text(text).c_str(),
        [](int) { reopen_save_dialog(); });
}

// What a save request answered: sent closes the dialogs, the rest is said in a box.
void answer_request(int answer) {
    switch (answer) {
        case 0:
            typed_name.clear();
            ingame_menu_depth = 0;
            return;
        case 1:
            typed_name = asked_name;
            show_okcancel_dialog(named_text(kTextAskReplace, asked_name).c_str(), [](int button) {
                if (button == kIdDefault) {
                    answer_request(request_save(asked_name.c_str(), 1));
                } else {
                    reopen_save_dialog();
                }
            });
            return;
        case 2:
            show_answer(kTextTooManySaves);
            return;
        case 3:
            show_answer(kTextInvalidName);
            return;
        case 4:
            show_answer(kTextReplaceFailed);
            return;
        default:
            show_answer(answer == 5 ? kNetworkTextFallback : kTextSaveFailed);
            return;
    }
}

void ask_delete(const std::string& name) {
    asked_name = name;
    typed_name.clear();
    show_okcancel_dialog(named_text(kTextAskDelete, name).c_str(), [](int button) {
        if (button == kIdDefault && delete_saved_game(asked_name.c_str()) != 1) {
            show_ok_dialog(named_text(kTextDeleteFailed, asked_name).c_str(),
                           [](int) { reopen_save_dialog(); });
            return;
        }
        reopen_save_dialog();
    });
}

// --- the controls

int save_list_proc(DialogControl* control, DialogEvent* event) {
    const int answer = list_box_proc(control, event);
    if (event->type == kEventUser && event->user_code == kUserSetValue) {
        DialogControl*    dialog = dialog_of(control);
        const std::string name   = selected_name(dialog);
        if (DialogControl* box = dialog_find_control(dialog, kNameControl); box != nullptr && !name.empty()) {
            edit_box_set_text(box, name.c_str());
            box->edit.caret = 0;
        }
        refresh_buttons(dialog, true);
    }
    return answer;
}

int save_name_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventChar && save_name_char_refused(control, static_cast<uint8_t>(event->key))) {
        return 1;
    }
    const int answer = edit_box_proc(control, event);
    if (event->type == kEventChar || (event->type == kEventKeyDown && event->key == 46)) {
        DialogControl* dialog = dialog_of(control);
        if (DialogControl* list = dialog_find_control(dialog, kListControl)) {
            list_box_select(list, kNoItem);
        }
        refresh_buttons(dialog, true);
    }
    return answer;
}

int delete_button_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserActivate) {
        const std::string name = selected_name(dialog_of(control));
        if (!name.empty()) {
            ask_delete(name);
        }
        return 1;
    }
    return button_proc(control, event);
}

const ControlProc kSaveHandlers[3] = {&save_list_proc, &save_name_proc, &delete_button_proc};

int load_list_proc(DialogControl* control, DialogEvent* event) {
    const int answer = list_box_proc(control, event);
    if (event->type == kEventUser && event->user_code == kUserSetValue) {
        refresh_buttons(dialog_of(control), false);
    }
    return answer;
}

const ControlProc kLoadHandlers[1] = {&load_list_proc};

// The two dialogs' handling: `saving` tells the save dialog (its name box, a save request) from the load
// dialog (the chosen save loaded).
int saves_dialog_proc(DialogControl* dialog, DialogEvent* event, bool saving) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                set_up(dialog);
                break;
            case kUserOpen: {
                if (saving) {
                    dialog_set_control_handlers(dialog, kSaveHandlers, 3);
                } else {
                    dialog_set_control_handlers(dialog, kLoadHandlers, 1);
                }
                const int answer = control_event_default(dialog, event);
                if (DialogControl* list = dialog_find_control(dialog, kListControl)) {
                    list_saves(list);
                }
                DialogControl* name = saving ? dialog_find_control(dialog, kNameControl) : nullptr;
                if (name != nullptr) {
                    if (!typed_name.empty()) {
                        edit_box_set_text(name, typed_name.c_str());
                    }
                    dialog_set_focus(name);
                }
                typed_name.clear();
                refresh_buttons(dialog, saving);
                return answer;
            }
            case kUserDestroy:
                modeless_dialog_close(false);
                return dialog_proc(dialog, event);
            case kUserActivate:
                if (dialog_result == kIdDefault) {
                    const std::string name = saving ? typed_text(dialog) : selected_name(dialog);
                    dialog_close(dialog);
                    if (saving) {
                        asked_name = name;
                        answer_request(request_save(name.c_str(), 0));
                    } else {
                        ingame_menu_depth = 0;
                        if (!name.empty()) {
                            load_saved_game_by_name(name.c_str());
                        }
                    }
                    return 1;
                }
                if (!menu_go_back(&open_game_menu)) {
                    return dialog_proc(dialog, event);
                }
                return 1;
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}

int save_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    return saves_dialog_proc(dialog, event, true);
}

int load_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    return saves_dialog_proc(dialog, event, false);
}

}  // namespace

bool save_name_char_refused(const DialogControl* box, uint8_t ch) {
    if (ch == 8) {
        return false;  // Backspace always edits
    }
    if (ch < 0x20 || std::strchr(network_text(kTextForbiddenChars).c_str(), ch) != nullptr) {
        return true;
    }
    const size_t length = box->text != nullptr ? std::strlen(box->text) : 0;
    return length >= static_cast<size_t>(kSaveNameMaxLength) || (ch == ' ' && box->edit.caret == 0);
}

namespace {

// With the new menus on and drawn over the game, the new dialog takes the classic one's place: the game
// menu that asked goes first, as the classic dialog would replace it.
bool open_new_dialog(bool save) {
    if (!front_menus_enabled() || !gpu_presenter_active()) {
        return false;
    }
    modeless_dialog_close(true);
    open_load_save_in_game(save);
    return true;
}

}  // namespace

void open_save_dialog() {
    if (replay_playing || !is_lowest_active_player() || game_forbids_saving() || !can_request_save()) {
        typed_name.clear();
        return;
    }
    if (open_new_dialog(true)) {
        return;
    }
    modeless_dialog_open(kSaveDialogFile, &save_dialog_proc);
}

void open_load_dialog() {
    if (multiplayer_game || replay_playing) {
        return;
    }
    if (open_new_dialog(false)) {
        return;
    }
    modeless_dialog_open(kLoadDialogFile, &load_dialog_proc);
}
