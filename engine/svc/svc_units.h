// What the engine's lower layers use of the unit table and its orders.
//
// The unit table is its own subsystem; until it is built, each call here says so in the log once and
// refuses (null, 0, false), so that callers behave as in a game without units instead of guessing.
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

// unit_to_id: the unit's id with its generation; 0 for null or a record outside the used table.
UnitId unit_to_id(const CUnit* unit);

// unit_from_id: the live unit an id names, null for 0, a bad index, a dead unit or another generation.
CUnit* unit_from_id(UnitId id);

// unit_slot_from_id: the record an id names by index alone (references the engine wrote itself).
CUnit* unit_slot_from_id(UnitId id);

// --- unit-type table (used by the record layouts of saved games)
// -----------------------------------------------

// unit_type_count: the count of unit types (classic types 0 to 227, mod types from 256 up to the count);
// 0 while the table is not built, so that no type counts as valid.
int32_t unit_type_count();

// unit_type_special_flags: the 32-bit special-ability flags word of a valid unit type, 0 otherwise.
uint32_t unit_type_special_flags(int32_t unit_type);

// --- unit types, finder and selection marks (used by thingies and visibility)
// --------------------------------

inline constexpr int kUnitTypeRoom = 4096;

struct UnitPlacementBox {
    uint16_t width;
    uint16_t height;
};

// units.dat `placement_box` of every unit type, in pixels; all zero until units.dat is loaded.
extern UnitPlacementBox units_dat_placement_box[kUnitTypeRoom];

// unit_placement_box: the type's placement box, zero for a type outside the table.
UnitPlacementBox unit_placement_box(int unit_type);

// unit_type_not_remembered: types whose buildings leave no remembered copy under the fog.
constexpr bool unit_type_not_remembered(int unit_type) {
    return unit_type == 14 || unit_type == 85 || unit_type == 105 || unit_type == 202 ||
           (unit_type >= 205 && unit_type <= 208);
}

// sprite_selection_blink: counts the sprite's selection timer down and shows or hides its circle by it.
void sprite_selection_blink(CSprite* sprite, int colour);

// player_color_index: the player's colour index.
int player_color_index(int player);

// find_unit_near_point: the first unit in the square of half side `half` around the point that the
// predicate accepts, or null.
CUnit* find_unit_near_point(int32_t x, int32_t y, int32_t half, bool (*accept)(CUnit* unit, void* data),
                            void* data);

// --- the script unit of animation scripts (used by images, sprites and the interpreter)
// ----------------------

inline constexpr uint32_t kUnitStatusInAir         = 0x4;
inline constexpr uint32_t kUnitStatusCloakMask     = 0x300;
inline constexpr uint32_t kUnitStatusUninterrupted = 0x2000;
inline constexpr uint32_t kUnitStatusHallucination = 0x40000000;

uint32_t unit_status_flags(const CUnit* unit);
void     unit_set_status_flags(CUnit* unit, uint32_t bits);
int      unit_owner(const CUnit* unit);
int      unit_type(const CUnit* unit);
int      unit_resource_amount(const CUnit* unit);
bool     unit_has_target(const CUnit* unit);
bool     unit_target_in_air(const CUnit* unit);
// unit_target_point: the reference point of the unit's target used for range tests; false without target.
bool unit_target_point(const CUnit* unit, int* x, int* y);
// unit_target_sprite: the sprite of the unit's target, or null.
CSprite* unit_target_sprite(const CUnit* unit);
void     unit_melee_hit(CUnit* unit);
void     unit_attack_with(CUnit* unit, int slot);
void     unit_use_weapon(CUnit* unit, int weapon);
// unit_cast_order_spell: the castspell opcode: the weapon of the unit's order, when the unit may fire it now.
void unit_cast_order_spell(CUnit* unit);
int  unit_script_speed(CUnit* unit, int speed);
void unit_script_idle(CUnit* unit);
void unit_end_uninterruptible(CUnit* unit);
void unit_clear_movement_flags(CUnit* unit, uint32_t bits);
// unit_shift_ground_projectile: attkshiftproj: the ground weapon's forward offset becomes n, then attack 1.
void unit_shift_ground_projectile(CUnit* unit, int n);
// unit_set_cloak_state: writes state 0..3 into the unit's cloak bits.
void unit_set_cloak_state(CUnit* unit, int state);
// sprol's replacement rule: true when the bullet source's upgrades or type ask for sprite 505.
bool unit_uses_alternate_spark(const CUnit* unit);
// position_is_ground: true when a grdsprol sprite may be placed at the point.
bool position_is_ground(int x, int y);
// image_draw_filter: whether the image is drawn for the player.
bool image_draw_filter(int image_id, int draw_function, int player);
// unit_has_shields / unit_has_energy: the bar image's extra rows.
bool unit_bar_has_shields(const CUnit* unit);
bool unit_bar_has_energy(const CUnit* unit);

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

// set_unit_pathing_services: installs the units subsystem's table; null puts the not-built table back.
void set_unit_pathing_services(const UnitPathingServices* services);
// unit_pathing: the installed table (never null).
const UnitPathingServices& unit_pathing();

// unit_subunit: the unit's subunit (a turret), or null.
CUnit* unit_subunit(const CUnit* unit);
