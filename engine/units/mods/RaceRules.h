// The mod races' rules inside the classic engine: small questions the classic routines ask at fixed points
// (add-ons, the advisor's notices, the computer's worker step, creep, gas buildings, the power fields,
// landing), each answered from the unit-type table, the mod races and the game's `mod_rules_on`.
//
// Every hook answers the classic answer while the rules are off (the add-on position and the two gas
// questions excepted, which only concern new mod types), for a player past slot 11, an unknown race or a
// type outside the valid ranges. None of them changes anything. Race numbers: 0 Skor, 1 Velkar, 2 Aurelic.
#pragma once

#include <cstdint>

#include "sprites/unit_links.h"
#include "units/core/UnitTypeRules.h"

struct CUnit;
struct CImage;

// addon_position: a type's add-on position (x low 16 bits, y high 16); a new mod type uses its look-alike's;
// 0 for a type outside 106 to 201 after that. addon_offset gives it as the table's box.
uint32_t         addon_position(int type);
UnitPlacementBox addon_offset(int type);

// mod_advisor_sound / mod_advisor_text: the local player's mod race's own line sound, or its advisor race's
// sound or status text, in place of the classic one.
int mod_advisor_sound(int sound);
int mod_advisor_text(int text);

// ai_power_source_first: the type a computer player of a mod race builds in place of one that needs power
// while it owns no power source: the race's own power source.
int ai_power_source_first(int player, int type);

// unit_is_warping_in: the unit's current order is the warp-in (48).
bool unit_is_warping_in(const CUnit* unit);

// is_mod_gas_building: a new mod type that counts as a classic gas building.
bool is_mod_gas_building(int type);

// mod_image_lacks_animation: with the rules on, the image's script has no entry for the animation.
bool mod_image_lacks_animation(const CImage* image, int animation);

// landing_unit_type: the unit's own type when it is a new mod type looking like `type`; else `type`.
int landing_unit_type(const CUnit* unit, int type);

// mod_type_requires_power: the rules on and the type requires power.
bool mod_type_requires_power(int type);
// building_takes_power: an Aurelic unit, or with the rules on one whose type requires power.
bool building_takes_power(const CUnit* unit);

// worker_race, worker_build_order and the order gate's build-order rule: units/core/CUnitRequirements.h,
// with the requirement checks that apply them.
