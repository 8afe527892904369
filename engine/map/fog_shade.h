// Fog shading of the game view.
//
// The viewer's tile bits become one brightness level per tile of the view's cache window plus a border
// (0 black: never explored; half: explored, not seen; full: seen), blurred, interpolated to one level per
// 8 x 8 pixels and applied through the tileset's shading table (32 rows of 256; the full level's row is the
// identity). One level per tile for the logic and one per 8 x 8 block for drawing keep the per-pixel work a
// table lookup; uniform blocks (seen, black or one shade) skip the gradient entirely.
#pragma once

#include <cstdint>

// fog_shade_row: the one rule by which the fog shades a pixel of the view, whichever presenter shows it.
// The level is interpolated from the four corners of the pixel's 8 x 8 block (tl, tr, bl, br; px, py the
// pixel inside the block, 0 to 7) with eight bits of fraction; the shade mixes the tables of the two whole
// levels around it by that fraction. In full colour the mix is exact; in 8 bits each pixel takes one of the
// two tables, the upper one where the fraction passes the pixel's threshold of an ordered 4 x 4 pattern at
// its screen place (sx, sy), so that a gradient over sprites fades them out rather than cutting them at a
// level's edge. The shaders of the scene do the same in their own language.
inline int fog_shade_level(int tl, int tr, int bl, int br, int px, int py) {
    const int left  = 256 * tl + py * ((256 * bl - 256 * tl) / 8);
    const int right = 256 * tr + py * ((256 * br - 256 * tr) / 8);
    return right + (7 - px) * ((left - right) >> 3);
}
inline int fog_shade_row(int tl, int tr, int bl, int br, int px, int py, int sx, int sy) {
    constexpr int kPattern[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int     value          = fog_shade_level(tl, tr, bl, br, px, py);
    const int     row            = (value >> 8) & 31;
    const int     threshold      = kPattern[sy & 3][sx & 3] * 16 + 8;
    return row < 31 && (value & 255) > threshold ? row + 1 : row;
}

// compute_view_fog_grid: the raw and the blurred grid from the viewer's tile bits around the view.
void compute_view_fog_grid();
// update_view_fog_grid: as compute_view_fog_grid, only when the view, the viewer or the frame changed since
// the last build; then the previous grid takes the blurred one (full redraws).
void update_view_fog_grid();
// forget_view_fog_grid: the next update rebuilds whatever its key says (a new map's grids, or freed ones).
void forget_view_fog_grid();
// With the pass-keep check on (port/scene/port_terrain_rings.h) a full redraw that keeps the last grid
// rebuilds it anyway and reports the bytes that differ under "the fog's grid".
// mark_changed_fog_cells: rebuilds the grids and marks dirty the screen around every cell whose blurred
// level changed since the last comparison (partial redraws).
void mark_changed_fog_cells();
// prepare_fine_fog_grid: one level per 8 x 8 pixels from the blurred grid (unless the GPU shades the fog of
// the whole view: a cover shape over part of the view leaves that part to the processor).
void prepare_fine_fog_grid();
// draw_view_fog: shades the whole game view (full) or only its dirty 16 x 16 cells, on the current surface.
// A full view whose fog the GPU scene takes is shaded here only in the blocks a cover shape hides in part,
// whose pixels the presenter takes from the screen.
void draw_view_fog(bool full);
// shade_fog_rect: shades the screen rectangle [left, right) x [top, bottom) (multiples of 8).
void shade_fog_rect(int left, int top, int right, int bottom);
