// Which unit is an obstacle to which, the position tests of placement and movement, and the flagging of
// units that a newly placed unit covers.
//
// Which unit blocks which is the pathfinder's rule (pathing/path_units.h: `unit_blocks_unit`), and every
// test here goes through it, so that the pathfinder, the placement search and the overlap checks agree on
// what blocks.
#pragma once

#include <cstdint>

#include "pathing/path_units.h"
#include "units/core/CUnitPlace.h"
#include "units/finder/UnitFinder.h"

struct CUnit;

// What unit_obstacle_at answers where terrain or the map edge blocks: a value no unit record has.
inline CUnit* const kTerrainObstacle = reinterpret_cast<CUnit*>(~static_cast<uintptr_t>(0));

// units_blocking_in_rect: the units of get_units_in_rect that are obstacles on the ground for the mover,
// moving or not; a finder list the caller releases.
CUnit** units_blocking_in_rect(const FinderRect& rect, const CUnit* mover);

// --- position tests
// terrain_allows_unit_at, terrain_allows_box_at and type_box_in_map, which the placing search shares:
// units/core/CUnitPlace.h; the map's own tile_walkable_at: world/map_state.h.
/*
==========
unit_obstacle_at

The largest blocking ground unit that the unit's box at (x, y) would overlap (the first of equal areas);
else kTerrainObstacle when the box leaves the map or the terrain does not allow it there; else null.
==========
*/
CUnit* unit_obstacle_at(const CUnit* unit, int32_t x, int32_t y);
// --- the tests on the flingy layer's planned step (the units the move crosses, not those already overlapped)
// unit_obstacle_at_step: for a unit taking part in ground collision, the first colliding ground unit that
// blocks it and that its box would run into on the planned step; null for other units.
CUnit* unit_obstacle_at_step(CUnit* unit);
// unit_obstacle_at_step_any: the same for any mover.
CUnit* unit_obstacle_at_step_any(CUnit* unit);
// terrain_blocks_step: terrain (or, for units outside ground collision, the map edge) stops the planned step.
bool terrain_blocks_step(CUnit* unit);
/*
==========
terrain_blocks_offset

Whether terrain stops the unit's box moving from its sprite position by (dx, dy). The unit's
`contour_bounds` caches a rectangle known to be free (rebuilt here when the point lies outside it).
==========
*/
bool terrain_blocks_offset(CUnit* unit, int32_t dx, int32_t dy);
// contour_move_clear: a straight move of the type's box from (x, y) to (to_x, to_y) crosses no terrain
// contour.
bool contour_move_clear(int type, int32_t x, int32_t y, int32_t to_x, int32_t to_y);
// rebuild_contour_bounds: `contour_bounds` from the square of 128 pixels around the sprite, shrunk to the
// nearest contours.
void rebuild_contour_bounds(CUnit* unit);

// point_overlaps_unit_box: a mover of the type at the point would overlap the unit's box.
bool point_overlaps_unit_box(const CUnit* unit, int type, int32_t x, int32_t y);
// point_overlaps_box_at: the same with the unit taken at (cx, cy).
bool point_overlaps_box_at(const CUnit* unit, int32_t cx, int32_t cy, int type, int32_t x, int32_t y);
// point_on_unit_ring: the point lies on the ring around the unit that set_move_target_unit keeps.
bool point_on_unit_ring(const CUnit* mover, const CUnit* unit, int32_t x, int32_t y);

// --- overlap flags
// flag_units_under: the units whose boxes meet the unit's box get their overlap check requested (and the
// unit itself when one of them is a grounded building).
void flag_units_under(CUnit* unit);

// --- the order that gives a unit its collision back
// order_restore_collision: order 151, every frame: after the harvesting orders queued behind it the unit
// collides again, flags the units under it and goes idle.
void order_restore_collision(CUnit* unit);

// --- segments
struct ClipSegment {
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
};
// clip_segments: each segment clipped to the rectangle (bounds inclusive, Cohen-Sutherland); segments
// wholly outside are dropped and the list compacted in order. Returns the new count.
int clip_segments(ClipSegment* segments, int count, const FinderRect& rect);
