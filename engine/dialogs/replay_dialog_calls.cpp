// The dialogs' side of the replay's table of calls: each entry the routine of the same name.
#include "port/replay/port_replay_dialog_calls.h"

#include "dialogs/end_dialogs.h"
#include "dialogs/okcancel.h"

// Constant-initialised: the entries are in place before any code of the replay runs.
constinit const ReplayDialogCalls replay_dialog_calls = {
    .show_ok_dialog      = show_ok_dialog,
    .open_victory_dialog = open_victory_dialog,
};
