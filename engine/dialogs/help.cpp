/*
 * Shows one run of help strings in two places that never share a table: the modeless screen fills
 * a list box from its own copy, while help_load, help_text and help_unload serve a second one on
 * request. On the screen's side the dialog's init loads the table, the list's later init reads it,
 * and destroy frees it. A null table pointer means "not loaded" throughout, so each free also
 * clears its pointer.
 */
#include "dialogs/help.h"

#include "base/input_events.h"
#include "base/tbl.h"
#include "dialogs/dlg.h"
#include "dialogs/modeless.h"
#include "dialogs/game_menu.h"
#include "game/gamedata.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/tiled_dialog.h"

namespace {

constexpr char kTag[]          = "help.cpp";
constexpr int  kHelpList       = 1;
constexpr int  kOkStyle        = 4;
constexpr int  kHandlerEntries = 1;

StringTable* screen_table = nullptr;  // the open help screen's
StringTable* panel_table  = nullptr;  // the new in-game menu's help panel's

void free_screen_table() {
    tbl_free(screen_table, kTag);
    screen_table = nullptr;
}

// The panel's table is optional: an install without help texts shows an empty panel, not a fatal error.
void* load_optional(const char* name, void* buffer, uint32_t* size, int32_t line) {
    return load_file_whole_opt(name, buffer, size, true, 0, kTag, line);
}

}  // namespace

void open_help_screen() {
    modeless_dialog_open(kHelpScreenFile, &help_dialog_proc);
}

int help_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                dialog_draw_tiled_background(dialog, nullptr);
                dialog_use_tiled_background(dialog);
                static const ControlProc handlers[kHandlerEntries] = {&help_list_proc};
                dialog_set_control_handlers(dialog, handlers, kHandlerEntries);
                set_ok_button_style(dialog, kOkStyle, kCtrlWideLook);
                // The list fills itself from the table at its own init, which follows the dialog's.
                free_screen_table();
                // Any table still held was released just above, so this assignment cannot lose
                // one.
                screen_table = tbl_load(kHelpTextsFile, &load_file_whole, kTag, __LINE__);
                ++ingame_menu_depth;
                break;
            }
            case kUserDestroy:
                modeless_dialog_close(false);
                free_screen_table();
                return dialog_proc(dialog, event);
            case kUserActivate:
                // On true this dialog is already gone, so the event must not reach dialog_proc; on
                // false the chain has ended and dialog_proc handles the button as usual.
                if (menu_go_back(&open_help_menu)) {
                    return 1;  // the help menu replaced the screen
                }
                return dialog_proc(dialog, event);
            default:
                break;
        }
    }
    return control_event_default(dialog, event);
}

int help_list_proc(DialogControl* list, DialogEvent* event) {
    if (event->type == kEventLeftDouble) {
        return 1;
    }
    // Without a table the init still reaches list_box_proc, but the list stays empty and keeps its
    // flags.
    if (event->type == kEventUser && event->user_code == kUserInit && screen_table != nullptr) {
        list_box_set_redraw(list, false);
        // Table strings count from 1, so the loop includes kHelpTextCount itself.
        for (int n = 1; n <= kHelpTextCount; ++n) {
            list_box_add_item(list, tbl_string(screen_table, static_cast<uint32_t>(n)), 0);
        }
        list_box_set_redraw(list, true);
        // Set before list_box_proc runs, so its own init handling already sees both flags.
        list->flags |= kListKeysScroll | kCtrlNoFrame;
    }
    return list_box_proc(list, event);
}

bool help_screen_table_loaded() {
    return screen_table != nullptr;
}

// Repeated calls keep the held table; after a failed load the next call tries again. The result is
// the fixed count, not one read from the table.
int help_load() {
    if (panel_table == nullptr) {
        panel_table = tbl_load(kHelpTextsFile, &load_optional, kTag, __LINE__);
    }
    return panel_table != nullptr ? kHelpTextCount : 0;
}

const char* help_text(int n) {
    if (panel_table == nullptr) {
        return "";
    }
    return tbl_string(panel_table, static_cast<uint32_t>(n));
}

void help_unload() {
    tbl_free(panel_table, kTag);
    panel_table = nullptr;
}
