// The game's cursor as a colour cursor of the system: the engine's current cursor frame in the frame's
// palette colours, scaled as the window scales the game. The system draws it at the pointer itself, so it
// moves with the hand at once instead of with the next present; while it stands for the game's cursor the
// engine draws none of its own. The `hardwareCursor` setting switches it on; video set-up reads it.
#pragma once

#include <cstdint>
#include <vector>

struct FrameColour;
struct SDL_Cursor;

void set_hardware_cursor(bool on);
bool hardware_cursor_on();

// colour_cursor_pixels: palette indexes (0 where nothing is drawn: transparent) as 0xAARRGGBB words at
// `scale` window pixels per game pixel, nearest pixels; the scaled size (at least 1 x 1) comes back.
std::vector<uint32_t> colour_cursor_pixels(const uint8_t* indexes, int width, int height, float scale,
                                           const FrameColour* palette, int* scaled_width, int* scaled_height);

// build_hardware_cursor: a colour cursor of the engine's current cursor frame at that scale, or none when
// the engine shows no cursor (or the system cannot make one). Cursors are kept per scale: the same frame in
// the same colours at the same scale is the same cursor again; those of another scale, no longer shown, are
// destroyed when a cursor of a new scale is made.
SDL_Cursor* build_hardware_cursor(float scale, const FrameColour* palette);
// release_hardware_cursors: destroys every cursor built so far (video shut-down, after the game's cursor
// went back to none).
void release_hardware_cursors();
// The number of cursors kept now.
int hardware_cursors_kept();

// Whether a colour cursor stands for the game's cursor: the engine's cursor layer then draws nothing.
void set_hardware_cursor_in_use(bool on);
bool hardware_cursor_in_use();

// choose_game_cursor: the present step's choice, unless the window is in the background mode, the front
// end runs or the system arrow shows: with the colour cursor switched on and no remote input, the colour
// cursor of the engine's current frame at the window's scale; otherwise none (the engine draws its own).
void choose_game_cursor();
