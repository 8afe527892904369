// The modern console's side of the classic console's and the dialogs' tables of calls: each entry the
// routine of the same name.
#include "engine/console/console_state_calls.h"
#include "engine/dialogs/dialog_console_calls.h"

#include "port/console/port_console.h"
#include "port/console/port_console_hd.h"
#include "port/console/port_console_skin.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const ConsoleStateCalls console_state_calls = {
    .console_picture_shift        = console_picture_shift,
    .load_console_skin            = load_console_skin,
    .mod_picture_replaces_classic = mod_picture_replaces_classic,
};

constinit const DialogConsoleCalls dialog_console_calls = {
    .console_panel_skipped = console_panel_skipped,
    .console_panel         = console_panel,
};
