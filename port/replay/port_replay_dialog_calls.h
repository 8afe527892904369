// What the replay asks of the engine's dialogs above it: the message box that tells the player a replay
// cannot be replaced, and the victory dialog as a watched game ends. The dialogs sit above the replay, so
// the replay never names them: it calls this table, which the dialogs define with their routines (each entry
// carries the routine's own name). The entries are constant from the start, and every call does exactly what
// the routine called by name did.
#pragma once

struct ReplayDialogCalls {
    // An OK box with the text over the game; the completion gets the id of the button that closed it. False
    // when it could not open.
    bool (*show_ok_dialog)(const char* text, void (*completion)(int button_id));
    // The victory dialog as the watched game ends.
    void (*open_victory_dialog)();
};
extern const ReplayDialogCalls replay_dialog_calls;
