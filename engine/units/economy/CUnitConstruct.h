// Construction, repair and cancelling.
//
// A unit under construction has a remaining build time and gains hit points every frame until it is
// finished. Workers place buildings (order 30), stay with them while they are built (order 33) and repair
// machines (order 34); a new building shows its construction stages (order 44) and a builder cleans up after
// (order 150). Cancelling anything unfinished refunds it: three quarters for a placed building, the full
// cost for a unit in training.
#pragma once

#include <cstdint>

#include "units/core/CUnitStatus.h"

struct CUnit;

// unit_hit_point_gain: the per-frame construction gain, times 16 under the fast-build cheat.
int32_t unit_hit_point_gain(const CUnit* unit);
// unit_build_step: one construction step; false only when a strict completion finds no place for the unit.
bool unit_build_step(CUnit* unit, int32_t gain, bool strict);

struct RepairRates {
    int32_t minerals;  // per payment
    int32_t gas;       // per payment
    int32_t period;    // frames between payments; -1 when repairing costs nothing
};
RepairRates repair_cost_rates(const CUnit* target);

bool   pay_for_building_site(CUnit* worker);
CUnit* morph_geyser_into_building(CUnit* worker, int type);
void   unit_cancel_construction(CUnit* unit);
// cancel_building_work: a building that goes cancels its add-on, research and upgrade (three quarters back)
// and a queue of units (in full).
void cancel_building_work(CUnit* building);

void order_place_building(CUnit* unit);      // 30
void order_construct_building(CUnit* unit);  // 33
void order_repair(CUnit* unit);              // 34
// unit_may_repair: the repair order of `worker` on `target` would go on; false where it ends at once (the
// target is whole, unfinished, frozen, carried, not a machine, not of the human race, or a moving unit
// another worker of a computer's is not meant for).
bool unit_may_repair(const CUnit* worker, const CUnit* target);
void order_building_stages(CUnit* unit);  // 44
void order_builder_cleanup(CUnit* unit);  // 150
