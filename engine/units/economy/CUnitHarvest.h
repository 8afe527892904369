// Resource units and harvesting.
//
// Workers gather minerals at mineral fields in loads taken one worker at a time, and gas inside a gas
// building put on a geyser, one worker inside at a time. A resource holds one harvest slot and a queue of
// the workers waiting for it; the cycle walks to the resource, waits for the slot, gathers, carries the load
// to a resource depot and goes back. Harvesting workers do not collide with each other; order 151, put in
// front of the rest of the queue, gives the collision back once a worker stops harvesting.
#pragma once

#include <cstdint>

struct CUnit;

// `carried_kind`.
enum : uint8_t { kCarryNothing = 0, kCarryGas = 1, kCarryMinerals = 2, kCarryPowerup = 4 };

inline constexpr int kResourceLoad = 8;

// The income ramp a player slot's computer level gives its workers' loads, for slots 0..64: 0 none, 1 the
// ramped bonus, 2 the stronger one. The computer players set it as the game's levels apply.
inline constexpr int kIncomeRampSlots = 65;
extern uint8_t       player_income_ramp[kIncomeRampSlots];
// harvest_bonus: what a worker's owner's income ramp adds to a taken load: the classic extra without a ramp,
// else the ramped share of the amount by the game clock, dithered by the worker's position.
uint8_t harvest_bonus(const CUnit* worker, uint32_t amount, uint8_t classic_extra);

bool   is_mineral_field_type(int type);
bool   is_mineral_field(const CUnit* unit);
bool   is_resource_type(int type);
bool   is_resource_unit(const CUnit* unit);
bool   unit_is_gas_building(const CUnit* unit);
bool   unit_is_own_gas_building(const CUnit* unit, const CUnit* worker);
bool   unit_is_resource_depot(const CUnit* unit);
bool   next_order_is_harvesting(const CUnit* unit);
bool   resource_is_busy(const CUnit* resource);
CUnit* harvester_inside(const CUnit* gas_building);

void   harvest_or_wait(CUnit* worker, CUnit* resource);
int    start_harvesting_at(CUnit* worker, CUnit* resource);
CUnit* next_waiting_harvester(CUnit* resource);
void   stop_harvesting_at(CUnit* resource, CUnit* worker);
void   retry_waiting_harvester(CUnit* worker);
void   clear_harvest_queue(CUnit* resource);
void   leave_harvest_queue(CUnit* resource, CUnit* worker);
void   take_resource_load(CUnit* resource, CUnit* worker);
// update_resource_look: the look animation for the amount left, when it changed.
void update_resource_look(CUnit* resource);
// leave_gather_queue: a worker whose references are cleared lets its resource go.
void leave_gather_queue(CUnit* worker);
// end_resource_bookkeeping: a resource that goes lets every waiting and harvesting worker go.
void end_resource_bookkeeping(CUnit* resource);
// gas_exit_spot: where a worker comes out of a gas building, facing its depot; false when no spot is free.
bool gas_exit_spot(CUnit* worker, CUnit* gas_building, int32_t* x, int32_t* y, uint8_t* direction);
// deliver_cargo: the carried load goes to the owner's minerals or gas.
void deliver_cargo(CUnit* worker);

void order_harvest_gas_move(CUnit* unit);       // 79, 81
void order_harvest_gas_wait(CUnit* unit);       // 82
void order_harvest_gas_inside(CUnit* unit);     // 83
void order_return_cargo(CUnit* unit);           // 84, 90
void order_harvest_minerals_move(CUnit* unit);  // 85
void order_harvest_minerals_wait(CUnit* unit);  // 86
void order_mine_minerals(CUnit* unit);          // 87
void order_release_harvest_slot(CUnit* unit);   // 88
void order_leave_harvest_queue(CUnit* unit);    // 89
