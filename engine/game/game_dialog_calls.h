// What the game and the screen ask of the dialogs above them: the whole screen drawn again (a cheat's change
// of the view, the game view's own redraw, the screen able to draw again), the cursor kept inside the game
// view while a drag box is drawn and the wait box of a long save. The video options' colour cycling is
// the game's datum (colour_cycling_option.h). The in-game menus the game keys open and the end-of-mission
// dialogs are events the dialogs hear (game_events.h's GameMenuAsked and EndDialogDue). The dialogs' folder
// sits above the game and the screen, so neither names it: they call this table, which the dialogs define
// with their routines (each entry carries the routine's own name). The entries are constant from the start,
// and every call does exactly what the routine called by name did.
#pragma once

struct KovelRect;

struct GameDialogCalls {
    // The open dialogs and the game screen under them are drawn again, whole.
    void (*refresh_screen)();
    // Every open dialog is drawn again in the next pass (the screen could not draw for a while).
    void (*dialogs_invalidate_all)();
    // The cursor is kept inside the rectangle, or free again with none.
    void (*clip_cursor_to_rect)(const KovelRect* rect);

    // --- the wait box of a long save or load: shown with a text, closed, and whether it is open
    void (*show_wait_dialog)(const char* text);
    void (*close_wait_dialog)();
    bool (*wait_dialog_open)();
};
extern const GameDialogCalls game_dialog_calls;
