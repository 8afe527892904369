// The game view's copies out of the terrain view's tile cache (map/tile_cache.h), the clip of a rectangle to
// the game view, and the small blits of the 8-bit picture beside the frame blitters.
#pragma once

#include <cstdint>

#include "map/tile_cache.h"
#include "video/vidblit.h"

// The rectangle of clip_rect_to_view: inclusive left and top, exclusive right and bottom, in view pixels.
struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
// clip_rect_to_view: true when nothing of the rectangle lies in the game view; otherwise it is clipped to
// the view (its width and height in pixels) and the result is false.
bool clip_rect_to_view(ViewRect* rect);

// copy_tile_cache_view: the whole game view (screen width x game view height) from the cache to the screen.
void copy_tile_cache_view();
// copy_tile_cache_strip: 16 rows of `width` bytes from the cache position to the screen at (x, y).
void copy_tile_cache_strip(int y, int x, int width, uint32_t position);

// The glyph state that the text drawing sets before each glyph: the glyph's size, the destination bytes
// between the end of one glyph row and the start of the next, the 8-entry colour table, and the count of
// run bytes the glyph has (a glyph cut short by its file's end stops there).
struct FontGlyphState {
    int            width;
    int            height;
    int            row_skip;
    const uint8_t* colours;
    uint32_t       run_bytes;
};
extern FontGlyphState font_glyph_state;
// draw_font_glyph: one glyph of run bytes at the destination, unclipped: b >> 3 transparent pixels passed
// over (running on across rows), then, unless b & 7 is 0 for b >= 8, one pixel of colours[b & 7].
void draw_font_glyph(uint8_t* destination, const uint8_t* runs);
// glyph_on_screen: a glyph of `width` x `height` whose rows lie `row_skip` bytes apart, with its runs and
// colours, drawn at `destination` onto the screen's own bitmap, each row whole within one of the screen's
// rows: its column and row into x and y. Only such a glyph goes into the GPU's scene.
bool glyph_on_screen(const uint8_t* destination, const uint8_t* runs, int width, int height, int row_skip,
                     const uint8_t* colours, int* x, int* y);

// The rectangle clip of the bitmap copies: left, top, right, bottom (inclusive) of the source and the source
// bitmap's size; on success the last two hold the size to copy.
struct BlitClipSource {
    int16_t left, top, right, bottom, width, height;
};
// Where the copy goes: x, y, two working values, the destination's size.
struct BlitClipTarget {
    int16_t x, y, work0, work1, width, height;
};
// clip_blit_rect: clips both; 0 when something is left to copy, 1 when nothing is.
int clip_blit_rect(BlitClipSource* source, BlitClipTarget* target);

// A prepared transparent copy.
struct TransparentCopy {
    const uint8_t* source;
    uint8_t*       destination;
    int            width;
    int            rows;
    int            source_skip;
    int            destination_skip;
};
// copy_rect_transparent: copies the rectangle, leaving the destination where the source byte is 0.
void copy_rect_transparent(const TransparentCopy* copy);
// fill_checker_32: every pixel (x + i, y + j) of the 32 x 32 block with i + j even takes the colour.
void fill_checker_32(int x, int y, CBitmap* bitmap, uint8_t colour);
