#include "port/console/port_console.h"

#include <algorithm>
#include <array>

#include "engine/base/program_state.h"
#include "engine/console/console_events.h"
#include "engine/console/minimap_panel.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/statport.h"
#include "engine/console/statres.h"
#include "engine/console/status.h"
#include "engine/console/textbox.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/game/readout_play.h"
#include "engine/map/minimap.h"
#include "engine/video/game_view.h"
#include "engine/video/vidblit.h"
#include "port/console/port_console_hd.h"
#include "port/console/port_console_skin.h"
#include "port/console/port_console_spread.h"
#include "port/view/port_game_view.h"

namespace {

// Whether the panels are hidden, the console reloads and the picture's copy are in the console's own record
// (console_state_record), which the classic console reads; whether a design draws the console and the dialog
// the HUD feeds are in the dialogs' (console_dialog_record), by which they draw and pass input.
struct ConsoleState {
    std::vector<DialogControl*> hidden_panels;  // hidden here, shown again here; no duplicates
    bool                        hud_full_view = false;
    bool                        hd_console    = false;
    // The spread over a wide screen keeps its own state (port_console_spread.cpp).
};

ConsoleState state;

bool in_a_game() {
    return program_state == 3;
}

// The seven console panels by role; a panel that is not open is null.
std::array<DialogControl*, 7> console_panels() {
    return {minimap_panel,         data_panel_dialog(),          console_portrait_view().dialog,
            command_card_dialog(), console_menu_button_dialog(), resources_dialog(),
            text_box_dialog()};
}

bool shown(const DialogControl* dialog) {
    return dialog != nullptr && (dialog->flags & kCtrlVisible) != 0;
}

// The view's height follows whether the game view runs under the console; it acts only on a change.
void tell_view(bool under_console, bool game) {
    set_console_hidden(under_console, game);
}

void hide_panels() {
    for (DialogControl* panel : console_panels()) {
        if (shown(panel)) {
            control_hide(panel);
            if (std::find(state.hidden_panels.begin(), state.hidden_panels.end(), panel) ==
                state.hidden_panels.end()) {
                state.hidden_panels.push_back(panel);
            }
        }
    }
    if (!console_state_record.hidden) {
        console_state_record.hidden = true;
        tell_view(true, true);
    }
}

void show_panels_again() {
    if (!console_state_record.hidden) {
        return;
    }
    if (in_a_game()) {
        for (DialogControl* panel : state.hidden_panels) {
            control_show(panel);
        }
    }
    state.hidden_panels.clear();
    console_state_record.hidden = false;
    tell_view(false, in_a_game());
    invalidate_game_view();
    mark_minimap_dirty();
}

void reload_console() {
    console_state_record.reloading = true;
    console_unload();
    console_load();
    load_stat_txt();
    console_state_record.reloading = false;
    console_update_selection();
    dialogs_invalidate_all();
    invalidate_game_view();
    mark_minimap_dirty();
}

bool no_layer() {
    return false;
}

bool no_design() {
    return false;
}

}  // namespace

bool (*console_hiding_layer_active)() = &no_layer;
bool (*console_hud_design_plays)()    = &no_design;

void update_game_console() {
    bool hiding_layer = false;
    if (in_a_game()) {
        if (!console_state_record.hidden &&
            console_hud_design_plays() != console_dialog_record.hud_design_active) {
            reload_console();
        }
        hiding_layer = in_a_game() && console_hiding_layer_active();
    }
    if (hiding_layer) {
        hide_panels();
    } else {
        show_panels_again();
    }
    bool hd = false;
    if (in_a_game()) {
        if (!console_dialog_record.hud_design_active) {
            if (!console_state_record.hidden) {
                tell_view(console_layout().full_map, true);
            }
            hd = console_hd_access().console_ready();
        } else if (!console_state_record.hidden && !state.hud_full_view) {
            state.hud_full_view = true;
            tell_view(true, true);
        }
    }
    if (hd != state.hd_console) {
        state.hd_console = hd;
        dialogs_invalidate_all();
    }
    update_console_spread();
}

void console_set_picture(const uint8_t* pixels, int32_t width, int32_t height, int race) {
    drop_console_spread();
    console_dialog_record.hud_design_active = console_hud_design_plays();
    console_state_record.picture.race =
        console_skin_active() || console_dialog_record.hud_design_active ? -1 : race;
    if (pixels == nullptr || width <= 0 || height <= 0) {
        console_state_record.picture.pixels.clear();
        console_state_record.picture.width  = 0;
        console_state_record.picture.height = 0;
        return;
    }
    console_state_record.picture.width  = width;
    console_state_record.picture.height = height;
    console_state_record.picture.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
}

void reset_console_state() {
    state.hidden_panels.clear();
    if (console_state_record.hidden) {
        console_state_record.hidden = false;
        tell_view(false, false);
    }
    if (state.hud_full_view || console_layout().full_map) {
        tell_view(false, false);
    }
    state.hud_full_view                     = false;
    console_dialog_record.hud_design_active = false;
    console_dialog_record.hud_fed_dialog    = nullptr;
    drop_console_spread();
    forget_hd_portrait();
}

bool hud_design_active() {
    return console_dialog_record.hud_design_active;
}

bool console_reloading() {
    return console_state_record.reloading;
}

bool console_hidden() {
    return console_state_record.hidden;
}

bool console_spread() {
    return console_spread_now();
}

void set_forwarded_console_dialog(DialogControl* dialog) {
    console_dialog_record.hud_fed_dialog = dialog;
}

const ConsolePictureCopy& console_picture_copy() {
    return console_state_record.picture;
}

bool hd_console_flag() {
    return state.hd_console;
}

namespace {

// The game loop runs the console's pass through its hook, filled before main.
[[maybe_unused]] const bool kConsolePassHookSet = (console_pass_hook = &update_game_console, true);
// The readout below asks whether a design draws the console (its "in_huds" choice decides then).
[[maybe_unused]] const bool kReadoutDesignHookSet = (readout_design_active_hook = &hud_design_active, true);
// The console's load and unload tell the state of the picture it chose and of its end.
[[maybe_unused]] const bool kConsoleStateHears =
    (console_loading.listen(ConsoleLoadingPlace::state,
                            [](const ConsoleLoading& loading, void*) {
                                if (loading.stage == ConsoleLoading::Stage::picture_chosen) {
                                    console_set_picture(loading.pixels, loading.width, loading.height,
                                                        loading.race);
                                }
                            }),
     console_unloaded.listen(ConsoleUnloadedPlace::state,
                             [](const ConsoleUnloaded&, void*) { reset_console_state(); }),
     true);

}  // namespace
