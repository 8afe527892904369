// Doodad units that act on their own: traps that hide, show themselves to shoot and hide again, doors that
// open and close, doodads that triggers switch on and off, critters that wander, and units given the
// wander-and-attack order.
//
// A doodad is disabled while its status has 0x400; a disabled door stands open and lets units pass (status
// 0x200000). Traps wait hidden in cloak state 3, so only their own attack gives them away. The random walks
// draw game_random with caller ids 47 (rests) and 48 (directions and distances): they are game state.
#pragma once

#include <cstdint>

struct CUnit;

// The trigger requests.
void request_doodad_disable(CUnit* unit);
void request_doodad_enable(CUnit* unit);
void request_doodad_toggle(CUnit* unit);
// disable_doodad_now: a map's doodad placed disabled: open, passable, traps hidden.
void disable_doodad_now(CUnit* unit);

// random_walk_point: the point `distance` pixels from the unit's sprite in a random direction (caller id
// 48), clamped for the unit's type.
void random_walk_point(const CUnit* unit, int32_t distance, int32_t* x, int32_t* y);

void order_disable_doodad(CUnit* unit);
void order_enable_doodad(CUnit* unit);
void order_door_open(CUnit* unit);
void order_door_close(CUnit* unit);
void order_trap_wait(CUnit* unit);
void order_trap_hide(CUnit* unit);
void order_trap_reveal(CUnit* unit);
void order_critter_wander(CUnit* unit);
void order_wander_and_attack(CUnit* unit);
