// Missiles and mines, and a few small routines of the same file.
//
// A launch building (type 108) builds one missile (type 14) and keeps it as its linked unit; `missile_ready`
// says it is complete. A designating unit's call takes it: the missile climbs out of the top of the map, a
// warning is given to every machine's own local player, it reappears above the target point, dives and
// explodes from its script, while the designator keeps a marker (sprite 231) on the target in its linked
// word. A mine (type 13) waits, burrows and cloaks, rises at the nearest ground enemy in its seek range,
// chases it within 576 pixels and explodes within 30.
#pragma once

#include <cstdint>

#include "units/core/CUnitOrders.h"

struct CUnit;

// find_loaded_missile_building: the first launch building of the unit's owner (player list order) whose
// missile is ready; with exclusive, only one whose missile has no designator, or the user, or a designator
// that is itself a launch building. Null when there is none.
CUnit* find_loaded_missile_building(const CUnit* unit, bool exclusive, const CUnit* user);

// find_addon_owner: the first unit of the visible list whose add-on is the given one, or null.
CUnit* find_addon_owner(const CUnit* addon);

// turret_follow_base: the turret's facing kept within 32 of its base's; exactly opposite, it turns by 96.
void turret_follow_base(CUnit* turret);

void order_build_missile(CUnit* unit);     // 124
void order_missile_flight(CUnit* unit);    // 125
void order_designate_target(CUnit* unit);  // 126
void order_designate_wait(CUnit* unit);    // 129
// release_effect_object: a designating unit's marker plays its death animation and the unit lets it go.
void release_effect_object(CUnit* unit);
void order_mine_lie_in_wait(CUnit* unit);  // 20
