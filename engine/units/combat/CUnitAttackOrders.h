// The order handlers with which units guard, look for enemies, chase and fight, hold their ground and
// patrol.
//
// The unit step runs them from its order table (units/orders/CUnitStep.cpp): orders 4 and 22 every frame,
// the rest when the unit's `order_process_timer` runs out. The handlers re-search for targets on their own
// 15-frame `order_timer`, so a crowd of idle units does not search every frame.
#pragma once

#include <cstdint>

#include "units/core/UnitTypeRules.h"

struct CUnit;

// face_point: the unit turns toward the point; follow_target: the order target position becomes the order
// target unit's position.
void face_point(CUnit* unit, int32_t x, int32_t y);
void follow_target(CUnit* unit);
int  unit_at_move_target(const CUnit* unit);
// region_of_point: the region under the point; 0 while the map has no regions.
uint16_t region_of_point(int32_t x, int32_t y);
// clamp_point_for_type: units/core/UnitTypeRules.h.
// create_effect_unit: a neutral unit of an effect type at the point (clamped to the map for the type),
// never an obstacle, finished, living at most `life` frames; a failed creation shows the pending creation
// error to the player and gives null.
CUnit* create_effect_unit(int type, int32_t x, int32_t y, int player, uint16_t life);
bool   unit_attack_unit_step(CUnit* unit);
bool   unit_turret_attack_step(CUnit* unit);
// attack_move_engage: an attack move's way and its fight on the way; false when the unit stopped to fight
// or has no way. attack_move_acquire: the unit looks for a target where it is (the computer players' group
// move takes both too).
bool attack_move_engage(CUnit* unit, int order);
void attack_move_acquire(CUnit* unit, int order);

void order_guard_start(CUnit* unit);
void order_guard(CUnit* unit);
void order_subunit_guard(CUnit* unit);
void order_attack_unit(CUnit* unit);
void order_attack_in_place(CUnit* unit);
void order_attack_move(CUnit* unit);
void order_tower_guard(CUnit* unit);
void order_tower_attack(CUnit* unit);
void order_subunit_attack(CUnit* unit);
void order_hold_position(CUnit* unit);
void order_patrol(CUnit* unit);
void order_fire_from_container(CUnit* unit);
void order_suicide_attack_unit(CUnit* unit);
void order_suicide_attack_point(CUnit* unit);
void order_computer_attack_move(CUnit* unit);
void order_computer_guard_post(CUnit* unit);
void order_computer_return_to_guard(CUnit* unit);

// guard_return_to_post: a computer's guard that strayed (its post, which its AI link holds, not in its
// region and more than 192 pixels from it, no target of its own to answer or hit there, not on patrol, and
// not a damaged mechanical unit of the human race waiting for its repair) goes back with order 163 unless
// test_only; true when it goes (or would). The unit's record and its link decide it, so the units and the
// computer players both call it.
bool guard_return_to_post(CUnit* unit, bool test_only);
