/*
 * Routes the pathfinder's questions about units through one table of function pointers. Callers
 * fetch the table with unit_pathing and call through it; set_unit_pathing_services swaps which
 * table that is. At start, and after null is passed, the pointer rests on a table whose routines
 * change nothing and give refusing answers, so callers need no null check.
 */
#include "svc/svc_units.h"

#include <cstdio>

// --- the script unit of animation scripts -----------------------------------------------------------------
// (reported through the engine's one-line report of missing services)

// --- the pathfinder's block --------------------------------------------------------------------------------
namespace {

// The unit table installs its routines when the unit data loads (install_unit_pathing_services); until then,
// and after a game has put the table back, there are no units to ask about, so the answers are "none".
void note_units_missing() {
    // The flag is shared by the refusing routines, so the first call to one of them prints the
    // line and later calls stay silent, even after another table was installed and removed.
    static bool noted = false;
    if (!noted) {
        noted = true;
        std::fprintf(stderr, "pathing: asked about a unit before the unit data was loaded; it finds none\n");
    }
}

bool missing_position(const CUnit*, int32_t*, int32_t*) {
    note_units_missing();
    // x and y are left unwritten, so a caller must test the result before reading them.
    return false;
}
int missing_unit_type(const CUnit*) {
    note_units_missing();
    // -1 and not 0, because 0 is an ordinary index into the unit type tables.
    return -1;
}
bool missing_type_extents(int, UnitExtents*) {
    note_units_missing();
    return false;
}
bool missing_has_ground_pathing(const CUnit*) {
    note_units_missing();
    return false;
}
uint32_t missing_movement_flags(const CUnit*) {
    note_units_missing();
    return 0;
}
void missing_set_movement_flags(CUnit*, uint32_t) {
    note_units_missing();
}
uint8_t missing_path_flags(const CUnit*) {
    note_units_missing();
    return 0;
}
void missing_set_path_flags(CUnit*, uint8_t) {
    note_units_missing();
}
int32_t missing_path_record(const CUnit*) {
    note_units_missing();
    return 0;
}
void missing_set_path_record(CUnit*, int32_t) {
    note_units_missing();
}
bool missing_next_waypoint(const CUnit*, int32_t*, int32_t*) {
    note_units_missing();
    return false;
}
void missing_set_next_waypoint(CUnit*, int32_t, int32_t) {
    note_units_missing();
}
bool missing_keeps_waypoint(const CUnit*) {
    note_units_missing();
    return false;
}
uint8_t missing_direction(const CUnit*) {
    note_units_missing();
    return 0;
}
void missing_set_move_target_point(CUnit*, int32_t, int32_t) {
    note_units_missing();
}
CUnit* missing_move_target_unit(const CUnit*) {
    note_units_missing();
    return nullptr;
}
CUnit* missing_blocking_unit_at_point(CUnit*, int32_t, int32_t) {
    note_units_missing();
    return nullptr;
}
void missing_visit_blocking_units(CUnit*, const CUnit*, int32_t, int32_t, int32_t, int32_t,
                                  void (*)(void*, const CUnit*), void*) {
    note_units_missing();
}

// The entries are matched to the struct's fields by position. Several neighbours share a
// signature, so a swapped pair would still compile. missing_direction stands twice, for facing and
// for movement_direction.
const UnitPathingServices kMissingServices = {
    missing_position,
    missing_unit_type,
    missing_type_extents,
    missing_has_ground_pathing,
    missing_movement_flags,
    missing_set_movement_flags,
    missing_path_flags,
    missing_set_path_flags,
    missing_path_record,
    missing_set_path_record,
    missing_next_waypoint,
    missing_set_next_waypoint,
    missing_keeps_waypoint,
    missing_direction,
    missing_direction,
    missing_set_move_target_point,
    missing_move_target_unit,
    missing_blocking_unit_at_point,
    missing_visit_blocking_units,
};

const UnitPathingServices* installed_services = &kMissingServices;

}  // namespace

// Only the pointer is kept, so the table must live as long as it stays installed.
void set_unit_pathing_services(const UnitPathingServices* services) {
    installed_services = services != nullptr ? services : &kMissingServices;
}

const UnitPathingServices& unit_pathing() {
    return *installed_services;
}
