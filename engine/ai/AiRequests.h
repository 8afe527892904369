// Computer players' requests, the banker and the town step.
//
// A player decides what to make through a heap of requests in its AiPlayer record, rebuilt at each of its
// town steps: captains and guards ask for units, towns for what their tasks miss, for supply and for gas.
// Between town steps its idle producers and workers look at the top request and serve it when the player
// can pay. The banker's side is the reserved cost of the queued requests against what may be spent (the
// budget). The worker step divides each town's workers between minerals and gas and decides on expansions.
#pragma once

#include <cstdint>

struct AiTown;

// Request kinds (AiRequest::kind) and what their data names.
enum : uint8_t {
    kRequestNone     = 0,  // the heap is empty
    kRequestUnit     = 1,  // a unit for a captain (data: the captain)
    kRequestGuard    = 2,  // a unit for a guard post (data: the guard)
    kRequestBuilding = 3,  // a building, or the type-42 unit (data: the town)
    kRequestWorker   = 4,  // a worker (data: the town)
    kRequestUpgrade  = 5,  // an upgrade level (data: the town)
    kRequestTech     = 6,  // a tech (data: the town)
    kRequestAddOn    = 7,  // an add-on (data: the town)
    kRequestFree     = 8,  // a unit without owner (no data)
};

// --- the heap ---------------------------------------------------------------------------------------------

// ai_request: queues a request (refused for a limited type that reached its limit); a full heap of 63 has
// its entry at index 62 overwritten.
void ai_request(int player, int kind, int id, int priority, void* data);
// ai_request_unit: a captain's unit; unforced requests are dropped while flag 0x0200 is set.
void ai_request_unit(int player, void* captain, int type, int priority, uint32_t keep_flags, bool forced);
// ai_request_for_town: a town task's missing unit, upgrade or tech.
void ai_request_for_town(int player, AiTown* town, int task_kind, int id, int priority);
// ai_request_building: a town's building (refused for 30 game seconds after a building was hit, except the
// gas building and priority 140).
void ai_request_building(int player, AiTown* town, int type, int priority);
// ai_request_guard_unit: a guard post's unit (guard: the post record; captain: of the unit's region).
void ai_request_guard_unit(int player, void* guard, void* captain, int type);
void ai_request_free_unit(int player, int type, int priority);
// request_morph_base: the units a morphed type is made from, one priority lower.
void request_morph_base(int player, int type, int priority, void* data);

// The heap top's fields; kind 0 when the heap is empty.
int   top_request_kind(int player);
int   top_request_id(int player);
void* top_request_data(int player);
// ai_request_done: the top was served: its costs come off the reserved totals and the budget, it is
// popped. ai_request_drop: the same without the budget.
void ai_request_done(int player);
void ai_request_drop(int player);

// --- the banker -------------------------------------------------------------------------------------------

// ai_budget_covers: after a cost check of the player, the budget reaches the checked (pending) cost.
bool ai_budget_covers(int player);
bool ai_can_pay_unit(int player, int type);
bool ai_can_pay_upgrade(int player, int upgrade);
bool ai_can_pay_tech(int player, int tech);
// type_limit_reached: the classic type's limit byte: 0 none, 255 always, else the player's count reached it.
bool type_limit_reached(int player, int type);

// --- the town step and the worker step --------------------------------------------------------------------

void manage_towns(int player);
void request_supply(AiTown* town);
// resource_shares: the split of gathering wanted between minerals and gas, in percent.
void resource_shares(int player, int* minerals_percent, int* gas_percent);
// assign_town_jobs: the town's resource area, gas sites, wanted workers and every worker's job.
void assign_town_jobs(AiTown* town);
// ai_worker_step: one player's worker step (the cursor moves to the next player).
void ai_worker_step();
void start_expansion(int player, int32_t x, int32_t y, AiTown* town);
