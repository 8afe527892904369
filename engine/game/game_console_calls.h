// What the screen asks of the console above it: whether a cover shape is the console's own while its rows
// go to the game view. The answer depends on the console's picture, the HUD design over it and the game
// view's size at the moment of asking. (Whether a mouse event's point lies over the console comes with the
// event, base/input_events.h's DialogEvent, from the window procedure that hands it to the game's input.)
// The console's folder sits above the game, which runs it, and above the screen, so neither names it: they
// call this table, which the console defines with its routines (each entry carries the routine's own name).
// The entries are constant from the start. The cursor the game and the dialogs ask for (cursor_choice.h), a
// game's set-up and end, a pass's refresh, the countdown, a skipped trigger, the messages for the player, a
// unit's talk, a transmission, a change of what the panel shows, a game's run starting and stopping, a
// trigger's pause and the leaderboard's size asked for are events the console hears (game_events.h), as are
// the game view's redraw (video/view_draw_events.h), the dialogs that take the game's input or stop its play
// (dialogs/game_dialog_events.h) and a dialog's composed back buffer (dialogs/dialog_draw_events.h).
#pragma once

struct GameConsoleCalls {
    // The screen's cover shape is the console picture's own while the console's rows go to the game view.
    bool (*is_hidden_console_shape)(int shape);
};
extern const GameConsoleCalls game_console_calls;
