// The movement commands that order handlers give: a move target at a unit or a point, the next waypoint,
// stopping, and placing a unit at once. They only set where a unit goes; the movement state machine
// (units/movement/CUnitMove.h) carries it out.
#pragma once

#include <cstdint>

#include "units/core/UnitTypeRules.h"

struct CUnit;

int set_move_target_unit(CUnit* unit, CUnit* target);
int set_move_target_point(CUnit* unit, int32_t x, int32_t y);
int move_toward_unit(CUnit* unit, CUnit* target);
int move_to_point(CUnit* unit, int32_t x, int32_t y);
int move_unless_recently_ordered(CUnit* unit, int32_t x, int32_t y);
// approach_target_unit: 1 while a recent order holds; chases a target in sight or within 448 pixels; a unit
// standing at its move target without one returns to idle (0).
int approach_target_unit(CUnit* unit, CUnit* target);
// unit_faces_target_waypoint: the unit stands on its target waypoint or faces it.
int  unit_faces_target_waypoint(const CUnit* unit);
void set_unit_waypoint(CUnit* unit, int32_t x, int32_t y);
void stop_unit(CUnit* unit);
void stop_unit_here(CUnit* unit);
void move_unit_to(CUnit* unit, int32_t x, int32_t y);
