// The game's cursor as a colour cursor of the system: the engine's current cursor frame in the frame's
// palette colours, scaled as the window scales the game. The system draws it at the pointer itself, so it
// moves with the hand at once instead of with the next present; while it stands for the game's cursor the
// engine draws none of its own. The `hardwareCursor` setting switches it on; video set-up reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "port/window/port_cursor_calls.h"

struct FrameColour;
struct SDL_Cursor;

void set_hardware_cursor(bool on);
bool hardware_cursor_on();

// colour_cursor_pixels: palette indexes (0 where nothing is drawn: transparent) as 0xAARRGGBB words at
// `scale` window pixels per game pixel: window pixel (x, y) shows the picture's pixel (x / scale, y / scale)
// (cut to whole pixels, the last where that passes the edge); the scaled size, the picture's size times the
// scale rounded up (at least 1 x 1), comes back.
std::vector<uint32_t> colour_cursor_pixels(const uint8_t* indexes, int width, int height, float scale,
                                           const FrameColour* palette, int* scaled_width, int* scaled_height);

// The frame a cursor picture was made of: two pictures of the same key are the same pixels.
struct CursorFrameKey {
    int cursor, frame, width, height, hot_x, hot_y;
};
bool           operator==(const CursorFrameKey& a, const CursorFrameKey& b);
CursorFrameKey cursor_frame_key(const CursorPicture& picture);

// colour_cursor_surface: the system cursor's picture of a cursor frame (its palette indexes as
// cursor_picture gives them) at a window scale: a box widened to hold the hot spot when the frame's offset
// puts it left of or above the frame, scaled by the window's scale but never past 256 pixels on its longer
// side; the hot spot inside it and the palette indexes the picture uses, ascending.
struct ColourCursorSurface {
    int                   width  = 0;
    int                   height = 0;
    int                   hot_x  = 0;
    int                   hot_y  = 0;
    std::vector<uint32_t> words;  // 0xAARRGGBB
    std::vector<uint8_t>  used;
};
ColourCursorSurface colour_cursor_surface(const uint8_t* indexes, const CursorPicture& picture, float scale,
                                          const FrameColour* palette);

// build_hardware_cursor: a colour cursor of the engine's current cursor frame at that scale, or none when
// the engine shows no cursor, the scale is not above 0 (or the system cannot make one). Cursors are kept per
// frame for one scale: the same frame is the same cursor again until a colour it uses changes; a scale that
// moves by more than 0.001 lets every kept cursor go. A cursor let go is destroyed once it is not the one
// set.
SDL_Cursor* build_hardware_cursor(float scale, const FrameColour* palette);
// release_hardware_cursors: destroys every cursor built so far and clears the in-use mark (video shut-down,
// after the game's cursor went back to none).
void release_hardware_cursors();
// The number of cursors alive now: kept and let go but still set.
int hardware_cursors_kept();

// Whether a colour cursor stands for the game's cursor: the engine's cursor layer then draws nothing.
void set_hardware_cursor_in_use(bool on);
bool hardware_cursor_in_use();

// choose_game_cursor: the present step's choice, unless the window is in the background mode, the front
// end runs or the system arrow shows: with the colour cursor switched on and no remote input, the colour
// cursor of the engine's current frame at the window's scale; otherwise none (the engine draws its own).
void choose_game_cursor();
