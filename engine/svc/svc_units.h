// What the engine's lower layers use of the unit table and its orders.
//
// The unit table, its ids, type table and the script unit's fields are built (sprites/unit_links.h); what
// remains here are the weapon, finder and drawing calls of unit code not built yet: each says so in the log
// once and refuses (null, 0, false), so that callers behave as in a game without units instead of guessing.
#pragma once

#include <cstdint>

#include "base/UnitId.h"

struct CUnit;
struct CFlingy;
struct CSprite;

// --- the pathfinder's block --------------------------------------------------------------------------------
// What the pathfinder reads and writes of a unit. The units subsystem installs its table of these routines;
// until it does, every call reports once that units are not built yet and gives the refusing answer (no
// position, no extents, no record), so no path is ever made up for a unit that does not exist.
struct UnitExtents {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Movement flags and path flags bits the pathfinder sets or tests.
inline constexpr uint32_t kMoveDestinationUnreachable = 0x80000;
inline constexpr uint32_t kMoveUsesPathfinder         = 0x100000;
inline constexpr uint8_t  kPathFollowing              = 0x10;
inline constexpr uint8_t  kPathNearEnd                = 0x40;

struct UnitPathingServices {
    bool (*position)(const CUnit* unit, int32_t* x, int32_t* y);
    int (*unit_type)(const CUnit* unit);
    bool (*type_extents)(int unit_type, UnitExtents* out);
    bool (*has_ground_pathing)(const CUnit* unit);
    uint32_t (*movement_flags)(const CUnit* unit);
    void (*set_movement_flags)(CUnit* unit, uint32_t flags);
    uint8_t (*path_flags)(const CUnit* unit);
    void (*set_path_flags)(CUnit* unit, uint8_t flags);
    int32_t (*path_record)(const CUnit* unit);  // 1-based record number, 0 none
    void (*set_path_record)(CUnit* unit, int32_t record);
    bool (*next_waypoint)(const CUnit* unit, int32_t* x, int32_t* y);
    void (*set_next_waypoint)(CUnit* unit, int32_t x, int32_t y);
    bool (*keeps_waypoint)(const CUnit* unit);
    uint8_t (*facing)(const CUnit* unit);
    uint8_t (*movement_direction)(const CUnit* unit);
    void (*set_move_target_point)(CUnit* unit, int32_t x, int32_t y);
    CUnit* (*move_target_unit)(const CUnit* unit);
    // The first unit at the point that blocks the mover (units_at_point with unit_blocks_mover), or null.
    CUnit* (*blocking_unit_at_point)(CUnit* mover, int32_t x, int32_t y);
    // Calls visit for every unit whose box meets the rectangle and that blocks the mover (or is the target).
    void (*visit_blocking_units)(CUnit* mover, const CUnit* target, int32_t left, int32_t top, int32_t right,
                                 int32_t bottom, void (*visit)(void* data, const CUnit* unit), void* data);
};

// set_unit_pathing_services: installs the units subsystem's table; null puts back the table of no units.
void set_unit_pathing_services(const UnitPathingServices* services);
// unit_pathing: the installed table (never null).
const UnitPathingServices& unit_pathing();
