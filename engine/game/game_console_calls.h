// What the game and its dialogs ask of the console above them: the status list's size; the cursor, drawn
// into a dialog's back buffer too; the building placement and the target selection its input ends or goes on
// with; a new game's run unpaused. The console's folder sits above the game, which runs it, and above the
// dialogs, so neither names it: they call this table, which the console defines with its routines (each
// entry carries the routine's own name). The entries are constant from the start, and every call does
// exactly what the routine called by name did. A game's set-up and end, a pass's refresh, the countdown, a
// skipped trigger, the messages for the player, a unit's talk, a transmission and a change of what the panel
// shows are events the console hears (game_events.h), as are the game view's redraw
// (video/view_draw_events.h) and the dialogs that take the game's input or stop its play
// (dialogs/game_dialog_events.h).
#pragma once

#include <cstdint>

struct CBitmap;
struct DialogEvent;

struct GameConsoleCalls {
    // --- the panel
    // The leaderboard's status list: all rows or only the leading one.
    void (*status_list_toggle_size)();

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

    // --- the building placement
    bool (*is_placing_building)();
    void (*placement_click)(DialogEvent* event);
    void (*cancel_building_placement)();

    // --- the target selection
    bool (*is_targeting)();
    int (*end_target_order)(bool unit_hit, int unit_type);
    void (*cancel_target_order)();

    // --- the pause: a new game's run starts unpaused
    void (*resume_game)(bool exclude);
};
extern const GameConsoleCalls game_console_calls;
