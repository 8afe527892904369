/*
 * Turns the viewer's tile bits into brightness levels and remaps the drawn view's pixels through
 * the shading table. Data passes through the grids in turn: compute_view_fog_grid fills raw and
 * blurred, prepare_fine_fog_grid interpolates fine from blurred, and draw_view_fog reads fine, so
 * a redraw needs them in that order. A full redraw starts with update_view_fog_grid, a partial one
 * with mark_changed_fog_cells; both leave in the previous grid the levels the next partial redraw
 * compares against. Shading rewrites pixels in place, so a block must be shaded only once after it
 * is drawn.
 */
#include "map/fog_shade.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/frame_counter.h"
#include "base/local_player.h"
#include "base/pass_keep_check.h"
#include "base/scene_marks.h"
#include "base/screen.h"
#include "map/light.h"
#include "map/los.h"
#include "map/map_events.h"
#include "map/screen_cover.h"
#include "map/terrain_view.h"
#include "port/base/port_log.h"
#include "port/game/port_vision.h"
#include "port/svc/svc_presenter.h"
#include "world/map_state.h"

namespace {

uint32_t last_key[16] = {};
bool     key_valid    = false;

// One border column before the window and two after it: the interpolation reads one blurred cell
// past the last tile, and the blur of that cell reads one raw cell further.
int coarse_stride() {
    return cache_columns + 3;
}

int fine_stride() {
    return 4 * cache_columns + 4;
}

// More than a test: fog_grids_fit_view replaces the grids by larger ones when the window has
// outgrown them, so callers take their grid pointers after this call. The size check on
// map_tile_flags lets tile_level index any tile of the map.
bool grids_ready() {
    return fog_shade_grids.raw != nullptr && fog_grids_fit_view(cache_columns, cache_rows) &&
           map_size.width_tiles != 0 && map_size.height_tiles != 0 &&
           map_tile_flags.size() >= static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles;
}

// A set bit means not seen (low byte) or not explored (next byte). With the full level at 31 the
// half level is 15.
uint8_t tile_level(int index) {
    const uint32_t word = map_tile_flags[index];
    const uint8_t  full = fog_full_level;
    const uint8_t  half = static_cast<uint8_t>(full >> 1);
    if (!viewer_watches_others()) {
        if ((word & view_unexplored_bits) != 0) {
            return 0;
        }
        return (word & view_unseen_bits) != 0 ? half : full;
    }
    if (replay_reveal_all) {
        return full;
    }
    // Watching others, one viewer with a clear bit is enough, hence the inverted word. With
    // viewers 0x06 and a low byte of 0xFD, ~word & viewers is 0x02: player 1 sees the tile and it
    // is shown full.
    const uint32_t viewers = replay_viewer_bits;
    if ((~(word >> 8) & viewers) != 0 || tile_explored_by_viewers(index)) {
        return (~word & viewers) != 0 || tile_visible_to_viewers(index) ? full : half;
    }
    return 0;
}

// Collects whatever the grids depend on into 16 words. The tile words are not compared themselves;
// the frame count and view_vision_serial stand for their changes. The address of the flags takes
// two words, widened to 64 bits first so that the shift by 32 is defined where pointers have 32
// bits.
void make_key(uint32_t* key) {
    const uintptr_t flags      = reinterpret_cast<uintptr_t>(map_tile_flags.data());
    const uint32_t  values[16] = {game_frame_count(),
                                  view_vision_serial,
                                  view_tile_x,
                                  view_tile_y,
                                  static_cast<uint32_t>(cache_columns + 3),
                                  static_cast<uint32_t>(cache_rows + 3),
                                  map_size.width_tiles,
                                  map_size.height_tiles,
                                 viewer_watches_others() ? 1u : 0u,
                                 replay_reveal_all ? 1u : 0u,
                                  replay_viewer_bits,
                                  view_unseen_bits,
                                  view_unexplored_bits,
                                  fog_full_level,
                                  static_cast<uint32_t>(flags),
                                  static_cast<uint32_t>(static_cast<uint64_t>(flags) >> 32)};
    std::memcpy(key, values, sizeof values);
}

// The level of a fine cell; the blocks at the view's right and bottom read one cell beyond, which the grid's
// extra column and the window's extra row hold.
uint8_t fine_at(int column, int row) {
    return fog_shade_grids.fine[row * fine_stride() + column];
}

void shade_block(uint8_t* at, int pitch, const uint8_t* shading, int x, int y, int tl, int tr, int bl,
                 int br) {
    const int full = fog_full_level;
    // Four equal corners give one level for the whole block. The full level's row is the identity,
    // so the pixels can stay as they are; level 0 is written as index 0 without reading the table.
    if (tl == tr && tl == bl && tl == br) {
        if (tl == full) {
            return;
        }
        for (int k = 0; k < 8; ++k, at += pitch) {
            if (tl == 0) {
                std::memset(at, 0, 8);
                continue;
            }
            const uint8_t* row = shading + 256 * tl;
            for (int p = 0; p < 8; ++p) {
                at[p] = row[at[p]];
            }
        }
        return;
    }
    for (int k = 0; k < 8; ++k, at += pitch) {
        for (int p = 0; p < 8; ++p) {
            // With left corners 31 and right corners 15 the level falls by two per pixel, from 29
            // at p = 0 to 15 at p = 7. The screen place x + p, y + k picks the dither threshold,
            // so the pattern runs on across blocks.
            at[p] = shading[256 * fog_shade_row(tl, tr, bl, br, p, k, x + p, y + k) + at[p]];
        }
    }
}

// The first row of the game view that a cover shape hides in part, or -1: the presenter shows the screen's
// own pixels there even while the GPU draws the scene and its fog.
int first_covered_view_row() {
    const CBitmap* surface = current_surface;
    if (surface != &screen_bitmap) {
        return -1;  // a zoomed view draws into its own picture, which the GPU's scene stands in for whole
    }
    const int rows = std::min<int>(game_view_height, surface->height);
    for (int y = 0; y < rows; ++y) {
        if (screen_row_covered(y)) {
            return y;
        }
    }
    return -1;
}

}  // namespace

void compute_view_fog_grid() {
    if (!grids_ready()) {
        return;
    }
    const int stride = coarse_stride();
    const int width  = map_size.width_tiles;
    const int height = map_size.height_tiles;
    uint8_t*  raw    = fog_shade_grids.raw;
    for (int i = 0; i < cache_rows + 3; ++i) {
        // Border cells beyond the map repeat its edge tile: with view_tile_y at 0, row 0 asks for
        // tile -1 and gets tile 0. The map's edge is thus not darkened by the blur.
        const int ty = std::clamp(view_tile_y - 1 + i, 0, height - 1);
        for (int j = 0; j < stride; ++j) {
            const int tx        = std::clamp(view_tile_x - 1 + j, 0, width - 1);
            raw[i * stride + j] = tile_level(ty * width + tx);
        }
    }
    uint8_t* blurred = fog_shade_grids.blurred;
    for (int i = 1; i <= cache_rows + 1; ++i) {
        for (int j = 1; j <= cache_columns + 1; ++j) {
            const uint8_t* c   = raw + i * stride + j;
            // The weights 4, 2 and 1 add up to 16, so an even area keeps its level exactly and its
            // blocks stay uniform for shade_block. A lone seen tile among black ones falls from 31
            // to 124 / 16 = 7. The outermost ring has no full set of neighbours and is not
            // written; later steps do not read it as part of the window.
            const int      sum = 4 * c[0] + 2 * (c[-stride] + c[stride] + c[-1] + c[1]) + c[-stride - 1] +
                            c[-stride + 1] + c[stride - 1] + c[stride + 1];
            blurred[i * stride + j] = static_cast<uint8_t>(sum / 16);
        }
    }
}

void forget_view_fog_grid() {
    key_valid = false;
}

void update_view_fog_grid() {
    if (!grids_ready()) {
        return;
    }
    uint32_t key[16];
    make_key(key);
    if (!key_valid || std::memcmp(key, last_key, sizeof key) != 0) {
        compute_view_fog_grid();
        std::memcpy(last_key, key, sizeof key);
        key_valid = true;
    } else if (pass_keep_check_on()) {
        // The kept grid must be what a rebuild would give: rebuild and count the bytes that differ.
        const uint32_t       n = fog_shade_grids.coarse_size;
        // Raw and blurred are kept one behind the other, n bytes each, because the rebuild
        // overwrites both in place.
        std::vector<uint8_t> kept(fog_shade_grids.raw, fog_shade_grids.raw + n);
        kept.insert(kept.end(), fog_shade_grids.blurred, fog_shade_grids.blurred + n);
        compute_view_fog_grid();
        uint32_t differ = 0;
        for (uint32_t i = 0; i < n; ++i) {
            differ += (kept[i] != fog_shade_grids.raw[i]) + (kept[n + i] != fog_shade_grids.blurred[i]);
        }
        log_pass_keep_check("the fog's grid", differ);
    }
    // Done for a kept grid too: a full redraw shows the current levels everywhere, so the next
    // mark_changed_fog_cells must find only what changes after it.
    std::memcpy(fog_shade_grids.previous, fog_shade_grids.blurred, fog_shade_grids.coarse_size);
}

void mark_changed_fog_cells() {
    if (!grids_ready()) {
        return;
    }
    compute_view_fog_grid();
    const int stride = coarse_stride();
    // Coarse cell 1 is the view's first tile, which starts up to 31 pixels off the screen. At
    // screen position 70 the offset is 6, and cell j = 3 begins at x = 32 * 2 - 6 = 58.
    const int ox     = static_cast<int>(screen_position_x % 32);
    const int oy     = static_cast<int>(screen_position_y % 32);
    for (int i = 1; i <= cache_rows + 1; ++i) {
        const int y = 32 * (i - 1) - oy;
        for (int j = 1; j <= cache_columns + 1;) {
            const int at = i * stride + j;
            if (fog_shade_grids.blurred[at] == fog_shade_grids.previous[at]) {
                ++j;
                continue;
            }
            // Neighbouring changed cells in a row are joined, so that one rectangle is marked for
            // the run instead of overlapping ones for each cell.
            int end = j;
            while (end <= cache_columns + 1 &&
                   fog_shade_grids.blurred[i * stride + end] != fog_shade_grids.previous[i * stride + end]) {
                ++end;
            }
            // Only the run is copied, as the other cells are equal already; without this the same
            // change would be marked again at the next partial redraw.
            std::memcpy(fog_shade_grids.previous + at, fog_shade_grids.blurred + at, end - j);
            const int x = 32 * (j - 1) - ox;
            // Every block whose gradient reads a changed cell lies within a tile of the run.
            mark_screen_dirty(x - 32, y - 32, x + 32 * (end - j) + 31, y + 63);
            j = end;
        }
    }
}

void prepare_fine_fog_grid() {
    // With the GPU's fog light the processor still shades the covered rows of the view itself.
    if (!grids_ready() || (scene_marks.fog_light_on_gpu && first_covered_view_row() < 0)) {
        return;
    }
    const int      stride  = coarse_stride();
    const int      fstride = fine_stride();
    const uint8_t* blurred = fog_shade_grids.blurred;
    uint8_t*       fine    = fog_shade_grids.fine;
    // The shifts give quarters of the difference: (8, 1) is one quarter, (7, 1) a half, (8, 3)
    // three quarters. From a = 31 to d = 15 the left edge becomes 31, 27, 23, 19.
    auto           step = [](int diff, int shift, int times) { return ((diff * 256 / 4) * times) >> shift; };
    for (int r = 0; r < cache_rows; ++r) {
        for (int c = 0; c < cache_columns; ++c) {
            const int a        = blurred[(r + 1) * stride + c + 1];
            const int b        = blurred[(r + 1) * stride + c + 2];
            const int d        = blurred[(r + 2) * stride + c + 1];
            const int e        = blurred[(r + 2) * stride + c + 2];
            const int left[4]  = {a, a + step(d - a, 8, 1), a + step(d - a, 7, 1), a + step(d - a, 8, 3)};
            const int right[4] = {b, b + step(e - b, 8, 1), b + step(e - b, 7, 1), b + step(e - b, 8, 3)};
            for (int k = 0; k < 4; ++k) {
                // The table holds the four levels from left to right for each pair of edge levels,
                // which saves the horizontal interpolation; 27 and 11 give 27, 23, 19, 15. The
                // masks keep both indexes inside its 32 x 32 entries.
                std::memcpy(fine + (4 * r + k) * fstride + 4 * c,
                            fog_blend_table[left[k] & 31][right[k] & 31], 4);
            }
        }
    }
}

void shade_fog_rect(int left, int top, int right, int bottom) {
    CBitmap* surface = current_surface;
    if (surface == nullptr || surface->data == nullptr || fog_shade_grids.fine == nullptr) {
        return;
    }
    right        = std::min<int>(right, surface->width);
    bottom       = std::min<int>(bottom, std::min<int>(surface->height, game_view_height));
    // The fine cell, within its tile, at which the view's left edge lies: at screen position 80 it
    // is 10 % 4 = 2, so the block at x = 0 reads columns 2 and 3.
    const int fx = static_cast<int>(screen_position_x / 8 % 4);
    const int fy = static_cast<int>(screen_position_y / 8 % 4);
    // A block is shaded only when it fits whole inside the clipped rectangle, since shade_block
    // does no clipping of its own.
    for (int y = std::max(top, 0); y + 8 <= bottom; y += 8) {
        const int row = y / 8 + fy;
        for (int x = std::max(left, 0); x + 8 <= right; x += 8) {
            const int column = x / 8 + fx;
            shade_block(surface->data + y * surface->width + x, surface->width, shading_table, x, y,
                        fine_at(column, row), fine_at(column + 1, row), fine_at(column, row + 1),
                        fine_at(column + 1, row + 1));
        }
    }
}

void draw_view_fog(bool full) {
    CBitmap* surface = current_surface;
    if (surface == nullptr || !grids_ready()) {
        return;
    }
    if (full) {
        // The index of the fine cell at the view's top left corner, by the same reckoning as fx
        // and fy in shade_fog_rect, so both ways of shading start at the same cell.
        const uint32_t start = (screen_position_y / 8 % 4) * fine_stride() + screen_position_x / 8 % 4;
        view_fog_shaded.raise({fog_shade_grids.fine, fine_stride(), fog_shade_grids.fine_size, start,
                               shading_table, fog_shade_grids.blurred, coarse_stride(), cache_columns,
                               cache_rows, &fog_blend_table[0][0][0]});
        // The recorder takes the fog when its grid holds its size; the GPU then shades the view while it
        // draws what goes onto the screen.
        if (screen_drawing_on_gpu() && (fog_shade_grids.fine != nullptr || fog_shade_grids.fine_size == 0)) {
            // The bands of 8 rows that a cover shape hides in part show the screen's own pixels.
            const int first = first_covered_view_row();
            // The first covered row is rounded down to its band, 13 to 8 for example. With no
            // covered row, first is -1 and the loop does not run at all.
            for (int y = first / 8 * 8; first >= 0 && y < game_view_height; y += 8) {
                bool covered = false;
                for (int k = 0; k < 8 && !covered; ++k) {
                    covered = screen_row_covered(y + k);
                }
                if (covered) {
                    shade_fog_rect(0, y, surface->width, y + 8);
                }
            }
            return;
        }
        shade_fog_rect(0, 0, surface->width, game_view_height);
        return;
    }
    // Each run of dirty cells along a 16-pixel band is shaded as one rectangle.
    for (int y = 0; y < game_view_height; y += 16) {
        for (int x = 0; x < surface->width;) {
            // Cells that are not dirty are passed over, because remapping their pixels once more
            // would darken them further.
            if (!screen_area_dirty(x, y, 16, 16)) {
                x += 16;
                continue;
            }
            int end = x;
            while (end < surface->width && screen_area_dirty(end, y, 16, 16)) {
                end += 16;
            }
            // The last band or run may reach past the view or the surface; shade_fog_rect cuts it
            // off.
            shade_fog_rect(x, y, end, y + 16);
            x = end;
        }
    }
}
