// What the game asks of the screen: colour cycling and the reference colours, the outline of the drag box and
// the loop's redraw of the screen. The game never names the video folder; it calls this table, which the
// screen defines with its routines (engine/video/game_screen_calls.cpp), so a missing definition fails the
// link. The game view's layer goes on and off, the palette fades and the mouse goes back to the middle after
// a trigger's pause as the screen hears a game's set-up, run and end (game_events.h); the dialogs above the
// screen call its gamma and palette themselves.
#pragma once

#include <cstdint>

#include "port/formats/port_kovelbmp.h"

struct GameScreenCalls {
    // --- the palette
    // One tick of the colour-cycling ranges; with `frame_limited` the palette's sends only poll the
    // presenter.
    void (*colour_cycle_step)(bool frame_limited);
    void (*clear_colour_cycling)();
    // The table of the palette indices the matcher picks for the reference colours.
    void (*fill_palette_table)(void* context,
                               uint8_t (*matcher)(void* context, uint8_t red, uint8_t green, uint8_t blue));

    // --- drawing
    // A rectangle's outline on the current surface in the drawing colour.
    void (*draw_rect_outline)(int x, int y, int width, int height);

    // --- the game view
    // The loop's redraw of the screen; true when it drew.
    bool (*redraw_game_screen)();
};
extern const GameScreenCalls game_screen_calls;
