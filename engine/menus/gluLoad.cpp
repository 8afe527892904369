// The load game screen.
#include "menus/gluLoad.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/program_state.h"
#include "dialogs/dlg.h"
#include "game/saveload.h"
#include "menus/gluPopup.h"
#include "menus/glue.h"

namespace {

constexpr int kLoadButton   = 4;
constexpr int kCancelButton = 5;
constexpr int kSaveList     = 6;
constexpr int kDeleteButton = 7;

// The name identifies the save when it is opened or deleted, while shown is the text lent to the
// list box.
struct LoadEntry {
    char name[28];
    char shown[66];
};
std::vector<LoadEntry> entries;
// A copy rather than a pointer into the entries, because glue_load_game opens the save after the
// screen has closed and the list's destroy event has cleared them.
char                   chosen[28] = {};
// Set while the list control exists, so that the dialog's Delete action can reach it; null again
// after its destroy event.
DialogControl*         save_list  = nullptr;

const ControlProc kHandlers[7] = {nullptr,
                                  nullptr,
                                  nullptr,
                                  &animated_button_plain_proc,
                                  &animated_button_plain_proc,
                                  &load_game_list_callback,
                                  &animated_button_plain_proc};

const GlueSlideItem kSlides[3] = {{1, 0}, {2, 3}, {3, 2}};

void add_entry(const SavedGameEntry& save, void*) {
    LoadEntry e{};
    std::snprintf(e.name, sizeof e.name, "%s", save.name);
    std::snprintf(e.shown, sizeof e.shown, "%s", save.name);
    entries.push_back(e);
}

void set_buttons(DialogControl* dialog, bool enabled) {
    for (int id : {kLoadButton, kDeleteButton}) {
        if (DialogControl* b = dialog_find_control(dialog, id)) {
            control_set_disabled(b, !enabled);
        }
    }
}

// Rebuilds the list from the saves on disk, with Load and Delete disabled until
// load_game_update_buttons finds a selection.
void fill(DialogControl* list) {
    set_buttons(dialog_of(list), false);
    list_box_set_redraw(list, false);
    list_box_clear(list);
    entries.clear();
    list_saved_games(&add_entry, nullptr);
    // Items are added only once the vector is complete, since a later push_back could move the
    // texts the list box shows. Item i stands for entries[i], and saves beyond the list's capacity
    // stay unlisted.
    for (size_t i = 0; i < entries.size() && i < kListCapacity; ++i) {
        list_box_add_item(list, entries[i].shown, 0);
    }
    list_box_set_redraw(list, true);
    load_game_update_buttons(list);
}

}  // namespace

const char* load_game_chosen() {
    return chosen;
}

// Relies on item positions matching the entries. With a valid selection it enables both buttons
// and copies the name; without one it only disables the buttons and leaves chosen as it was.
void load_game_update_buttons(DialogControl* list) {
    const int sel = list_box_get_selection(list);
    if (sel != kNoItem && static_cast<size_t>(sel) < entries.size()) {
        set_buttons(dialog_of(list), true);
        std::snprintf(chosen, sizeof chosen, "%s", entries[static_cast<size_t>(sel)].name);
    } else {
        set_buttons(dialog_of(list), false);
    }
}

int load_game_list_callback(DialogControl* list, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                list->flags |= kCtrlNoFrame;
                save_list = list;
                break;
            case kUserInit: {
                const int result = list_box_proc(list, event);
                fill(list);
                return result;
            }
            case kUserDestroy:
                list_box_clear(list);
                entries.clear();
                save_list = nullptr;
                break;
            // The base handler runs first so that the buttons and chosen follow the new selection.
            case kUserSetValue: {
                const int result = list_box_proc(list, event);
                load_game_update_buttons(list);
                return result;
            }
            default:
                break;
        }
    }
    return list_box_proc(list, event);
}

int load_game_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                glue_slide_in_begin(dialog, kSlides, 3, 0);
                glue_dialog_init(dialog, kHandlers, 7, nullptr);
                break;
            case kUserInit:
                glue_dialog_activate(dialog);
                break;
            case kUserActivate:
                // Delete needs a selected save and a confirmed popup. Either way it returns 1
                // without sliding out, so the screen stays open.
                if (dialog_result == kDeleteButton) {
                    if (save_list != nullptr && list_box_get_selection(save_list) != kNoItem &&
                        glue_popup_ok_cancel(glue_string(22))) {
                        delete_saved_game(chosen);
                        // Emptied before the refill, because a refill that ends without a
                        // selection would otherwise leave the deleted save's name here.
                        chosen[0] = '\0';
                        fill(save_list);
                    }
                    return 1;
                }
                glue_slide_out_begin(dialog);
                return 1;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

void glue_load_game() {
    // Forgets the name from an earlier visit; if it is still empty when Load closes the screen, no
    // save is opened.
    chosen[0]        = '\0';
    const int result = glue_run_screen(kLoadGameFile, "load game screen", &load_game_callback);
    if (result == kLoadButton) {
        // A save that opens moves the program state on; one that does not leaves the main menu next.
        glue_screen = 0;
        if (chosen[0] != '\0') {
            open_saved_game(0, chosen);
        }
    } else if (result == kCancelButton) {
        // Cancel goes back to screen 22 when expansion_mode is non-zero and to screen 6 otherwise.
        glue_screen = expansion_mode != 0 ? 22 : 6;
    } else {
        glue_screen = 0;
    }
    glue_screen_leave();
}
