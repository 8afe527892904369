// Fog shading of the game view.
//
// The viewer's tile bits become one brightness level per tile of the view's cache window plus a border
// (0 black: never explored; half: explored, not seen; full: seen), blurred, interpolated to one level per
// 8 x 8 pixels and applied through the tileset's shading table (32 rows of 256; the full level's row is the
// identity). One level per tile for the logic and one per 8 x 8 block for drawing keep the per-pixel work a
// table lookup; uniform blocks (seen, black or one shade) skip the gradient entirely.
#pragma once

#include <cstdint>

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
