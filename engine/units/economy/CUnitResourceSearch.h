// The searches for one specific unit around a unit: a mineral field or the depot for a worker, a wounded
// unit for a healer, an abandoned add-on for a building, a worker to pick up a powerup, a unit of a type in
// a rectangle, a computer player's nearest worker and the building a power supply is placed by. Their filters
// and tie rules decide which unit is returned, and that is synchronised game state.
#pragma once

#include <cstdint>

struct CUnit;

CUnit* find_mineral_field_near(CUnit* worker, int32_t x, int32_t y);
CUnit* find_free_mineral_field_near(CUnit* worker, int32_t x, int32_t y, bool wide);
CUnit* find_return_depot(CUnit* worker);
CUnit* find_abandoned_addon(CUnit* building);
CUnit* find_powerup_picker(CUnit* powerup);
CUnit* find_unit_of_type_in_rect(int16_t left, int16_t top, int16_t right, int16_t bottom, int type);
CUnit* ai_find_nearest_own_worker(CUnit* unit);
// find_unit_for_build_centre: the player's completed, grounded building nearest to the point within 512
// pixels each way that is not a power supply itself, or null; a power supply's spot search centres on it.
CUnit* find_unit_for_build_centre(int player, int32_t x, int32_t y);
