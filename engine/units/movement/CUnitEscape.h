// The overlap escape: a ground unit that finds itself overlapping another unit (placed, unloaded, landed or
// moved by force onto it) or standing where its box does not fit walks out by the shortest free way the
// collision tests find, on a straight path record, in movement state 13. Also the moving of a target point
// to the nearest spot a unit or a box can reach, for the group moves of the local selection.
#pragma once

#include <cstdint>

struct CUnit;

inline constexpr uint8_t kRandomEscape = 50;  // synced random caller of the escape's choices

// start_overlap_escape: called by movement state 12; true when an escape was started (the path is then a
// straight one to the escape point and the caller moves on to state 13).
bool start_overlap_escape(CUnit* unit);
// escape_from_unit: the escape point away from an overlapping unit (the unit's own position: stay put).
void escape_from_unit(CUnit* unit, CUnit* other, int32_t* x, int32_t* y);
// escape_from_terrain: the escape point for a unit whose box does not fit where it stands.
void escape_from_terrain(CUnit* unit, int32_t* x, int32_t* y);
// escape_step: one straight step toward the escape point; true when the escape is finished.
bool escape_step(CUnit* unit);

// nearest_point_in_region: the point clamped into the region's bounds, then moved to the centre of the
// nearest tile of the region (rings of 1 to 15 tiles), or the region's centre when none is that close.
void nearest_point_in_region(int32_t* x, int32_t* y, uint16_t region);
// region_reachable_from: the region at `to` when it is the region at `from`, else the region that a search
// from `from` reaches nearest to `to`.
uint16_t region_reachable_from(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y);

/*
==========
move_point_to_reachable

When the unit's type may not stand at the point, moves it to the nearest spot of a region reachable from the
unit where its box fits. Returns 1 when the point was moved, 0 when it was allowed already.
==========
*/
int move_point_to_reachable(const CUnit* unit, int32_t* x, int32_t* y);
// move_box_point_to_reachable: the same for a w x h box reached from (from_x, from_y).
int move_box_point_to_reachable(int32_t* x, int32_t* y, int32_t w, int32_t h, int32_t from_x, int32_t from_y);
