// What the game and its dialogs ask of the console above them: the cursor, drawn into a dialog's back buffer
// too, and whether a point lies over the console. The building placement and the target selection that the
// console begins keep their state in the game's own record (play_mode.h), whose events end them or carry a
// placement's click to the console. The console's folder sits above the game, which runs it, and above the
// dialogs, so neither names it: they call this table, which the console defines with its routines (each entry
// carries the routine's own name). The entries are constant from the start, and every call does exactly what
// the routine called by name did. A game's set-up and end, a pass's refresh, the countdown, a skipped
// trigger, the messages for the player, a unit's talk, a transmission, a change of what the panel shows, a
// game's run starting and stopping, a trigger's pause and the leaderboard's size asked for are events the
// console hears (game_events.h), as are the game view's redraw (video/view_draw_events.h) and the dialogs
// that take the game's input or stop its play (dialogs/game_dialog_events.h).
#pragma once

#include <cstdint>

struct CBitmap;

struct GameConsoleCalls {
    // --- the cursor
    void (*set_cursor)(int n);
    int (*get_cursor)();
    void (*cursor_hide)();
    void (*cursor_show)();
    // The cursor's frame into a dialog's back buffer whose top-left lies at (x, y) on the screen.
    void (*draw_cursor_into)(CBitmap* bitmap, int x, int y);
    // The cursor the pointer's place and the game's state ask for.
    int (*cursor_for_mouse)();
    bool (*point_over_console)(int x, int y);
    // The screen's cover shape is the console picture's own while the console's rows go to the game view.
    bool (*is_hidden_console_shape)(int shape);
};
extern const GameConsoleCalls game_console_calls;
