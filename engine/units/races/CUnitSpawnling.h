// Spawnlings: the swarm race's main halls (types 131 to 133) keep up to three spawnlings (type 35) beside
// themselves. A secondary order makes a new one every 37 of its runs while fewer than three are near, on the
// side of the building that workers pass least; each spawnling wanders in small random steps on its own
// side and dies when it leaves creep.
//
// A hall learns how busy each side is from its workers' deliveries: each delivery decays all four side
// counters by one and adds 25 to the delivering worker's side (up to below 125), so a side that workers keep
// passing is soon skipped by the straight spot search (a counter over 100) and new spawnlings appear where
// they are not in the way. The random steps draw the synchronised random number, so every copy agrees.
#pragma once

#include <cstdint>

#include "units/core/CUnitOrders.h"
#include "units/start/CUnitStartUnits.h"

struct CUnit;

// Sides of a producer, the spawnling's `order_state` while it wanders.
enum SpawnlingSide : uint8_t {
    kSideLeft   = 0,
    kSideTop    = 1,
    kSideRight  = 2,
    kSideBottom = 3,
};

// check_spawnling_stray: true when the spawnling has no producer or the point lies on its side of it; a side
// outside 0..3 is a fatal consistency error.
bool check_spawnling_stray(const CUnit* spawnling, int32_t x, int32_t y);
// unit_set_stray_side: the spawnling's side from where its sprite stands beside its producer.
void unit_set_stray_side(CUnit* spawnling);
// record_worker_side: a worker delivered at the main hall: the side counters decay and the worker's side
// grows busier.
void record_worker_side(CUnit* producer, const CUnit* worker);
// spawn_spot_free and find_spawn_spot, the spot search beside a producer: units/start/CUnitStartUnits.h.

void order_spawn_spawnlings(CUnit* producer);        // secondary 78
void order_spawn_and_spread_creep(CUnit* producer);  // secondary 102
void order_start_spawning(CUnit* unit);              // 101
void order_stop_secondary(CUnit* unit);              // 103
void order_spawnling_wander(CUnit* spawnling);       // 77
