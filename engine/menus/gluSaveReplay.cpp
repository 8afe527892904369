/*
 * Lets the player copy the last replay to a name of their own through a modal dialog with a list
 * of named replays and a name box. The control handlers keep the list, the name box, OK and Delete
 * in step while the dialog runs, and all of them share one static state. On activation the
 * dialog's handler puts the typed name into that state, because the controls are read no more
 * after the run. run_save_replay_dialog then acts on the dialog's result and passes the name to
 * save_last_replay_as, which asks before it replaces a replay.
 */
#include "menus/gluSaveReplay.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/input_events.h"
#include "base/library_language.h"
#include "base/network_texts.h"
#include "dialogs/dlg.h"
#include "dialogs/modeless.h"
#include "dialogs/okcancel.h"
#include "dialogs/tiled_dialog.h"
#include "game/saveload.h"
#include "menus/glue.h"
#include "net/CommandExec.h"
#include "port/data/port_kovelfile.h"
#include "port/replay/port_replay_names.h"
#include "video/font.h"

namespace {

constexpr int kListControl   = 1;
constexpr int kNameControl   = 2;
constexpr int kDeleteControl = 3;
constexpr int kTitleControl  = 4;

constexpr int kTextAskReplace = 3;
constexpr int kTextSaveFailed = 101;
constexpr int kTitleText      = 179;
// The width a replay's name is cut to in the question before it is replaced.
constexpr int kQuestionNameWidth = 230;

// The dialog's tiles by race, then their victory look.
constexpr const char* kTileFiles[6] = {
    "dlgs\\skor\\tile.grp",  "dlgs\\velkar\\tile.grp",  "dlgs\\aurelic\\tile.grp",
    "dlgs\\skor\\tilev.grp", "dlgs\\velkar\\tilev.grp", "dlgs\\aurelic\\tilev.grp",
};

// Shared by the dialog's handlers and the code around its run, so one save dialog can run at a
// time. run_save_replay_dialog resets it before each run; tiles is null when the race's own tile
// file does not open.
struct SaveReplayState {
    char        name[kReplayNameMaxLength + 1];
    uint8_t     selection;  // the list's remembered selection, kNoItem for none
    const char* tiles;
};
SaveReplayState state{};

DialogControl* find(DialogControl* dialog, int id) {
    return dialog != nullptr ? dialog_find_control(dialog, id) : nullptr;
}

// Gives an empty string when the box or its text is missing, so callers treat a missing box like
// an empty name. The buffer takes at most 63 characters and the terminator.
std::string typed_name(DialogControl* dialog) {
    DialogControl* box = find(dialog, kNameControl);
    if (box == nullptr || box->text == nullptr) {
        return {};
    }
    char buffer[64];
    control_get_text(box, buffer, sizeof buffer);
    return buffer;
}

// Delete follows the list: items and a selection.
void refresh_delete(DialogControl* dialog) {
    DialogControl* list = find(dialog, kListControl);
    const bool     chosen =
        list != nullptr && list_box_get_count(list) > 0 && list_box_get_selection(list) != kNoItem;
    if (DialogControl* remove = find(dialog, kDeleteControl)) {
        control_set_disabled(remove, !chosen);
    }
}

// Rebuilds the list from the replays that exist now, both on opening and after a deletion. An
// empty list turns OK off, but a filled one does not turn it on: that is left to the handlers that
// see a name picked or typed.
void fill_list(DialogControl* list) {
    list_box_clear(list);
    for (const std::string& name : list_named_replays()) {
        list_box_add_item(list, name.c_str(), kItemOwnsText);
    }
    DialogControl* dialog = dialog_of(list);
    if (list_box_get_count(list) == 0) {
        if (DialogControl* ok = find(dialog, kIdDefault)) {
            control_set_disabled(ok, true);
        }
    }
    refresh_delete(dialog);
}

int replay_list_proc(DialogControl* control, DialogEvent* event) {
    // The list box handles the event first, so the selection read below is the new one.
    const int answer = list_box_proc(control, event);
    if (event->type == kEventUser && event->user_code == kUserSetValue) {
        DialogControl* dialog   = dialog_of(control);
        const int      selected = list_box_get_selection(control);
        state.selection         = static_cast<uint8_t>(selected);
        const char* text        = selected != kNoItem ? list_box_get_item_text(control, selected) : nullptr;
        if (DialogControl* box = find(dialog, kNameControl); box != nullptr && text != nullptr) {
            edit_box_set_text(box, text);
            // With the caret at the front, pressing Delete straight after picking a replay counts
            // as a change inside the text, and replay_name_proc drops the selection.
            box->edit.caret = 0;
            if (DialogControl* ok = find(dialog, kIdDefault)) {
                control_set_disabled(ok, false);
            }
        }
        refresh_delete(dialog);
    }
    return answer;
}

int replay_name_proc(DialogControl* control, DialogEvent* event) {
    // A refused character is answered here and does not reach the edit box, so neither the name
    // nor the list selection changes.
    if (event->type == kEventChar && save_name_char_refused(control, static_cast<uint8_t>(event->key))) {
        return 1;
    }
    // Measured before the edit box handles the key, since the key may shorten the text. With "abc"
    // and the caret at 2, Delete leaves "ab" with the caret at 2, which would then look like the
    // end of the text.
    const bool caret_inside = control->text != nullptr && control->edit.caret < std::strlen(control->text);
    const int  answer       = edit_box_proc(control, event);
    DialogControl* dialog   = dialog_of(control);
    DialogControl* list     = find(dialog, kListControl);
    if (event->type == kEventChar) {
        if (DialogControl* ok = find(dialog, kIdDefault)) {
            control_set_disabled(ok, typed_name(dialog).empty());
        }
        // A typed name is no longer the picked one, so the selection goes, and Delete is turned
        // off with it by refresh_delete.
        if (list != nullptr) {
            list_box_select(list, kNoItem);
            state.selection = kNoItem;
            control_invalidate(list);
        }
        refresh_delete(dialog);
    } else if (event->type == kEventKeyDown && event->key == 46 && caret_inside && list != nullptr) {
        // Delete inside the text changes the name: it no longer is the listed replay's.
        list_box_select(list, kNoItem);
        state.selection = kNoItem;
        refresh_delete(dialog);
    }
    return answer;
}

// Deletes the replay named in the box, then refills the list. The activation is answered here and
// not passed on to button_proc.
int replay_delete_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserActivate) {
        DialogControl*    dialog = dialog_of(control);
        const std::string name   = typed_name(dialog);
        delete_named_replay(name.c_str());
        if (DialogControl* list = find(dialog, kListControl)) {
            fill_list(list);
        }
        return 1;
    }
    return button_proc(control, event);
}

// In the order of the control ids, starting at 1: the list, the name box, Delete.
const ControlProc kHandlers[3] = {&replay_list_proc, &replay_name_proc, &replay_delete_proc};

int save_replay_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen: {
                glue_dialog_init(dialog, kHandlers, 3, nullptr);
                dialog_draw_tiled_background(dialog, state.tiles);
                dialog_use_tiled_background(dialog);
                set_ok_button_style(dialog, 3, kCtrlWideLook);
                set_cancel_button_style(dialog, 5, kCtrlWideLook);
                // The default handling runs in the middle of the set-up, and its answer is
                // returned from this case, so the open event does not go through dialog_proc a
                // second time at the end.
                const int answer = dialog_proc(dialog, event);
                if (DialogControl* remove = find(dialog, kDeleteControl)) {
                    control_hide(remove);
                }
                // The name box starts empty: OK waits for a name, typed or picked.
                if (DialogControl* ok = find(dialog, kIdDefault)) {
                    control_set_disabled(ok, true);
                }
                if (DialogControl* list = find(dialog, kListControl)) {
                    fill_list(list);
                    // The remembered index is used only while the list has that many items; an
                    // empty list selects nothing.
                    if (state.selection < list_box_get_count(list)) {
                        list_box_select(list, state.selection);
                    }
                }
                glue_set_control_text(dialog, kTitleControl, glue_string(kTitleText));
                if (DialogControl* box = find(dialog, kNameControl)) {
                    dialog_set_focus(box);
                }
                return answer;
            }
            case kUserActivate:
                // The name leaves with the dialog: the steps after the run read it.
                std::snprintf(state.name, sizeof state.name, "%s", typed_name(dialog).c_str());
                break;
            case kUserDestroy:
                glue_dialog_destroy(dialog);
                break;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

}  // namespace

// A race outside 0 to 2 takes the first row's tiles. Race 1 with selector set gives index 1 + 3 =
// 4, "dlgs\\velkar\\tilev.grp".
const char* save_replay_tile_file(int race, bool selector) {
    const int r = race >= 0 && race <= 2 ? race : 0;
    return kTileFiles[r + (selector ? 3 : 0)];
}

int save_last_replay_as(const char* name) {
    if (name != nullptr && strcasecmp(name, "LastReplay") == 0) {
        return 1;
    }
    // The copy makes the folder when it is missing, and refuses when it cannot.
    if (replay_name_refusal(name) != nullptr) {
        return 0;
    }
    if (named_replay_exists(name)) {
        std::string shown(name);
        const int   fits = classic_text_fit(name, kQuestionNameWidth);
        // The name is cut only when part of it does not fit. If 20 of 28 characters fit, the
        // question shows those 20 and then "...", which comes on top of the measured width.
        if (fits >= 0 && static_cast<size_t>(fits) < shown.size()) {
            shown = shown.substr(0, static_cast<size_t>(fits)) + "...";
        }
        const char* format = get_network_text(kTextAskReplace);
        char        text[256];
        format_named_line(text, sizeof text, format != nullptr ? format : "Replace %s?", shown.c_str());
        if (run_okcancel_dialog(text, false, state.tiles) != kIdDefault) {
            // Declining has its own value, apart from 0, so that the caller does not report a
            // failed save to a player who chose not to save.
            return -1;
        }
    }
    return copy_last_replay_to(name);
}

bool run_save_replay_dialog(int race, bool selector) {
    state.selection = 0;
    state.name[0]   = '\0';
    // A data set without the race's own tiles draws the dialog and its boxes with the common ones.
    state.tiles = save_replay_tile_file(race, selector);
    void* tiles = nullptr;
    // The file is opened just to learn whether it exists, and closed again at once.
    if (kovel_file_open_ex(nullptr, state.tiles, 0, &tiles) == 0) {
        state.tiles = nullptr;
    } else {
        kovel_file_close(static_cast<KovelFile*>(tiles));
    }
    DialogControl* dialog = glue_load_patch_dialog(kSaveDialogFile);
    if (dialog == nullptr) {
        return false;
    }
    // Switched on after the dialog has loaded and off right after the run, so the early return
    // above leaves it untouched.
    set_ime_for_language(1);
    const int16_t result = dialog_run_modal(dialog, &save_replay_dialog_proc);
    set_ime_for_language(0);
    // A run that ends with Delete removes the named replay and counts as nothing saved.
    if (result == kDeleteControl) {
        delete_named_replay(state.name);
        return false;
    }
    if (result != kIdDefault) {
        return false;
    }
    const int saved = save_last_replay_as(state.name);
    if (saved == 0) {
        const char* failed = get_network_text(kTextSaveFailed);
        run_ok_dialog(failed != nullptr ? failed : "The replay could not be saved.", false, state.tiles);
        return false;
    }
    return saved == 1;
}
