// Trigger actions for units, resources, scores and locations: the routines that create, kill, remove, move,
// order, give and change units, move locations and set resources, scores and death counts, and the
// location walkers they share. Every one finishes at once (1); every one that changes units marks the
// conditions' count snapshot invalid.
//
// Unit creation by triggers swaps the game's stored seed value for a fixed one and puts it back afterwards;
// only the stored value is swapped, so the synced sequence moves with the draws creation makes, the same
// on every peer and in every replay.
#pragma once

#include <cstdint>

#include "game/victory.h"

struct CUnit;

// The fixed seed value stored while triggers create units.
inline constexpr int32_t kTriggerCreationSeed = 123456789;

// find_unit_in_location: the first unit of the location (0-based) that is not excluded by its elevation
// flags, owned by a member of `group` and of the type `unit` (a carrier or transport is taken for a unit it
// carries that passes); null for none or a bad location.
CUnit* find_unit_in_location(uint32_t unit, uint32_t group, int location_index);

// walk_units_in_location: fn (unit, value) for each unit of the location not excluded by elevation, owned in
// the group and matching, while the count (16-bit; 0 is all) lasts; a call that answers true uses up one.
void walk_units_in_location(int location_index, uint32_t group, uint32_t unit, uint8_t count, uint32_t value,
                            bool (*fn)(CUnit* unit, uint32_t value));

// kill_units_of: kills (or removes) up to `count` matching units of the group anywhere (kAnywhere) or in a
// location; a transport's cargo and a carried unit go with it without using up the count.
void kill_units_of(uint32_t group, uint32_t unit, int location_index, uint32_t count, bool remove);

// order_unit_for_trigger: gives the order at the point when the unit passes the trigger's filters.
int order_unit_for_trigger(CUnit* unit, uint32_t group, uint32_t unit_match, uint16_t location_flags,
                           int32_t x, int32_t y, int order);
// order_unit_with_kind: the same for one unit with its own owner and no filter of type or elevation.
int order_unit_with_kind(CUnit* unit, int32_t x, int32_t y, int order);
// trigger_order_of_kind: the order of the order action's kind (0 move, 1 patrol, 2 attack move).
int trigger_order_of_kind(int kind);

// create_trigger_unit: one unit of the type for each writable slot of the group at the location's centre
// (resource types for the neutral player), with the property record 1..64 applied; the units made.
int create_trigger_unit(uint32_t group, uint32_t unit, uint32_t property_slot, int location_index);

// give_unit_to_slot: the trigger's change of owner for one unit and what goes with it (the worker inside a
// gas building, a transport's cargo, a hangar's children, a building's add-on and the unit it works on, a
// linked unit); 1 when it changed.
int give_unit_to_slot(CUnit* unit, int slot);

/*
==========
type_targets_to_attack / refresh_unit_targets

The per-type target table: the types whose order target is the target of an attack, those with a weapon
of their own or of their subunit and those that attack through their hangar's children. refresh_unit_targets:
a player's units of those types drop an order target that now belongs to an ally; the others (a worker
repairing, a healer, a transport) keep theirs, as an ally's unit is still theirs to serve.
==========
*/
bool type_targets_to_attack(const CUnit* unit);
void refresh_unit_targets(int player);

int action_create_unit_with_properties(TriggerAction* a);
int action_kill_unit(TriggerAction* a);
int action_kill_unit_at(TriggerAction* a);
int action_remove_unit(TriggerAction* a);
int action_remove_unit_at(TriggerAction* a);
int action_set_resources(TriggerAction* a);
int action_set_score(TriggerAction* a);
int action_move_location(TriggerAction* a);
int action_move_unit(TriggerAction* a);
int action_set_doodad_state(TriggerAction* a);
int action_set_invincibility(TriggerAction* a);
int action_create_unit(TriggerAction* a);
int action_set_deaths(TriggerAction* a);
int action_order(TriggerAction* a);
int action_give_units_to_player(TriggerAction* a);
int action_modify_unit_hit_points(TriggerAction* a);
int action_modify_unit_energy(TriggerAction* a);
int action_modify_unit_shield_points(TriggerAction* a);
int action_modify_unit_resource_amount(TriggerAction* a);
int action_modify_unit_hangar_count(TriggerAction* a);
