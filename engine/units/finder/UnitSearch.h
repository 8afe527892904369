// The searches over the unit finder and the distances between units, boxes and points.
//
// Every search takes the caller's predicate and one word of user data: the predicate decides, the search only
// walks the finder. The visiting order and the tie rules decide which unit is returned, and both are
// synchronised game state: ties keep the unit reached first. The first-match searches release their finder
// list before they return; the nearest-unit searches build no list at all (they walk the sorted edges
// directly and shrink their box at every improvement), so predicates may run finder queries of their own.
#pragma once

#include <cstdint>

#include "units/finder/UnitFinder.h"

struct CUnit;

using UnitPredicate = bool (*)(CUnit* unit, void* data);

// --- first match: the first unit of the finder's list that the predicate accepts (any unit with a null
// predicate), or null
CUnit* find_unit_in_rect(const FinderRect& rect, UnitPredicate accept, void* data);
CUnit* get_unit_in_rect(const FinderRect& rect, UnitPredicate accept, void* data);
// find_unit_near_point: the first unit in the square of half side `half` around the point that the predicate
// accepts (over get_units_in_rect), or null.
CUnit* find_unit_near_point(int32_t x, int32_t y, int32_t half, bool (*accept)(CUnit* unit, void* data),
                            void* data);

// --- nearest: the accepted unit nearest to a centre (sprite positions, approx_distance), or null. A unit
// exactly at the starting bound (the box's farthest corner) is never returned.
// find_nearest_unit_in_rect: around the unit's position; the unit itself is never returned.
CUnit* find_nearest_unit_in_rect(CUnit* unit, const FinderRect& rect, UnitPredicate accept, void* data);
CUnit* find_nearest_unit_in_radius(CUnit* unit, int32_t radius, UnitPredicate accept, void* data);
CUnit* find_nearest_unit_to_point_in_rect(int32_t x, int32_t y, const FinderRect& rect, UnitPredicate accept,
                                          void* data);
CUnit* find_nearest_unit_to_point(int32_t x, int32_t y, uint16_t half, UnitPredicate accept, void* data);
/*
==========
find_nearest_unit

The walker of the nearest searches: four walks over the sorted edges (x downward, x upward, y downward,
y upward, from the four start positions), pass by pass, each stopping at the first unit beyond the box in its
direction or at either end of the sequence; the box shrinks to the best distance after each pass that
improved it. `excluded` (or null) is never returned.
==========
*/
CUnit* find_nearest_unit(const CUnit* excluded, int32_t cx, int32_t cy, const int32_t start[4],
                         FinderRect box, UnitPredicate accept, void* data);

// --- area filters: finder lists that the caller releases with finder_pop_result
// units_at_image_point: the units whose sprite covers the pixel (the unit under the mouse).
CUnit** units_at_image_point(int32_t x, int32_t y);
// units_containing_point: the units whose box holds the point, right and bottom edges exclusive.
CUnit** units_containing_point(int32_t x, int32_t y);
CUnit** get_units_in_rect_filtered(int16_t left, int16_t top, int16_t right, int16_t bottom,
                                   UnitPredicate accept, void* data);
// units_touching_box_at: the units that the unit's box placed at (x, y) and grown by one pixel meets (the
// unit itself included).
CUnit** units_touching_box_at(const CUnit* unit, int32_t x, int32_t y);
// find_unit_of_type_at: a unit of the type whose placement box, centred on its sprite, holds the point
// (within 96 pixels of it), or null.
CUnit* find_unit_of_type_at(int32_t x, int32_t y, int unit_type);

// --- distances
// unit_box_distance: the gap between the boxes (0 when they touch or overlap); a turret is measured by its
// base.
int32_t unit_box_distance(const CUnit* a, const CUnit* b);
bool    unit_in_range_of_unit(const CUnit* a, uint32_t range, const CUnit* b);
// unit_point_distance: from the unit's box to the point, the right and bottom edges one pixel further out.
int32_t unit_point_distance(const CUnit* unit, int32_t x, int32_t y);
