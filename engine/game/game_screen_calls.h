// What the game asks of the screen: the palette's fades, colour cycling, gamma and reference colours, the
// outline of the drag box, the mouse's place, and the game view's layer with the loop's redraw of the
// screen. The game never names the video folder; it calls this table, which the screen defines with its
// routines (engine/video/game_screen_calls.cpp), so a missing definition fails the link.
#pragma once

#include <cstdint>

#include "port/formats/port_kovelbmp.h"

struct GameScreenCalls {
    // --- the palette
    void (*set_palette_entries)(int first, int count, const KovelPaletteEntry* entries);
    void (*palette_fade_in)(int steps);
    void (*palette_fade_out)(int steps);
    bool (*palette_faded_out)();
    // One tick of the colour-cycling ranges; with `frame_limited` the palette's sends only poll the
    // presenter.
    void (*colour_cycle_step)(bool frame_limited);
    void (*clear_colour_cycling)();
    // The table of the palette indices the matcher picks for the reference colours.
    void (*fill_palette_table)(void* context,
                               uint8_t (*matcher)(void* context, uint8_t red, uint8_t green, uint8_t blue));
    // The gamma (60 to 140 per cent) and the palette shown again through it.
    int (*get_gamma)();
    void (*set_gamma)(int percent);
    void (*apply_palette)();

    // --- drawing
    // A rectangle's outline on the current surface in the drawing colour.
    void (*draw_rect_outline)(int x, int y, int width, int height);
    // The mouse moves to a screen point.
    void (*set_mouse_position)(int x, int y);

    // --- the game view
    // At a game's start the game view's layer goes on; at its end off.
    void (*init_game_view_layer)();
    void (*free_game_view_layer)();
    // The loop's redraw of the screen; true when it drew.
    bool (*redraw_game_screen)();
};
extern const GameScreenCalls game_screen_calls;
