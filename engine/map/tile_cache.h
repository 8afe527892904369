// The terrain view's tile cache and the screen's place on the map.
//
// The tile cache is one ring of pixel rows: map pixel (X, Y) lives at (pitch x Y + X) mod size, so one map
// row further down is `pitch` bytes further on and a position past the end wraps to the start. The terrain
// view draws tiles into it only when they come into its window; the game view is copied out of it
// (video/cacheblit.h), whole or in 16-pixel strips of dirty cells. The copies take any position and width
// (a drag scroll stops anywhere).
#pragma once

#include <cstdint>

#include "base/screen.h"
#include "sprites/grp.h"

struct TileCache {
    uint8_t*       buffer;
    uint32_t       pitch;              // bytes per pixel row: cache columns x 32
    uint32_t       size;               // pitch x cache rows x 32
    const uint8_t* minitile_pictures;  // the tileset's 8 x 8 pictures, 64 bytes each
    uint32_t       minitile_count;
    bool           hidden;  // the in-game terrain key's switch: the view shows palette index 0 instead
};
extern TileCache tile_cache;

// The engine's screen position: the map pixel at the game view's top-left. The view's height in rows is the
// screen's (base/screen.h game_view_height).
extern uint32_t screen_position_x;
extern uint32_t screen_position_y;

// tile_cache_position: where map pixel (x, y) lives in the ring.
uint32_t tile_cache_position(uint32_t x, uint32_t y);

// copy_tile_cache_rows: `rows` rows of `width` bytes from the ring at `position`, wrapping, to `to`.
void copy_tile_cache_rows(uint32_t position, uint8_t* to, int to_pitch, int rows, int width);
// draw_minitile_to_cache: the 8 x 8 picture of reference >> 1 at the position, mirrored when bit 0 is set;
// a reference past the tileset's pictures draws nothing.
void draw_minitile_to_cache(uint32_t reference, uint32_t position);
// draw_frame_to_cache: a whole frame at the position moved by the frame's offsets, without clipping; 0.
int draw_frame_to_cache(const GrpFrame* frame, uint32_t position);
