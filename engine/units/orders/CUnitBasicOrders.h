// The order handlers of the unit core that belong to no race or feature (stop, move, following, keeping a
// target in range, orders at targets that were not seen), the powerups lying on the map (the load a worker
// carries is units/economy/CUnitWorkerCargo.h), the warp-in of buildings and units, and three area effects
// that projectiles start.
#pragma once

#include <cstdint>

struct CUnit;

// create_area_effect_unit: the area effect's unit (create_effect_unit, units/combat/CUnitAttackOrders.h).
void create_area_effect_unit(int32_t x, int32_t y, int player);
// The landing of the stun (sprite 514) and freeze (sprite 361) projectiles on every unit within 48 pixels.
void burst_ensnaring_effect(int32_t x, int32_t y, CUnit* source);
void burst_freezing_effect(int32_t x, int32_t y, CUnit* source);

void order_stop(CUnit* unit);
void order_move(CUnit* unit);
void order_keep_target_in_range(CUnit* unit);
void order_approach_unit(CUnit* unit);
void order_stay_on_target(CUnit* unit);
void order_reveal_obscured_target(CUnit* unit);
void order_powerup_dropped(CUnit* unit);
void order_powerup_idle(CUnit* unit);
void order_place_warping_building(CUnit* unit);
void order_place_warping_building_now(CUnit* unit);
void order_building_warp_in(CUnit* unit);
void order_warp_in(CUnit* unit);
