// What a unit's type, its record and the tables decide about it on their own: whether a player detects it
// and how far it sees, its cloak's tech and full energy, whether it holds a weapon, a build queue's entries,
// whether a type is a power source (the classic creep or gas building a mod type counts as comes with the
// type table), which types a race's data may name, and the text of a refused building site. The routines that
// create, remove and save units read these here, below the folders that use them to fight, build and cast.
#pragma once

#include <cstdint>

#include "units/record/mod_counterparts.h"

struct CUnit;

// A cloaked unit's detection word before its first evaluation, which then counts as a change for every
// classic player.
inline constexpr uint32_t kVisibilityUnevaluated = 0x80000000;
// unit_detected_by: the unit is not cloaked, or its detection word holds the player (players 32..64: the
// word's extension). unit_is_hidden_from: cloaked and not detected by the player.
bool unit_detected_by(const CUnit* unit, int player);
bool unit_is_hidden_from(const CUnit* unit, int player);
// unit_sight_range: in tiles: 4 for a building under construction, 2 for a blinded unit (unless
// `ignore_blind`), 11 for a type whose sight upgrade its owner holds, else the type's own.
int unit_sight_range(const CUnit* unit, bool ignore_blind);

// unit_cloak_tech: the tech a unit's cloak costs and drains by (10 or 9; 44 for a type without its own).
uint8_t unit_cloak_tech(const CUnit* unit);
// unit_max_energy: 250 (8.8) for a hero or a type whose energy upgrade its owner holds, else 200.
uint16_t unit_max_energy(const CUnit* unit);

// type_ground_weapon: the type's ground weapon, none for the burrowing type out of its burrow.
int type_ground_weapon(int type, const CUnit* unit);
// unit_has_weapon: the unit, its subunit or its hangar can attack something.
bool unit_has_weapon(const CUnit* unit);

// unit_queue_entry: the build queue's entry n places after the current slot.
int unit_queue_entry(const CUnit* unit, int n);

// The psionic race's power building.
inline constexpr int kPowerSourceType = 156;
// is_power_source: the psionic race's power building, or with the rules on a type whose idle orders start a
// power source.
bool is_power_source(int type);

// mod_creep_building and mod_gas_building_type: units/record/mod_counterparts.h.

// valid_race_unit_type: a type the engine can make: below the used types and not one of the free ids 228 to
// 255; a race's numbers are taken from its data unchecked.
bool valid_race_unit_type(int unit_type);

// clamp_to_map_for_type: moves a point in so that a unit of the type standing there is inside the map.
void clamp_to_map_for_type(int type, int32_t* x, int32_t* y);
// clamp_point_for_type: the same, but the bottom 32 pixels, which the console covers, stay out of reach.
void clamp_point_for_type(int type, int32_t* x, int32_t* y);

// build_site_refusal_text: the game text that tells a player why a site was refused (codes 1 to 11; 0 for
// a fine site or another code).
int build_site_refusal_text(int code);
