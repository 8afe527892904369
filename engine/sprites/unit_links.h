// What the engine's lower layers (movers, sprites, images, the interpreter, the pathfinder, saved tables)
// use of the unit table: the mover head of a unit, ids, the type table's few columns they read, and the
// script unit's fields. The unit subsystem implements all of it.
#pragma once

#include <cstdint>

#include "base/UnitId.h"

struct CUnit;
struct CFlingy;
struct CSprite;

// --- mover fields, ids (used by flingies, thingies and saved tables)
// -----------------------------------------

// unit_flingy: the leading mover fields of a unit (a unit record begins with them), null for null.
CFlingy* unit_flingy(CUnit* unit);

// unit_to_id: the unit's id with its generation; 0 for null or a record outside the used table. Empty
// references, the most common in the saved forms the state hash builds each frame, cost no call.
UnitId        unit_record_id(const CUnit* unit);
inline UnitId unit_to_id(const CUnit* unit) {
    return unit == nullptr ? 0 : unit_record_id(unit);
}

// set_unit_generation_copy: while a copy is set on a thread, unit_record_id on that thread takes a record's
// generation from it (entry i for the record of 1-based index i, the capacity + 1 entries) instead of from
// the record, which lies anywhere in a large table; the copy must hold the records' generations as they
// stand. The state hash's units walk reads each unit's references this way. Null reads the records again.
void set_unit_generation_copy(const uint8_t* generations);
// unit_generation_copy: the copy set on this thread, null while none is.
const uint8_t* unit_generation_copy();

// unit_from_id: the live unit an id names, null for 0, a bad index, a dead unit or another generation.
CUnit* unit_from_id(UnitId id);

// unit_slot_from_id: the record an id names by index alone (references the engine wrote itself).
CUnit* unit_slot_from_id(UnitId id);

// --- unit-type table (used by the record layouts of saved games)
// -----------------------------------------------

// unit_type_count: the count of unit types (classic types 0 to 227, mod types from 256 up to the count;
// 228 without mods).
int32_t unit_type_count();

// unit_type_special_flags: the 32-bit special-ability flags word of a valid unit type, 0 otherwise.
uint32_t unit_type_special_flags(int32_t unit_type);

// unit_type_bounds: how far a valid unit type's box reaches left, up, right and down of its position, in
// pixels (units.dat's bounds); all zero for another. grdsprol places its sprite where the first type's box
// may stand.
struct UnitTypeReach {
    int32_t left;
    int32_t up;
    int32_t right;
    int32_t down;
};
UnitTypeReach unit_type_bounds(int32_t unit_type);

// --- unit types, finder and selection marks (used by thingies and visibility)
// --------------------------------

inline constexpr int kUnitTypeRoom = 4096;

struct UnitPlacementBox {
    uint16_t width;
    uint16_t height;
};

// units.dat `placement_box` of every unit type, in pixels; all zero until units.dat is loaded.
extern UnitPlacementBox units_dat_placement_box[kUnitTypeRoom];

// unit_placement_box: the type's placement box, zero for a type outside the table. Inline: the unit step's
// sight walk asks it for every unit of every frame.
inline UnitPlacementBox unit_placement_box(int unit_type) {
    if (unit_type < 0 || unit_type >= kUnitTypeRoom) {
        return {0, 0};
    }
    return units_dat_placement_box[unit_type];
}

// unit_type_not_remembered: types whose buildings leave no remembered copy under the fog.
constexpr bool unit_type_not_remembered(int unit_type) {
    return unit_type == 14 || unit_type == 85 || unit_type == 105 || unit_type == 202 ||
           (unit_type >= 205 && unit_type <= 208);
}

// sprite_selection_blink: counts the sprite's selection timer down and shows or hides its circle by it.
void sprite_selection_blink(CSprite* sprite, int colour);

// player_color_index: the player's colour index.
int player_color_index(int player);

// --- the script unit of animation scripts (used by images, sprites and the interpreter)
// ----------------------

inline constexpr uint32_t kUnitStatusInAir         = 0x4;
inline constexpr uint32_t kUnitStatusCloakMask     = 0x300;
inline constexpr uint32_t kUnitStatusUninterrupted = 0x2000;
inline constexpr uint32_t kUnitStatusHallucination = 0x40000000;

uint32_t unit_status_flags(const CUnit* unit);
// unit_set_status_flags: sets the bits (the others stay).
void unit_set_status_flags(CUnit* unit, uint32_t bits);
int  unit_owner(const CUnit* unit);
int  unit_type(const CUnit* unit);
int  unit_resource_amount(const CUnit* unit);
bool unit_has_target(const CUnit* unit);
bool unit_target_in_air(const CUnit* unit);
// unit_target_point: the reference point of the unit's target used for range tests; false without target.
bool unit_target_point(const CUnit* unit, int* x, int* y);
// unit_target_sprite: the sprite of the unit's target, or null.
CSprite* unit_target_sprite(const CUnit* unit);
// unit_own_sprite: the sprite of the unit's mover, null for none; unit_facing_direction: its facing, 0 for a
// null unit; unit_mover_in_range_of_point: its mover's exact position lies within `distance` pixels of the
// point by the movers' octagonal estimate, false for a null unit.
CSprite* unit_own_sprite(const CUnit* unit);
int      unit_facing_direction(const CUnit* unit);
bool     unit_mover_in_range_of_point(const CUnit* unit, int distance, int x, int y);
int      unit_script_speed(CUnit* unit, int speed);
void     unit_script_idle(CUnit* unit);
void     unit_end_uninterruptible(CUnit* unit);
void     unit_clear_movement_flags(CUnit* unit, uint32_t bits);
// unit_set_cloak_bits: writes state 0..3 into the unit's cloak bits and gives the status before;
// unit_set_cloak_state is the same for callers that need no answer.
uint32_t unit_set_cloak_bits(CUnit* unit, int state);
void     unit_set_cloak_state(CUnit* unit, int state);

// unit_subunit: the unit's subunit (a turret), or null.
CUnit* unit_subunit(const CUnit* unit);

// The attack opcodes: the melee hit, an attack with a weapon slot, with the given weapon, and attkshiftproj
// (the ground weapon's forward offset becomes n, then an attack with slot 1); the cast step: the order's
// weapon, when the order is not blocked. The unit's weapons implement them.
void unit_melee_hit(CUnit* unit);
void unit_attack_with(CUnit* unit, int slot);
void unit_use_weapon(CUnit* unit, int weapon);
void unit_shift_ground_projectile(CUnit* unit, int n);
void unit_cast_order_spell(CUnit* unit);
