// The production queue and training.
//
// Every unit has a queue of five unit types read circularly from `build_queue_slot`. Buildings train units
// from it, egg-like shells morph from it, and a worker keeps the building it is about to place in its
// current slot. A unit type is paid for when it is queued and refunded in full when it is cancelled; a
// building type is paid for when the building is placed, so the queue never pays for or refunds one. The
// train step (secondary order 38) turns the current entry into a new unit under construction and finishes it.
#pragma once

#include <cstdint>

#include "units/core/UnitTypeRules.h"

struct CUnit;

inline constexpr uint16_t kOrderTrain = 38;

// unit_queue_production: the type into the first empty slot from the current one; false when the queue is
// full or the owner cannot afford the type (supply is tested only when the entry would start at once).
bool unit_queue_production(CUnit* unit, int type);
// unit_queue_production_for: the same for a computer player, recording in the producer's building link the
// slot's kind of asker and the asker itself (a captain, guard or town).
bool unit_queue_production_for(CUnit* unit, int type, int kind, void* owner);
// unit_cancel_queue_slot: cancels entry n (0..4 from the current slot) with its refund.
void unit_cancel_queue_slot(CUnit* unit, int n);
void unit_cancel_last_queue_entry(CUnit* unit);
void unit_clear_queue(CUnit* unit);
// worker_on_build_order: the worker is on one of the build orders of any race (on its way to its site,
// becoming the building there, or placing it), which put up the building of its current queue slot.
bool worker_on_build_order(const CUnit* unit);
// unit_queued_count: how many of the type the unit has queued, as the computer players count.
int unit_queued_count(const CUnit* unit, int type);
int unit_hangar_children_queued(const CUnit* unit);
// unit_build_progress: percent done of the unit's construction (100 for a type that takes no time).
int unit_build_progress(const CUnit* unit);
// unit_work_target: what the unit is building or repairing, or null.
CUnit* unit_work_target(const CUnit* unit);

void send_to_rally_point(CUnit* unit, CUnit* producer);
void set_rally_unit(CUnit* unit, CUnit* target);
void set_rally_point(CUnit* unit, int32_t x, int32_t y);
void show_rally_point(const CUnit* unit);

// unit_train_step: the secondary order 38, every frame for a unit that can act.
void unit_train_step(CUnit* unit);
