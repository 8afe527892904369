// The unit-type and order tables, filled from "arr\units.dat" and "arr\orders.dat" at each game's set-up.
//
// Each column is an array with room for 4,096 unit types (1,024 orders): classic rows 0..227 (orders
// 0..188), mod rows from 256 (orders from 190) below the run-time counts. Columns that hold order, weapon or
// upgrade ids are stored 16 bits wide although the files keep 8, so that mods can name ids past 255; the
// loader widens them. Column names are the keys the mod data format uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/gamedata.h"
#include "sprites/unit_links.h"

inline constexpr int kClassicUnitTypes = 228;
inline constexpr int kFirstModUnitType = 256;
inline constexpr int kClassicOrders    = 189;
inline constexpr int kFirstModOrder    = 190;
inline constexpr int kOrderRoom        = 1024;

// Special-ability flags of a unit type (`flags`).
enum : uint32_t {
    kTypeBuilding          = 0x1,
    kTypeAddon             = 0x2,
    kTypeFlyer             = 0x4,
    kTypeWorker            = 0x8,
    kTypeSubunit           = 0x10,
    kTypeFlyingBuilding    = 0x20,
    kTypeHero              = 0x40,
    kTypeRegenerate        = 0x80,
    kTypeAnimatedIdle      = 0x100,
    kTypeCloakable         = 0x200,
    kTypeTwoInEgg          = 0x400,
    kTypeSingleEntity      = 0x800,
    kTypeResourceDepot     = 0x1000,
    kTypeResourceContainer = 0x2000,
    kTypeRobotic           = 0x4000,
    kTypeDetector          = 0x8000,
    kTypeOrganic           = 0x10000,
    kTypeRequiresCreep     = 0x20000,
    kTypeRequiresPsi       = 0x80000,
    kTypeBurrowable        = 0x100000,
    kTypeSpellcaster       = 0x200000,
    kTypePermanentCloak    = 0x400000,
    kTypePickupItem        = 0x800000,
    kTypeIgnoresSupply     = 0x1000000,
    kTypeMediumOverlays    = 0x2000000,
    kTypeLargeOverlays     = 0x4000000,
    kTypeBattleReactions   = 0x8000000,
    kTypeAutoAttack        = 0x10000000,
    kTypeInvincible        = 0x20000000,
    kTypeMechanical        = 0x40000000,
    kTypeProducesUnits     = 0x80000000,
};

// `group_flags`.
enum : uint8_t {
    kGroupSwarm    = 0x1,
    kGroupHuman    = 0x2,
    kGroupPsionic  = 0x4,
    kGroupUnit     = 0x8,
    kGroupBuilding = 0x10,
    kGroupFactory  = 0x20,
};

struct UnitBounds {
    int16_t left;
    int16_t up;
    int16_t right;
    int16_t down;
};

struct UnitsDat {
    uint16_t         flingy[kUnitTypeRoom];
    uint16_t         subunit[kUnitTypeRoom];
    uint16_t         subunit2[kUnitTypeRoom];
    uint16_t         infestation[kUnitTypeRoom];
    uint32_t         construction_image[kUnitTypeRoom];
    uint8_t          direction[kUnitTypeRoom];
    uint8_t          shields_enabled[kUnitTypeRoom];
    uint16_t         shields[kUnitTypeRoom];
    int32_t          hit_points[kUnitTypeRoom];
    uint8_t          elevation[kUnitTypeRoom];
    uint8_t          movement_flags[kUnitTypeRoom];
    uint8_t          rank[kUnitTypeRoom];
    uint16_t         ai_idle_order[kUnitTypeRoom];
    uint16_t         idle_order[kUnitTypeRoom];
    uint16_t         return_to_idle_order[kUnitTypeRoom];
    uint16_t         attack_unit_order[kUnitTypeRoom];
    uint16_t         attack_move_order[kUnitTypeRoom];
    uint16_t         ground_weapon[kUnitTypeRoom];
    uint8_t          max_ground_hits[kUnitTypeRoom];
    uint16_t         air_weapon[kUnitTypeRoom];
    uint8_t          max_air_hits[kUnitTypeRoom];
    uint8_t          ai_internal[kUnitTypeRoom];
    uint32_t         flags[kUnitTypeRoom];
    uint8_t          target_range[kUnitTypeRoom];
    uint8_t          sight_range[kUnitTypeRoom];
    uint16_t         armor_upgrade[kUnitTypeRoom];
    uint8_t          size[kUnitTypeRoom];
    uint8_t          armor[kUnitTypeRoom];
    uint8_t          right_click[kUnitTypeRoom];
    uint16_t         ready_sound[kUnitTypeRoom];
    uint16_t         what_sound_first[kUnitTypeRoom];
    uint16_t         what_sound_last[kUnitTypeRoom];
    uint16_t         pissed_sound_first[kUnitTypeRoom];
    uint16_t         pissed_sound_last[kUnitTypeRoom];
    uint16_t         yes_sound_first[kUnitTypeRoom];
    uint16_t         yes_sound_last[kUnitTypeRoom];
    UnitPlacementBox addon_position[kUnitTypeRoom];
    UnitBounds       bounds[kUnitTypeRoom];
    uint16_t         portrait[kUnitTypeRoom];
    uint16_t         minerals[kUnitTypeRoom];
    uint16_t         gas[kUnitTypeRoom];
    uint16_t         build_time[kUnitTypeRoom];
    uint16_t         requirements[kUnitTypeRoom];
    uint8_t          group_flags[kUnitTypeRoom];
    uint8_t          supply_provided[kUnitTypeRoom];
    uint8_t          supply_required[kUnitTypeRoom];
    uint8_t          space_required[kUnitTypeRoom];
    uint8_t          space_provided[kUnitTypeRoom];
    uint16_t         build_score[kUnitTypeRoom];
    uint16_t         destroy_score[kUnitTypeRoom];
    uint16_t         map_string[kUnitTypeRoom];
    uint8_t          ashenrim[kUnitTypeRoom];
    uint16_t         editor_flags[kUnitTypeRoom];
};
// The placement box column lives in `units_dat_placement_box` (unit_links.h), which the lower layers read.

struct OrdersDat {
    uint16_t label[kOrderRoom];
    uint8_t  use_weapon_targeting[kOrderRoom];
    uint8_t  secondary[kOrderRoom];
    uint8_t  non_subunit[kOrderRoom];
    uint8_t  subunit_inheritance[kOrderRoom];
    uint8_t  subunit_can_use[kOrderRoom];
    uint8_t  interruptible[kOrderRoom];
    uint8_t  stop_moving[kOrderRoom];
    uint8_t  can_be_queued[kOrderRoom];
    uint8_t  keep_target_disabled[kOrderRoom];
    uint8_t  can_be_obstructed[kOrderRoom];
    uint8_t  fleeable[kOrderRoom];
    uint8_t  requires_movable[kOrderRoom];
    uint16_t weapon[kOrderRoom];
    uint16_t tech[kOrderRoom];
    uint8_t  animation[kOrderRoom];
    uint16_t highlight[kOrderRoom];
    uint16_t requirements[kOrderRoom];
    uint16_t obscured[kOrderRoom];
};

extern UnitsDat  units_dat;
extern OrdersDat orders_dat;
// The run-time row counts; mods raise them.
extern int32_t unit_type_count_value;
extern int32_t order_count_value;

// The unit-type facts the unit record's saved form follows (its union arm and splits), as they stand now:
// every pack and unpack of a unit record passes them (port/formats/port_formats.h).
struct SavedUnitTypes;
SavedUnitTypes saved_unit_types();

inline constexpr size_t kUnitsDatFileSize  = 19876;
inline constexpr size_t kOrdersDatFileSize = 4158;

// The columns of units.dat and orders.dat in file order, and their count: where each table keeps its file's
// fields (the memory-address maps reach the tables through them).
const WideDatColumn* units_dat_columns(size_t* count);
const WideDatColumn* orders_dat_columns(size_t* count);

// unit_type_is_valid: a classic type or a mod type below the type count.
bool unit_type_is_valid(int type);

// unit_type_max_hit_points, unit_type_max_shields: the maximum of a unit of the type that the owner has:
// the type's value (hit points in 1/256, shields in whole points) through the owner's handicap. Every
// reading of a unit's maximum goes through these two, so that no code plays a handicapped unit at full life.
// unit_max_hit_points, unit_max_shields: the same for the unit's own type and owner.
int32_t unit_type_max_hit_points(int type, int owner);
int32_t unit_type_max_shields(int type, int owner);
int32_t unit_max_hit_points(const CUnit* unit);
int32_t unit_max_shields(const CUnit* unit);
