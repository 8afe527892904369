// Free spots: where a unit that is put somewhere it did not walk to may stand, and the terrain's position
// tests that the search shares with movement. Creation places every new unit through it, so it lives with
// creation, below the folders that move, build and cast, which use it too.
//
// A spot must keep the unit's box inside the usable map (the last tile row is never used), on terrain its
// type may stand on, reachable by ground from where it stands, and clear of every unit of its layer.
// `find_free_spot_for_unit` walks rings of growing size around the wanted point, jumping past each blocker
// it meets, so a crowded point costs a few finder queries per blocker rather than one per pixel.
#pragma once

#include <cstdint>

#include "units/finder/UnitFinder.h"
#include "world/map_state.h"

struct CUnit;

// --- position tests
// The map's own tests (tile_walkable_at, terrain_allows_box_about) are in world/map_state.h.
// type_box_in_map: the type's box at the point lies inside the map.
bool type_box_in_map(int type, int32_t x, int32_t y);
// terrain_allows_unit_at: the type's box at the point lies inside the map, the point is walkable and the box
// lies on walkable ground only.
bool terrain_allows_unit_at(int type, int32_t x, int32_t y);
// terrain_allows_box_at: the same for a w x h box centred at the point.
bool terrain_allows_box_at(int32_t x, int32_t y, int32_t w, int32_t h);

// The requirement error a failed search leaves: the status text "no room" of the requirement checks.
inline constexpr uint16_t kErrorNoRoom = 60;

// unit_blocks_placement: whether the found unit keeps the unit to place from a spot.
bool unit_blocks_placement(const CUnit* found, const CUnit* placing);
// unit_spot_box: the unit's box (its type's bounds, inclusive) at a point.
FinderRect unit_spot_box(const CUnit* unit, int32_t x, int32_t y);
/*
==========
find_free_spot_for_unit

A spot for the unit near (x, y) in the search rectangle (null: 128 pixels left and up of the point and 127
right and down), clamped into the map. True with the spot in out_x, out_y; false with the requirement error
kErrorNoRoom (`last_requirement_error`). With search_flag 0, a point free of units where the terrain refuses
the type fails at once. The unit is not moved.
==========
*/
bool find_free_spot_for_unit(const CUnit* unit, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y,
                             const FinderRect* search, int search_flag, int32_t extra);
// find_free_spot: the placement of a new unit: the default rectangle with the ring search on; the point
// becomes the spot.
bool find_free_spot(CUnit* unit, int32_t* x, int32_t* y);
