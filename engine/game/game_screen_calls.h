// What the game asks of the screen: the loop's redraw of the screen, which answers whether it drew. The game
// never names the video folder; it calls this table, which the screen defines with its routine
// (engine/video/game_screen_calls.cpp), so a missing definition fails the link. The interface colours, the
// colour cycling, the drag box's outline, the game view's layer, the palette's fades, the grey of a pause
// command and the mouse's return to the middle after a trigger's pause come as the screen hears the game's
// events (game_events.h); the dialogs above the screen call its gamma and palette themselves.
#pragma once

struct GameScreenCalls {
    // The loop's redraw of the screen; true when it drew.
    bool (*redraw_game_screen)();
};
extern const GameScreenCalls game_screen_calls;
