// The dialogs' side of the network layer's table of calls: each entry the routine of the same name.
#include "net/net_dialog_calls.h"

#include "dialogs/dlgFatal.h"
#include "dialogs/end_dialogs.h"
#include "dialogs/net_dialogs.h"

// Constant-initialised: the entries are in place before any code of the network layer runs.
constinit const NetDialogCalls net_dialog_calls = {
    .show_fatal_dialog          = show_fatal_dialog,
    .open_players_wait_dialog   = open_players_wait_dialog,
    .update_players_wait_dialog = update_players_wait_dialog,
    .close_players_wait_dialog  = close_players_wait_dialog,
    .open_victory_dialog        = open_victory_dialog,
};
