// The cursor layer ("cursor", order 900): when a HUD design draws the console, or a layer that takes the
// game's pointer or draws a menu over the game runs, the game's cursor must show above them, so this layer
// draws it last in each frame, from the draw list's picture atlas, instead of the engine drawing it into the
// 8-bit frame. With the system's colour cursor standing for it, neither draws it.
#pragma once

#include <cstdint>

// layer_cursor_active: a HUD design or a layer of flag 0x20 or 0x80 runs in a game, and no colour cursor
// stands for the game's; a change of answer asks the engine's cursor layer to be drawn again.
bool layer_cursor_active();
// cursor_layer_draws_cursor: the same answer without the redraw: the engine then draws no cursor itself.
bool cursor_layer_draws_cursor();
// layer_cursor_draw: the cursor's picture over a game view at (x, y) and `width` pixels wide; true when
// it drew.
bool layer_cursor_draw(float x, float y, float width);

// The picture slot of the draw list's atlas that holds the cursor.
inline constexpr int32_t kCursorPictureSlot = 35;
