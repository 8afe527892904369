// What the game asks of the dialogs above it: the whole screen drawn again (a cheat's change of the view, the
// game view's own redraw) and the cursor kept inside the game view while a drag box is drawn. The dialogs'
// folder sits above the game, so the game never names it: it calls this table, which the dialogs define with
// their routines (each entry carries the routine's own name). The entries are constant from the start, and
// every call does exactly what the routine called by name did.
#pragma once

struct KovelRect;

struct GameDialogCalls {
    // The open dialogs and the game screen under them are drawn again, whole.
    void (*refresh_screen)();
    // The cursor is kept inside the rectangle, or free again with none.
    void (*clip_cursor_to_rect)(const KovelRect* rect);
};
extern const GameDialogCalls game_dialog_calls;
