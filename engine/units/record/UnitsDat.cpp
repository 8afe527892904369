/*
 * Holds the unit-type and order tables and lists where each column of their files lands in them.
 * The column lists pair a file width with a memory width, so 8-bit ids can widen to 16 bits on the
 * way in. The functions below read the filled tables. The maximum-life functions also pass the
 * value through the owner's handicap while handicaps are active.
 */
#include "units/record/UnitsDat.h"

#include <cstring>
#include <vector>

#include "base/gamedata.h"
#include "port/base/port_handicaps.h"
#include "port/formats/port_formats.h"
#include "units/record/CUnit.h"

UnitsDat         units_dat                              = {};
OrdersDat        orders_dat                             = {};
UnitPlacementBox units_dat_placement_box[kUnitTypeRoom] = {};
// Both counts start at the classic sizes, so no mod row counts as valid until a count is raised.
int32_t          unit_type_count_value                  = kClassicUnitTypes;
int32_t          order_count_value                      = kClassicOrders;

namespace {

// The fields are the destination, bytes per value in the file, bytes per value in memory, rows in
// the file and the first table row. The memory width comes from the array itself, so changing a
// column's type in the struct needs no edit here.
#define COL(array, file, count) \
    { units_dat.array, file, sizeof(units_dat.array[0]), count, 0 }
#define COL_AT(array, file, count, first) \
    { units_dat.array, file, sizeof(units_dat.array[0]), count, first }

// Rows carry no file offset, so their order must stay the file's order. Widths times row counts
// add up to 19,876, which is kUnitsDatFileSize; a wrong width or count breaks that sum. The 96-row
// columns start at type 106 and so fill rows 106..201.
const WideDatColumn kUnitsColumns[] = {
    COL(flingy, 1, 228),
    COL(subunit, 2, 228),
    COL(subunit2, 2, 228),
    COL_AT(infestation, 2, 96, 106),
    COL(construction_image, 4, 228),
    COL(direction, 1, 228),
    COL(shields_enabled, 1, 228),
    COL(shields, 2, 228),
    COL(hit_points, 4, 228),
    COL(elevation, 1, 228),
    COL(movement_flags, 1, 228),
    COL(rank, 1, 228),
    COL(ai_idle_order, 1, 228),
    COL(idle_order, 1, 228),
    COL(return_to_idle_order, 1, 228),
    COL(attack_unit_order, 1, 228),
    COL(attack_move_order, 1, 228),
    COL(ground_weapon, 1, 228),
    COL(max_ground_hits, 1, 228),
    COL(air_weapon, 1, 228),
    COL(max_air_hits, 1, 228),
    COL(ai_internal, 1, 228),
    COL(flags, 4, 228),
    COL(target_range, 1, 228),
    COL(sight_range, 1, 228),
    COL(armor_upgrade, 1, 228),
    COL(size, 1, 228),
    COL(armor, 1, 228),
    COL(right_click, 1, 228),
    COL(ready_sound, 2, 106),
    COL(what_sound_first, 2, 228),
    COL(what_sound_last, 2, 228),
    COL(pissed_sound_first, 2, 106),
    COL(pissed_sound_last, 2, 106),
    COL(yes_sound_first, 2, 106),
    COL(yes_sound_last, 2, 106),
    {units_dat_placement_box, 4, 4, 228, 0},
    COL_AT(addon_position, 4, 96, 106),
    COL(bounds, 8, 228),
    COL(portrait, 2, 228),
    COL(minerals, 2, 228),
    COL(gas, 2, 228),
    COL(build_time, 2, 228),
    COL(requirements, 2, 228),
    COL(group_flags, 1, 228),
    COL(supply_provided, 1, 228),
    COL(supply_required, 1, 228),
    COL(space_required, 1, 228),
    COL(space_provided, 1, 228),
    COL(build_score, 2, 228),
    COL(destroy_score, 2, 228),
    COL(map_string, 2, 228),
    COL(ashenrim, 1, 228),
    COL(editor_flags, 2, 228),
};
#undef COL
#undef COL_AT

// Every order column has 189 rows from row 0. One row takes 22 bytes in the file, and 22 * 189 =
// 4,158, which is kOrdersDatFileSize.
#define COL(array, file) \
    { orders_dat.array, file, sizeof(orders_dat.array[0]), kClassicOrders, 0 }
const WideDatColumn kOrdersColumns[] = {
    COL(label, 2),
    COL(use_weapon_targeting, 1),
    COL(secondary, 1),
    COL(non_subunit, 1),
    COL(subunit_inheritance, 1),
    COL(subunit_can_use, 1),
    COL(interruptible, 1),
    COL(stop_moving, 1),
    COL(can_be_queued, 1),
    COL(keep_target_disabled, 1),
    COL(can_be_obstructed, 1),
    COL(fleeable, 1),
    COL(requires_movable, 1),
    COL(weapon, 1),
    COL(tech, 1),
    COL(animation, 1),
    COL(highlight, 2),
    COL(requirements, 2),
    COL(obscured, 1),
};
#undef COL

}  // namespace

const WideDatColumn* units_dat_columns(size_t* count) {
    *count = sizeof(kUnitsColumns) / sizeof(kUnitsColumns[0]);
    return kUnitsColumns;
}

const WideDatColumn* orders_dat_columns(size_t* count) {
    *count = sizeof(kOrdersColumns) / sizeof(kOrdersColumns[0]);
    return kOrdersColumns;
}

bool unit_type_is_valid(int type) {
    // Ids 228..255 are never valid. With a count of 300, types 256..299 pass and 300 fails. The
    // room test keeps an accepted id inside the arrays even if the count is larger.
    return (type >= 0 && type < kClassicUnitTypes) ||
           (type >= kFirstModUnitType && type < unit_type_count_value && type < kUnitTypeRoom);
}

int32_t unit_type_max_hit_points(int type, int owner) {
    // The type indexes the table unchecked, so callers must pass one inside the room.
    const int32_t value = units_dat.hit_points[type];
    return handicaps_active() ? handicap_scale_fixed(value, owner) : value;
}

int32_t unit_type_max_shields(int type, int owner) {
    const int32_t value = units_dat.shields[type];
    // Shields are whole points, hence the plain scale here and the fixed-point one for hit points.
    return handicaps_active() ? handicap_scale(value, owner) : value;
}

int32_t unit_max_hit_points(const CUnit* unit) {
    return unit_type_max_hit_points(unit->unit_type, unit->owner);
}

int32_t unit_max_shields(const CUnit* unit) {
    return unit_type_max_shields(unit->unit_type, unit->owner);
}

int32_t unit_type_count() {
    return unit_type_count_value;
}

uint32_t unit_type_special_flags(int32_t unit_type) {
    // An invalid type yields no flags, so every flag test on it fails.
    return unit_type_is_valid(unit_type) ? units_dat.flags[unit_type] : 0;
}

UnitTypeReach unit_type_bounds(int32_t unit_type) {
    if (!unit_type_is_valid(unit_type)) {
        return {0, 0, 0, 0};
    }
    const UnitBounds& b = units_dat.bounds[unit_type];
    return {b.left, b.up, b.right, b.down};
}

SavedUnitTypes saved_unit_types() {
    // The count is capped at the table's room, while the flags refer to the live column, so later
    // changes to it show through.
    return {unit_type_count_value < kUnitTypeRoom ? unit_type_count_value : kUnitTypeRoom, units_dat.flags};
}
