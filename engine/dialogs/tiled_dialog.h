// The tiled look of the in-game menus and boxes: a dialog's picture built from a nine-piece tile picture
// (three rows of left, middle and right pieces), drawn translucent over the game.
#pragma once

#include <cstdint>

struct DialogControl;
struct GrpHeader;

inline constexpr const char* kDefaultTileFile = "dlgs\\tile.grp";

/*
==========
tile_picture: the cached tile picture, loaded when none is cached or the cached one has another name (null
file: the default tiles); the first load registers the exit callback that frees it.
==========
*/
GrpHeader* tile_picture(const char* file);
// free_tile_picture: the exit callback; the cache is empty after it.
void free_tile_picture(uint8_t exit_code);

/*
==========
dialog_draw_tiled_background: the dialog's picture at its size rounded up to whole tiles, filled with the
first row of pieces, middle rows while they fit above the last, and the last row; within a row the same rule
on x. A tile picture with fewer than nine frames or a piece of zero width or height draws nothing: the
dialog keeps the picture it had. False then.
==========
*/
bool dialog_draw_tiled_background(DialogControl* dialog, const char* file);
// dialog_use_tiled_background: drawn over the background picture and translucent, blended at 60 % with
// the colour of the middle piece's first pixel.
void dialog_use_tiled_background(DialogControl* dialog);
// The colour of the middle piece's first pixel of the cached tiles (0 without tiles).
uint8_t tile_blend_colour();
