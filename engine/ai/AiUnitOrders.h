// AI unit orders: the computer player's decisions reach its units through a few unit orders that the order
// dispatcher runs for computer-controlled units. The idle order 156 looks at the unit's AI link and lets
// producers serve the request heap, workers gather, build and repair, and soldiers act; the rescue orders
// 161 hands units over to the player who finds them.
//
// Producers and workers serve only the top of the heap: what a town, captain or guard post wants most is
// made first, and a refused top request (a requirement the player cannot meet) is dropped so that the next
// one is tried at once. The heap is rebuilt at each town step, so a dropped request comes back only then: a
// drop never leads straight back to the same request.
#pragma once

#include <cstdint>

struct CUnit;
struct AiTown;

// order_ai_idle: order 156.
void order_ai_idle(CUnit* unit);
// secondary_ai_idle: secondary order 156; a unit inside a building or transport looks for a target.
void secondary_ai_idle(CUnit* unit);
// order_ai_detector: order 159: a detector lent to an army keeps with it, else waits where its player
// defends.
void order_ai_detector(CUnit* unit);
// order_turn_hostile: order 162: the remembered attacker makes the unit's owner a computer player at war
// with the attacker's, and all its units answer.
void order_turn_hostile(CUnit* unit);
// order_rescue_wait: order 161: the first human unit close by takes the unit (a depot: all its owner's).
void order_rescue_wait(CUnit* unit);

// ai_producer_step: a producer with a building link serves the heap; 1 when the step is done for now.
int ai_producer_step(CUnit* unit);
// ai_train_request: serves request kinds 0, 1 and 2 (a unit for the heap's top, a captain or a guard post).
int ai_train_request(int player, CUnit* producer, int retry);
// ai_place_addon: serves kind 7.
void ai_place_addon(int player, CUnit* producer);
// ai_surplus_unit: 1 when a request for surplus production was queued.
int ai_surplus_unit(int player, CUnit* producer, int priority);
// worker_ai_step: a worker's step: repairs, the top building request, then gathering.
void worker_ai_step(CUnit* unit);
// worker_build_request: 1 when the worker took the heap's top building request of its town.
int worker_build_request(AiTown* town, CUnit* worker);
// building_needs_worker: a building request of the type is served by a worker of the town that asks (the
// others by the town's own units: the supply unit by a larva, the morphs by the building they come from).
bool building_needs_worker(int type);
// producer_fits: the producer's race group may make the type; else requirement error 25 is set.
bool producer_fits(int type, const CUnit* producer);
// ai_special_ability: 1 when the unit was given something to do.
int ai_special_ability(CUnit* unit);
// ai_cast_spells: 1 when the unit was given a spell order (or keeps one); forced casts even while the
// player's spell pause runs, and searches with the in-combat radii.
int ai_cast_spells(CUnit* unit, bool forced);
// ai_designator_done: the designator's call ended. A computer player's designator that is left with the
// type's return-to-idle order (nothing else was queued) goes back to the computer's idle order, so that its
// player's unit step runs it again instead of the human player's idle.
void ai_designator_done(CUnit* unit);
// ai_note_spell_cast: one of the player's units cast: its other casters wait for the town step's countdown.
void ai_note_spell_cast(CUnit* unit);
// ai_unit_has_work: the orders that wait for targets first offer the unit to its computer player, whose
// casters may cast; true when the unit was given (or keeps) a cast.
bool ai_unit_has_work(CUnit* unit);
