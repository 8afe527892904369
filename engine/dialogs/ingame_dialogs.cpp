/*
 * Opens and closes the modeless dialogs over a running game, and lets a button answer its dialog
 * with its own id. An open first offers the file to the new menu's hook, then runs
 * modeless_dialog_prepare, loads the file and records the dialog in open_modeless_dialog before
 * opening it. The preparation closes what was open, gives back the accelerators and input that it
 * held, and takes them again for the newcomer. A close reverses that, falling back on the stacked
 * menu panels and the new menu when no modeless dialog is recorded.
 */
#include "dialogs/ingame_dialogs.h"

#include <cstdio>
#include <vector>

#include "base/gamedata.h"
#include "base/input_events.h"
#include "base/input_handlers.h"
#include "dialogs/CtxtHelp.h"
#include "dialogs/dlg.h"
#include "dialogs/game_dialog_events.h"
#include "dialogs/modeless.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/selection_box.h"
#include "units/core/CUnitSelect.h"
#include "units/orders/CUnitRightClick.h"

namespace {

// The top-level state while a game runs.
constexpr int kStateInGame = 3;

// A null close routine means the panel is an ordinary dialog, which classic_menu_close_all closes
// with dialog_close if it is still open.
struct MenuPanel {
    DialogControl* panel;
    void (*close)(DialogControl* panel);
};
std::vector<MenuPanel> menu_panels;

bool in_game() {
    return game_in_progress();
}

// The activation answers the dialog with the button's id, set before the dialog's handler sees it.
int answer_with_id(DialogControl* control, DialogEvent* event) {
    dialog_result = control->id;
    if (control->parent != nullptr) {
        dialog_send_event(control->parent, event);
    }
    return 1;
}

}  // namespace

int result_button_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserActivate) {
        return answer_with_id(control, event);
    }
    return button_proc(control, event);
}

int result_button_init_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserInit) {
        set_control_frame_base(control, 4, kCtrlWideLook);
        control->handler = &result_button_proc;
    } else if (event->type == kEventUser && event->user_code == kUserActivate) {
        return answer_with_id(control, event);
    }
    return button_proc(control, event);
}

void reset_ingame_menu_depth() {
    ingame_menu_depth = 0;
}

void game_menu_push_panel(DialogControl* panel, void (*close)(DialogControl* panel)) {
    menu_panels.push_back({panel, close});
}

bool classic_menu_close_all() {
    if (menu_panels.empty()) {
        return false;
    }
    while (!menu_panels.empty()) {
        // The entry is copied and popped before its close routine runs, so a routine that pushes a
        // panel or calls back in here neither meets its own entry again nor leaves a dangling
        // reference.
        const MenuPanel top = menu_panels.back();
        menu_panels.pop_back();
        if (top.close != nullptr) {
            top.close(top.panel);
        } else if (top.panel != nullptr && dialog_is_open(top.panel)) {
            dialog_close(top.panel);
        }
    }
    return true;
}

int game_menu_panel_count() {
    return static_cast<int>(menu_panels.size());
}

ModelessMenuHooks       modeless_menu_hooks = {};
constinit NewMenuRecord new_menu_record;

namespace {

// Both menus close where the engine's modeless dialog closes: the classic one's panels and the new menu.
bool close_both_menus() {
    const bool classic = classic_menu_close_all();
    // Read before the event is raised, because the menu that closes on that event may clear the
    // flag.
    const bool menu    = new_menu_record.open;
    ingame_menus_closed.raise({});
    return classic || menu;
}

}  // namespace

void modeless_dialog_prepare() {
    game_dialog_released.raise({});
    bool closed = true;
    if (open_modeless_dialog != nullptr) {
        DialogControl* dialog = open_modeless_dialog;
        // Forgotten before it is closed, so code that runs during the close no longer finds it as
        // the open dialog.
        open_modeless_dialog  = nullptr;
        dialog_close(dialog);
    } else {
        closed = close_both_menus();
    }
    // Only a dialog or panel that was open had taken the game's accelerators and the input.
    if (closed) {
        // The game's accelerators come back first, so that the save below remembers them and not
        // the defaults the previous dialog had in force.
        if (in_game()) {
            restore_accelerators();
        }
        clear_ingame_input_held();
    }
    dialog_release_captures();
    erase_selection_box();
    game_dialog_taking_input.raise({});
    set_ingame_input_held();
    if (in_game()) {
        save_accelerators();
    }
    use_default_accelerators();
    context_help_hide();
}

void* load_ingame_dialog_file(const char* name, void* buffer, uint32_t* size, int32_t tag_line) {
    void* bytes = load_file_whole_opt(name, buffer, size, true, 0, "gamedata", tag_line);
    if (bytes == nullptr) {
        std::fprintf(stderr, "vantrell: the dialog file %s is missing or empty; it does not open\n", name);
    }
    return bytes;
}

void modeless_dialog_open(const char* file, int (*handler)(DialogControl*, DialogEvent*)) {
    // A file the hook takes ends here, before anything open is closed or any input is held.
    if (modeless_menu_hooks.take_dialog != nullptr && modeless_menu_hooks.take_dialog(file)) {
        return;
    }
    modeless_dialog_prepare();
    DialogControl* dialog = dialog_load(file, &load_ingame_dialog_file, nullptr, "modeless.cpp", 63);
    if (dialog == nullptr) {
        // Nothing opened: the game gets back what the preparation took from it.
        game_dialog_released.raise({});
        if (in_game()) {
            restore_accelerators();
        }
        clear_ingame_input_held();
        return;
    }
    open_modeless_dialog = dialog;
    dialog_open(dialog, handler);
}

void modeless_dialog_open_loaded(DialogControl* dialog, int (*handler)(DialogControl*, DialogEvent*)) {
    modeless_dialog_prepare();
    open_modeless_dialog = dialog;
    dialog_open(dialog, handler);
}

void modeless_dialog_close(bool close_now) {
    game_dialog_released.raise({});
    if (open_modeless_dialog != nullptr) {
        DialogControl* dialog = open_modeless_dialog;
        open_modeless_dialog  = nullptr;
        // Without close_now the dialog is forgotten but left open, for a caller whose dialog is
        // already closing by itself.
        if (close_now) {
            dialog_close(dialog);
        }
    } else if (!close_both_menus()) {
        // No menu was open either, so nothing had taken the accelerators or the input and neither
        // is given back.
        return;
    }
    if (in_game()) {
        restore_accelerators();
    }
    clear_ingame_input_held();
}
