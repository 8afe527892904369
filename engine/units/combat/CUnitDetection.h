// Detection and unit sight: which players see a cloaked unit, and how far each unit sees.
//
// A cloaked unit's `visibility` word holds the players that detect it. Every detector near it lends its
// detection to its owner, to the players its owner shares vision with and to the players that marked it
// with a parasite; the unit's own side always detects it. The word is 0x80000000 until the first evaluation
// after the unit is cloaked, which then counts as a change for every classic player.
#pragma once

#include <cstdint>

#include "port/game/port_vision.h"
#include "units/core/UnitTypeRules.h"

struct CUnit;
struct CSprite;

inline constexpr int kDetectorRange       = 352;  // half side of the square searched for detectors
inline constexpr int kBuildingDetectRange = 224;

// The players' shared-vision words (player_vision_entry) are the vision's, in port/game/port_vision.h.

// sprite_visible_to (port/game/port_vision.h): the sprite's visibility bits, refreshed from the fog each
// frame, and for players beyond the classic eight its extended mask.

bool unit_can_detect(const CUnit* unit);
// apply_unit_vision: the unit's sight for every player that sees through it: its owner and the owner's
// vision sharers, and the players whose parasite marks it, in the classic tile words and the extended grids.
void apply_unit_vision(CUnit* unit);
// update_unit_detection: the unit step's detection turn for a cloaked unit.
void update_unit_detection(CUnit* unit);
