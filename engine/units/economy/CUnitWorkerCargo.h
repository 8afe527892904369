// The load a worker carries: gas or minerals from a harvest, or a powerup picked up from the map, with its
// image above the worker; picking a powerup up, dropping it and discarding a load.
//
// A worker's cargo is `carried_kind` (1 gas, 2 minerals, 4 a powerup), `carried_amount` and
// `carried_powerup`, with a cargo image on its sprite. The totals delivered per player feed the score.
#pragma once

struct CUnit;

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
