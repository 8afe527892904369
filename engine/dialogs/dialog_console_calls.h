// What the dialogs ask of the modern console state above them: whether a HUD design draws the console and a
// dialog is one of its panels, which input and the classic drawing then pass by, and whether a dialog is
// one of the console's panels at all (the other dialogs lie over them). The modern state follows
// the classic console, so the dialogs never name it: they call this table, which the modern console defines
// with its routine of the same name. The entry is constant from the start, and every call does exactly what
// the routine called by name did.
#pragma once

struct DialogControl;

struct DialogConsoleCalls {
    bool (*console_panel_skipped)(const DialogControl* dialog);
    bool (*console_panel)(const DialogControl* dialog);
};
extern const DialogConsoleCalls dialog_console_calls;
