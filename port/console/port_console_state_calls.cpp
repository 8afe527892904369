// The modern console's side of the classic console's and the dialogs' tables of calls: each entry the
// routine of the same name.
#include "engine/console/console_state_calls.h"
#include "engine/dialogs/dialog_console_calls.h"

#include "port/console/port_console.h"
#include "port/console/port_console_hd.h"
#include "port/console/port_console_skin.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const ConsoleStateCalls console_state_calls = {
    .console_hidden                = console_hidden,
    .hud_design_active             = hud_design_active,
    .console_reloading             = console_reloading,
    .console_spread                = console_spread,
    .console_surface_skipped       = console_surface_skipped,
    .clear_console_surface_for_hud = clear_console_surface_for_hud,
    .console_set_picture           = console_set_picture,
    .reset_console_state           = reset_console_state,
    .console_picture_copy          = console_picture_copy,
    .console_picture_shift         = console_picture_shift,
    .read_console_settings         = read_console_settings,
    .console_race_choice           = console_race_choice,
    .load_console_skin             = load_console_skin,
    .mod_picture_replaces_classic  = mod_picture_replaces_classic,
    .save_button_pixels            = save_button_pixels,
    .record_button_changes         = record_button_changes,
};

constinit const DialogConsoleCalls dialog_console_calls = {
    .console_panel_skipped = console_panel_skipped,
    .console_panel         = console_panel,
};
