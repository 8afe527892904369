// The order handlers of the unit core that belong to no race or feature (stop, move, following, keeping a
// target in range, orders at targets that were not seen), the powerups lying on the map, the cargo a worker
// carries and delivers, the warp-in of buildings and units, and three area effects that projectiles start.
//
// A worker's cargo is `carried_kind` (1 gas, 2 minerals, 4 a powerup), `carried_amount` and
// `carried_powerup`, with a cargo image on its sprite. The totals delivered per player feed the score.
#pragma once

#include <cstdint>

struct CUnit;

using BasicOrderHandler = void (*)(CUnit* unit);

// basic_order_handler: the handler of an order-table name, or null when the name is not one of these.
BasicOrderHandler basic_order_handler(const char* name);

void start_carrying_cargo(CUnit* worker, int image, int amount, bool minerals);
void pick_up_powerup(CUnit* worker, CUnit* powerup);
int  discard_cargo(CUnit* worker);
void drop_carried_powerup(CUnit* worker);
// unit_release_linked: a powerup (a single-entity type) that a worker carries is dropped by its carrier, and
// the answer is true; any other unit is left alone. Killing or removing such a unit releases it instead.
bool unit_release_linked(CUnit* unit);
// remove_cargo_images: the extra images 405..418, then the first cargo image (392..404, 958, 959); its id,
// 999 when there was none.
int  remove_cargo_images(CUnit* worker);
bool unit_carries_flag_powerup(const CUnit* unit);
// show_cargo_image / remove_cargo_image: the load's image on the worker (drawn above it), and its removal.
void show_cargo_image(CUnit* worker, int image);
void remove_cargo_image(CUnit* worker);

// create_effect_unit: a neutral unit of an effect type at the point (clamped to the map for the type),
// never an obstacle, finished, living at most `life` frames; a failed creation shows the pending creation
// error to the player and gives null.
CUnit* create_effect_unit(int type, int32_t x, int32_t y, int player, uint16_t life);
void   create_area_effect_unit(int32_t x, int32_t y, int player);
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
