// What the network layer asks of the dialogs above it: the fatal error dialog of a network error, and the
// dialog of the players it waits for, opened as the wait starts, refreshed each pass and closed as it ends,
// and the victory dialog at a replay's end.
// The dialogs' folder sits above the network layer, so the network layer never names it: it calls this
// table, which the dialogs define with their routines (each entry carries the routine's own name). The
// entries are constant from the start, and every call does exactly what the routine called by name did.
#pragma once

struct NetDialogCalls {
    void (*show_fatal_dialog)(const char* message, const char* detail);
    void (*open_players_wait_dialog)();
    void (*update_players_wait_dialog)();
    void (*close_players_wait_dialog)();
    // The victory dialog at a replay's end.
    void (*open_victory_dialog)();
};
extern const NetDialogCalls net_dialog_calls;
