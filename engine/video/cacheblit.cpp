/*
 * Copies the terrain cache to the screen, clips rectangles and draws small 8-bit blits, text
 * glyphs among them. Where the GPU draws a part itself, the pixel work is left out: the view copy
 * then fills just the covered rows, and a glyph in the GPU's scene isn't decoded. The glyph
 * decoder reads its size, row step and colours from font_glyph_state, so that state must be set
 * before each call. The other blits take their sizes as given, which leaves it to the caller to
 * keep them in bounds.
 */
#include "video/cacheblit.h"

#include <algorithm>
#include <cstring>

#include "base/scene_marks.h"
#include "port/svc/svc_presenter.h"
#include "video/screen_events.h"
#include "video/vidblit.h"

namespace {

// Rows [first, first + rows) of the game view from the cache (or the hidden terrain's black) to the screen.
void copy_tile_cache_view_rows(int first, int rows) {
    uint8_t* to = screen_bitmap.data + static_cast<size_t>(first) * screen_bitmap.width;
    if (tile_cache.hidden) {
        std::memset(to, 0, static_cast<size_t>(screen_bitmap.width) * rows);
        return;
    }
    // The position is worked out for the first row copied, not for the view's top: with the view
    // at y 100 and first 20, the copy starts at y 120.
    copy_tile_cache_rows(
        tile_cache_position(screen_position_x, screen_position_y + static_cast<uint32_t>(first)), to,
        screen_bitmap.width, rows, screen_bitmap.width);
}

}  // namespace

void copy_tile_cache_view() {
    if (screen_bitmap.data == nullptr) {
        return;
    }
    // A view higher than the bitmap is cut to it, so that no row past its end is written.
    const int rows = std::min<int>(game_view_height, screen_bitmap.height);
    if (!scene_marks.recording_on_gpu) {
        copy_tile_cache_view_rows(0, rows);
        return;
    }
    // The GPU draws the terrain from the recorded ring, so the cache's pixels are not the frame's, except
    // where a cover shape hides the view: the presenter shows the screen's own pixels there.
    for (int y = 0; y < rows;) {
        if (!screen_row_covered(y)) {
            ++y;
            continue;
        }
        // Neighbouring covered rows are joined into one copy: with rows 40 to 59 covered, a single
        // call copies 20 rows from row 40.
        int end = y;
        while (end < rows && screen_row_covered(end)) {
            ++end;
        }
        copy_tile_cache_view_rows(y, end - y);
        y = end;
    }
}

// Not clipped: the caller must keep all 16 rows and x + width inside the screen.
void copy_tile_cache_strip(int y, int x, int width, uint32_t position) {
    if (screen_bitmap.data == nullptr) {
        return;
    }
    copy_tile_cache_rows(position, screen_bitmap.data + y * screen_bitmap.width + x, screen_bitmap.width, 16,
                         width);
}

// Cuts the source rectangle to its bitmap first, then at the target's left and top edges, then at
// its right and bottom. Both structs can be changed even when the result is 1.
int clip_blit_rect(BlitClipSource* s, BlitClipTarget* t) {
    auto i16 = [](int v) { return static_cast<int16_t>(v); };
    if (s->left >= s->width || s->top >= s->height || s->right < 0 || s->bottom < 0) {
        return 1;
    }
    // What is cut off on the left must also move the target, or the picture would shift: left -5
    // with x 10 becomes left 0 with x 15.
    if (s->left < 0) {
        t->x    = i16(t->x - s->left);
        s->left = 0;
    }
    if (s->right >= s->width) {
        s->right = i16(s->width - 1);
    }
    if (s->top < 0) {
        t->y   = i16(t->y - s->top);
        s->top = 0;
    }
    if (s->bottom >= s->height) {
        s->bottom = i16(s->height - 1);
    }
    if (t->x < 0) {
        s->left = i16(s->left - t->x);
        t->x    = 0;
    } else if (t->x >= t->width) {
        return 1;
    }
    if (t->y < 0) {
        s->top = i16(s->top - t->y);
        t->y   = 0;
    } else if (t->y >= t->height) {
        return 1;
    }
    // Inclusive. A negative value means the cuts above went past the source's far edge: left 8
    // with right 5 and x 0 gives -3.
    const int16_t last_column = i16(s->right - s->left + t->x);
    const int16_t last_row    = i16(s->bottom - s->top + t->y);
    if (last_column < 0 || last_row < 0) {
        return 1;
    }
    // With a target 100 wide and a last column of 104, over_x is 5 and columns 100 to 104 are
    // dropped.
    const int16_t over_x = i16(last_column - t->width + 1);
    if (over_x > 0) {
        s->right = i16(s->right - over_x);
    }
    const int16_t over_y = i16(last_row - t->height + 1);
    if (over_y > 0) {
        s->bottom = i16(s->bottom - over_y);
    }
    s->width  = i16(s->right - s->left + 1);
    s->height = i16(s->bottom - s->top + 1);
    return 0;
}

void copy_rect_transparent(const TransparentCopy* copy) {
    const uint8_t* from = copy->source;
    uint8_t*       to   = copy->destination;
    for (int row = 0; row < copy->rows; ++row) {
        for (int col = 0; col < copy->width; ++col) {
            if (from[col] != 0) {
                to[col] = from[col];
            }
        }
        // A skip is the distance from the end of a copied row to the start of the next.
        from += copy->width + copy->source_skip;
        to += copy->width + copy->destination_skip;
    }
}

void fill_checker_32(int x, int y, CBitmap* bitmap, uint8_t colour) {
    if (bitmap == nullptr || bitmap->data == nullptr) {
        return;
    }
    // Odd rows start one pixel in, which makes the checker. The whole block must lie inside the
    // bitmap.
    for (int j = 0; j < 32; ++j) {
        uint8_t* row = bitmap->data + static_cast<size_t>(y + j) * bitmap->width + x;
        for (int i = (j & 1); i < 32; i += 2) {
            row[i] = colour;
        }
    }
}

FontGlyphState font_glyph_state = {};

bool glyph_on_screen(const uint8_t* destination, const uint8_t* runs, int width, int height, int row_skip,
                     const uint8_t* colours, int* x, int* y) {
    return width > 0 && height > 0 && runs != nullptr && colours != nullptr &&
           width + row_skip == screen_bitmap.width && screen_bitmap_point(destination, x, y) &&
           *x + width <= screen_bitmap.width;
}

void draw_font_glyph(uint8_t* destination, const uint8_t* runs) {
    const FontGlyphState& g = font_glyph_state;
    // Raised before the early returns, so listeners also hear of glyphs that aren't decoded here.
    font_glyph_drawn.raise({destination, runs, g.width, g.height, g.row_skip, g.colours});
    int x = 0;
    int y = 0;
    if (glyph_on_screen(destination, runs, g.width, g.height, g.row_skip, g.colours, &x, &y) &&
        screen_area_drawn_on_gpu(x, y, x + g.width - 1, y + g.height - 1)) {
        return;
    }
    if (g.width <= 0 || g.height <= 0) {
        return;
    }
    int      rows_left   = g.height;
    int      pixels_left = g.width;
    uint8_t* to          = destination;
    for (uint32_t i = 0; i < g.run_bytes; ++i) {
        const uint8_t b = runs[i];
        if (b >= 8) {
            // Byte 26 passes 3 pixels, then draws colours[2]. A pass can run on into the next row:
            // with 2 pixels left, a pass of 3 ends at column 1 of the row below.
            int pass = b >> 3;
            while (pass >= pixels_left) {
                // The last row is full. The run bytes may go on past the glyph, so this return
                // keeps them from being drawn below it.
                if (rows_left == 1) {
                    return;
                }
                pass -= pixels_left;
                to += pixels_left + g.row_skip;
                pixels_left = g.width;
                --rows_left;
            }
            to += pass;
            pixels_left -= pass;
            if ((b & 7) == 0) {
                continue;
            }
        }
        *to = g.colours[b & 7];
        if (--pixels_left == 0) {
            if (rows_left == 1) {
                return;
            }
            // The extra 1 steps past the pixel just drawn, which `to` still points at.
            to += g.row_skip + 1;
            pixels_left = g.width;
            --rows_left;
        } else {
            ++to;
        }
    }
}

bool clip_rect_to_view(ViewRect* r) {
    // Without a screen width or view height yet, 640 and 400 stand in.
    const int32_t width  = screen_bitmap.width != 0 ? screen_bitmap.width : 640;
    const int32_t height = game_view_height > 0 ? game_view_height : 400;
    if (r->right <= 0 || r->bottom <= 0 || r->left >= width || r->top >= height) {
        return true;
    }
    r->left   = r->left < 0 ? 0 : r->left;
    r->top    = r->top < 0 ? 0 : r->top;
    r->right  = r->right > width ? width : r->right;
    r->bottom = r->bottom > height ? height : r->bottom;
    return false;
}
