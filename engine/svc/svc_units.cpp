#include "svc/svc_units.h"

#include "svc/svc_missing.h"

#include <atomic>
#include <cstdio>

CFlingy* unit_flingy(CUnit* unit) {
    if (unit != nullptr) {
        svc_not_built("unit_flingy");
    }
    return nullptr;
}

UnitId unit_to_id(const CUnit* unit) {
    if (unit != nullptr) {
        svc_not_built("unit_to_id");
    }
    return 0;
}

CUnit* unit_from_id(UnitId id) {
    if (id != 0) {
        svc_not_built("unit_from_id");
    }
    return nullptr;
}

CUnit* unit_slot_from_id(UnitId id) {
    if (id != 0) {
        svc_not_built("unit_slot_from_id");
    }
    return nullptr;
}

int32_t unit_type_count() {
    svc_not_built("unit_type_count");
    return 0;
}

uint32_t unit_type_special_flags(int32_t unit_type) {
    (void)unit_type;
    svc_not_built("unit_type_special_flags");
    return 0;
}

UnitPlacementBox units_dat_placement_box[kUnitTypeRoom] = {};

UnitPlacementBox unit_placement_box(int unit_type) {
    if (unit_type < 0 || unit_type >= kUnitTypeRoom) {
        return {0, 0};
    }
    return units_dat_placement_box[unit_type];
}

void sprite_selection_blink(CSprite* sprite, int) {
    if (sprite != nullptr) {
        svc_not_built("sprite_selection_blink");
    }
}

int player_color_index(int) {
    svc_not_built("player_color_index");
    return 0;
}

CUnit* find_unit_near_point(int32_t, int32_t, int32_t, bool (*)(CUnit*, void*), void*) {
    svc_not_built("find_unit_near_point");
    return nullptr;
}

// --- the script unit of animation scripts -----------------------------------------------------------------
// (reported through the engine's one-line report of missing services)

uint32_t unit_status_flags(const CUnit*) {
    svc_not_built("unit_status_flags");
    return 0;
}
void unit_set_status_flags(CUnit*, uint32_t) {
    svc_not_built("unit_set_status_flags");
}
int unit_owner(const CUnit*) {
    svc_not_built("unit_owner");
    return 0;
}
int unit_type(const CUnit*) {
    svc_not_built("unit_type");
    return 0;
}
int unit_resource_amount(const CUnit*) {
    svc_not_built("unit_resource_amount");
    return 0;
}
bool unit_has_target(const CUnit*) {
    svc_not_built("unit_has_target");
    return false;
}
bool unit_target_in_air(const CUnit*) {
    svc_not_built("unit_target_in_air");
    return false;
}
bool unit_target_point(const CUnit*, int*, int*) {
    svc_not_built("unit_target_point");
    return false;
}
CSprite* unit_target_sprite(const CUnit*) {
    svc_not_built("unit_target_sprite");
    return nullptr;
}
void unit_melee_hit(CUnit*) {
    svc_not_built("unit_melee_hit");
}
void unit_attack_with(CUnit*, int) {
    svc_not_built("unit_attack_with");
}
void unit_use_weapon(CUnit*, int) {
    svc_not_built("unit_use_weapon");
}
void unit_cast_order_spell(CUnit*) {
    svc_not_built("unit_cast_order_spell");
}
int unit_script_speed(CUnit*, int speed) {
    svc_not_built("unit_script_speed");
    return speed;
}
void unit_script_idle(CUnit*) {
    svc_not_built("unit_script_idle");
}
void unit_end_uninterruptible(CUnit*) {
    svc_not_built("unit_end_uninterruptible");
}
void unit_clear_movement_flags(CUnit*, uint32_t) {
    svc_not_built("unit_clear_movement_flags");
}
void unit_shift_ground_projectile(CUnit*, int) {
    svc_not_built("unit_shift_ground_projectile");
}
void unit_set_cloak_state(CUnit*, int) {
    svc_not_built("unit_set_cloak_state");
}
bool unit_uses_alternate_spark(const CUnit*) {
    svc_not_built("unit_uses_alternate_spark");
    return false;
}
bool position_is_ground(int, int) {
    svc_not_built("position_is_ground");
    return false;
}
bool image_draw_filter(int, int, int) {
    svc_not_built("image_draw_filter");
    return true;
}
bool unit_bar_has_shields(const CUnit*) {
    svc_not_built("unit_bar_has_shields");
    return false;
}
bool unit_bar_has_energy(const CUnit*) {
    svc_not_built("unit_bar_has_energy");
    return false;
}

// --- the pathfinder's block --------------------------------------------------------------------------------
namespace {

void note_units_missing() {
    static bool noted = false;
    if (!noted) {
        noted = true;
        std::fprintf(stderr, "units for the pathfinder: not built yet\n");
    }
}

bool missing_position(const CUnit*, int32_t*, int32_t*) {
    note_units_missing();
    return false;
}
int missing_unit_type(const CUnit*) {
    note_units_missing();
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

void set_unit_pathing_services(const UnitPathingServices* services) {
    installed_services = services != nullptr ? services : &kMissingServices;
}

const UnitPathingServices& unit_pathing() {
    return *installed_services;
}

CUnit* unit_subunit(const CUnit*) {
    svc_not_built("unit_subunit");
    return nullptr;
}
