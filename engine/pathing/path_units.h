// What the pathfinder reads and writes of a unit record, and which units block a mover.
//
// The pathfinder works on the unit records themselves: a unit's position, its type's box, its status and
// path flags, its path record and its next waypoint. Ground units do not pass through each other, but not
// every pair blocks: units that are not obstacles to their enemies, harvesting workers that walk through
// each other, the swarm race's spawnlings that only buildings stop. One rule (`unit_blocks_unit`) decides
// every pair, here beside the paths, so that the pathfinder, the movement's step tests, the placement search
// and the overlap checks above agree on what blocks.
#pragma once

#include <cstdint>

struct CUnit;

// Path flags bits the pathfinder sets or tests (the unit's `path_flags`; bit 0 is the ground layer).
inline constexpr uint8_t kPathFollowing = 0x10;
inline constexpr uint8_t kPathNearEnd   = 0x40;

// A unit type's box around its position: how far it reaches to each side.
struct UnitExtents {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The pathfinder's also-avoid unit and its moving-units-are-obstacles switch: set only around one path
// request (and while a caller filters blockers), cleared right after it.
extern CUnit* path_also_avoid_unit;
extern bool   path_movers_block;

// --- which unit blocks which
// unit_blocks_unit: whether the obstacle blocks the mover.
bool unit_blocks_unit(const CUnit* obstacle, const CUnit* mover);
// unit_on_ground_layer: path_flags bit 0, the unit walks and takes ground paths.
bool unit_on_ground_layer(const CUnit* unit);
// unit_is_ground_obstacle: an obstacle on the ground for the mover (null: for anyone), moving or not.
bool unit_is_ground_obstacle(const CUnit* unit, const CUnit* mover);
// unit_is_path_obstacle: a fixed obstacle when a path is made for the mover (null: for anyone).
bool unit_is_path_obstacle(const CUnit* unit, const CUnit* mover);

// --- the record as the pathfinder reads it
// unit_path_position: the unit's position through the current coordinate mask; false for no unit.
bool unit_path_position(const CUnit* unit, int32_t* x, int32_t* y);
// unit_type_extents: the type's box from the unit-type table; false for a type the loaded table lacks.
bool unit_type_extents(int unit_type, UnitExtents* out);
// unit_path_record_number: the 1-based number of the unit's path record, 0 for none.
int32_t unit_path_record_number(const CUnit* unit);
// set_unit_path_record: the unit's path record by number (0: none).
void set_unit_path_record(CUnit* unit, int32_t number);
// set_unit_next_waypoint: the point the unit's mover heads for next.
void set_unit_next_waypoint(CUnit* unit, int32_t x, int32_t y);

// --- the blocking units around a mover, from the finder
// blocking_unit_at_point: the first unit at the point that is a ground obstacle for the mover, or null.
CUnit* blocking_unit_at_point(const CUnit* mover, int32_t x, int32_t y);
// visit_blocking_units: calls visit for every unit whose box meets the rectangle (inclusive) and that is a
// path obstacle for the mover or is the target, in the order of their left edges.
void visit_blocking_units(const CUnit* mover, const CUnit* target, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, void (*visit)(void* data, const CUnit* unit), void* data);
