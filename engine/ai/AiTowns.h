// Computer players' towns: a base around a resource area with the workers that gather there, the
// buildings (and producing units) that belong to it, and up to 100 build tasks that say what it keeps.
//
// The worker links, building links and towns are fixed pools; every record is on its pool's free list or
// on exactly one owner's list. A player's towns are listed newest first. The town step (AiRequests.h)
// turns a town's missing tasks into requests; the units' AI orders serve them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "units/core/AiUnitRecord.h"

struct AiFreshBound;
struct CUnit;
struct AiTown;

inline constexpr int kTownTaskCount   = 100;
inline constexpr int kTownGasSites    = 3;
inline constexpr int kProductionSlots = 5;

// The rooms of the pools: the largest capacities (ai_unit_pool_capacity, ai_town_capacity) of any unit
// table; a game uses the first capacity records of each.
inline constexpr int kAiLinkRoom = 262144;
inline constexpr int kAiTownRoom = 15421;

// Kinds of town task.
enum : int {
    kTownTaskUnit    = 0,
    kTownTaskUpgrade = 1,
    kTownTaskTech    = 2,
};

// One build task: byte 0 is count x 8 + kind x 2 + whole-player bit (count all the player's units, not the
// town's); a task with count 0 ends the list.
struct TownTask {
    uint8_t  packed;
    uint8_t  priority;
    uint16_t id;
};
inline int town_task_count(const TownTask& t) {
    return t.packed >> 3;
}
inline int town_task_kind(const TownTask& t) {
    return (t.packed >> 1) & 0x3;
}
inline bool town_task_whole_player(const TownTask& t) {
    return (t.packed & 0x1) != 0;
}

// Worker jobs.
enum : uint8_t {
    kWorkerJobMinerals = 1,  // 2..4: gas site 1..3
    kWorkerJobGasFirst = 2,
};

struct AiWorkerLink {
    AiUnitRecord link;       // kind kAiLinkWorker; next/prev in the town's worker list or the free list
    uint8_t      job;        // kWorkerJobMinerals, or 2..4 for gas site 1..3
    uint8_t      retries;    // raised each time the worker is found idle
    uint8_t      countdown;  // frames of the worker's AI order to skip
    uint32_t     stamp;      // game_seconds of the worker's last sign of work
    CUnit*       unit;
    AiTown*      town;
};

// Production slot kinds of a building link: who asked for the unit queued in that slot.
enum : uint8_t {
    kSlotOwnerNone    = 0,
    kSlotOwnerCaptain = 1,
    kSlotOwnerGuard   = 2,
    kSlotOwnerTown    = 3,
    kSlotOwnerFreeA   = 5,  // 5 and 8: queued without an owner; the unit becomes a guard when made
    kSlotOwnerFreeB   = 8,
};

struct AiBuildingLink {
    AiUnitRecord link;  // kind kAiLinkBuilding; next/prev in the town's building list or the free list
    uint8_t      slot_kinds[kProductionSlots];
    CUnit*       unit;
    AiTown*      town;
    void*        slot_owners[kProductionSlots];  // the captain, guard or town that asked, by slot kind
};

struct AiTown {
    AiTown*         next;  // the player's town list (or the free list)
    AiTown*         previous;
    AiWorkerLink*   first_worker;
    AiBuildingLink* first_building;
    uint8_t         player;
    uint8_t         worker_count;
    uint8_t         wanted_workers;
    uint8_t         resource_area;     // 0 = none
    uint8_t         area_changed;      // gas sites and mineral unit are looked up again at the worker step
    uint8_t         danger_countdown;  // non-zero: no unit requests, no workers taken from other towns
    uint8_t         has_buildings;
    int32_t         centre_x;
    int32_t         centre_y;
    CUnit*          main_building;  // the first resource depot or town hall
    CUnit*          repair_worker;
    CUnit*          mineral_unit;  // the resource unit the workers gather from
    CUnit*          gas_sites[kTownGasSites];
    TownTask        tasks[kTownTaskCount];
};

// The pools (the first ai_unit_pool_capacity / ai_town_capacity records are in use).
extern AiWorkerLink   ai_worker_links[kAiLinkRoom];
extern AiBuildingLink ai_building_links[kAiLinkRoom];
extern AiTown         ai_towns[kAiTownRoom];

// The list walks.
inline AiWorkerLink* next_worker(const AiWorkerLink* w) {
    return reinterpret_cast<AiWorkerLink*>(w->link.next);
}
inline AiBuildingLink* next_building(const AiBuildingLink* b) {
    return reinterpret_cast<AiBuildingLink*>(b->link.next);
}
// first_town: the player's newest town; null without towns (and for a player number out of range).
AiTown* first_town(int player);
// last_town: the player's oldest town.
AiTown* last_town(int player);

// town_index / town_from_index: the town's 0-based pool index; the town at an index, null outside the pool.
int     town_index(const AiTown* town);
AiTown* town_from_index(int index);

// A unit's links: null when its AI link is of another kind.
AiWorkerLink*   unit_worker_link(const CUnit* unit);
AiBuildingLink* unit_building_link(const CUnit* unit);
// unit_town: the town of a unit's worker or building link, else null.
AiTown* unit_town(const CUnit* unit);

// --- the production slots of a building link: who asked for what each queue slot makes. The unit code
// calls these as its queue changes; a producer without a building link keeps no such record.
// ai_production_queued: the slot now makes something asked for by `owner` (a captain, guard or town, by
// kind).
void ai_production_queued(CUnit* producer, int slot, int kind, void* owner);
// ai_production_slot_moved: a cancel moved the entry of `from` up to `to`; who asked for it moves along.
void ai_production_slot_moved(CUnit* producer, int from, int to);
// ai_production_slot_closed: the slot's entry is done or cancelled; nobody asks for it any more.
void ai_production_slot_closed(CUnit* producer, int slot);

// --- set-up and founding ----------------------------------------------------------------------------------

// init_towns: every link and town on its pool's free list, every player without towns, the worker-step
// cursor 0.
void init_towns();
// new_town: the first free town at the head of the player's list, centred at (x, y); null when none is free.
AiTown* new_town(int player, int32_t x, int32_t y);
// found_town_at: opcode 3's town of every free unit of the player; null when the player has no unit.
AiTown* found_town_at(int player, int32_t x, int32_t y, uint32_t area);
// found_town_in_rect: opcode 4's town of the player's free units whose boxes meet left, top, right, bottom.
AiTown* found_town_in_rect(int player, const int32_t* rect, uint32_t area);

// --- units joining and leaving ----------------------------------------------------------------------------

// town_add_unit: a worker or building joins the town (nothing for other units, units the AI leaves alone,
// or when the pool is empty).
void town_add_unit(AiTown* town, CUnit* unit);
// town_remove_unit: 1 when the unit was in a town: its link goes back to its pool and the town may give up.
int town_remove_unit(CUnit* unit);
// town_give_up: a town without buildings other than type 42 hands its units to the nearest other town of
// the player and is freed; a town with nothing left is freed in any case.
void town_give_up(AiTown* town);
// town_pull_workers: up to n workers from the player's other towns join the town.
void town_pull_workers(AiTown* town, int count);

// --- queries ----------------------------------------------------------------------------------------------

// town_unit_count: the town's units of the type, with the families of the town halls and a few buildings;
// with completed_only only completed units of the type itself count, never what they are making.
int town_unit_count(const AiTown* town, int type, bool completed_only);
// town_counts_reached: opcodes 9 and 10: the town has at least count units of the type.
bool town_counts_reached(const AiTown* town, int type, int count, bool completed_only);
// town_type_count: the sum of town_unit_count (all units) over the player's towns.
int town_type_count(int player, int type);
int town_count(int player);
// first_town_centre: the newest town's centre; false without towns.
bool first_town_centre(int player, int32_t* x, int32_t* y);
int  town_resource_area(const AiTown* town);
// towns_mineral_fields: the mineral fields of the resource areas of all the player's towns.
int towns_mineral_fields(int player);
// town_place: place 0 the centre, 1 the mineral unit, else a gas site (state 3 first, then 2); false when
// the place is missing.
bool town_place(const AiTown* town, int place, int32_t* x, int32_t* y);
// gas_site_state: 0 none or dying, 1 a gas source, 2 the player's race gas building with no unit inside,
// 3 one with a unit linked inside.
int gas_site_state(const CUnit* unit, int player);
// town_gas_site: the n-th (1..3) gas site of the town in the state, in slot order; null when none.
CUnit* town_gas_site(const AiTown* town, int state, int n);
// nearest_enemy_race: opcode 57: the race of the owner of the enemy unit nearest to the town; 1 when none.
int nearest_enemy_race(const AiTown* town);
// nearest_enemy_unit_at / nearest_unit_of_player: the captains' nearest units (null when none).
CUnit* nearest_enemy_unit_at(int player, int32_t x, int32_t y);
CUnit* nearest_unit_of_player(int player, int owner, int32_t x, int32_t y);

// --- tasks ------------------------------------------------------------------------------------------------

// add_town_task: for a computer slot's town, the first empty task of 100 (nothing when all are taken).
void add_town_task(AiTown* town, int kind, int count, int id, int priority, bool whole_player);

// --- the unit code's hooks --------------------------------------------------------------------------------

// ai_unit_made: the maker produced the unit, or became it.
void ai_unit_made(CUnit* maker, CUnit* unit);
// ai_building_placed: the worker placed (or became) the building.
void ai_building_placed(CUnit* worker, CUnit* building);
// ai_add_to_first_town: the unit joins its computer owner's newest town.
void ai_add_to_first_town(CUnit* unit);
// ai_take_placed_unit: a unit the map placed joins its computer owner's newest town (none before the
// owner's scripts found one: the town takes every free unit then).
void ai_take_placed_unit(CUnit* unit);
// ai_worker_changed / ai_building_changed: a unit's type changed in place; it joins its town again.
void ai_worker_changed(CUnit* unit);
void ai_building_changed(CUnit* unit);
// ai_resource_unit_gone: a resource unit is cleared from every town's mineral unit and gas sites.
void ai_resource_unit_gone(CUnit* unit);
// town_mark_attacked: the danger countdown of the unit's town becomes 1.
void town_mark_attacked(CUnit* unit);
// ai_repair_worker_lost / town_repair_worker_of: the repair worker of a unit's town.
void   ai_repair_worker_lost(CUnit* unit);
CUnit* town_repair_worker_of(const CUnit* unit);
// ai_budget_pending_builds: what the player's workers are about to place comes off the budget.
void ai_budget_pending_builds(int player, int32_t* minerals, int32_t* gas);

// --- the saved chunk --------------------------------------------------------------------------------------

// save_towns / load_towns: the three pools and the players' list heads; 1 on success. A damaged block
// fails and leaves the towns as they were.
int save_towns(FILE* file);
int load_towns(uint32_t version, FILE* file);
// towns_save_sources: into `out` (replacing what it held), everything save_towns makes its bytes from: the
// capacities and the records the save reads, those records' bytes as they stand, the free lists' and the
// players' heads, and the ids of the units and production slot owners the records name. Equal sources make
// equal saved bytes, so a reader that kept them may keep the bytes they made; their bytes are read whole,
// so no writer of the pools needs to tell. Any input save_towns takes must be added here with it.
void towns_save_sources(std::vector<uint8_t>* out);

// --- the pools' list heads, for the saved chunk ---------------------------------------------------------
AiWorkerLink**   town_free_workers_head();
AiBuildingLink** town_free_buildings_head();
AiTown**         town_free_towns_head();
// TownPoolsFresh: per pool the first record from which on every record of the live capacity is as
// init_towns made it (AiFreshBound's rule), the pool's room where none is.
struct TownPoolsFresh {
    int32_t workers;
    int32_t buildings;
    int32_t towns;
};
TownPoolsFresh town_pools_fresh();
// town_fresh_workers / town_fresh_buildings / town_fresh_towns: the same bounds as the save reads them.
const AiFreshBound& town_fresh_workers();
const AiFreshBound& town_fresh_buildings();
const AiFreshBound& town_fresh_towns();
// town_pools_loaded: the pools were read from a saved game that held the first records of each (the counts
// given); the rest, made again by the read, are the fresh ones.
void town_pools_loaded(size_t kept_workers, size_t kept_buildings, size_t kept_towns);
// town_list_head: the player's list head (players 0..64); null outside.
AiTown** town_list_head(int player);
// town_is_live: the town is on its player's list (a freed town is not).
bool town_is_live(const AiTown* town);

// --- the unit code's calls ------------------------------------------------------------------------------
// ai_unit_trained: the producer finished the unit (ai_unit_made).
void ai_unit_trained(CUnit* producer, CUnit* unit);
// ai_unit_produced: a unit hatched from an egg, or as its twin: the egg became it.
void ai_unit_produced(CUnit* unit);
// ai_worker_became_building / ai_worker_building_cancelled: a worker turned into a building, or back.
void ai_worker_became_building(CUnit* building);
void ai_worker_building_cancelled(CUnit* worker);
// ai_unit_changed: the unit's type or owner changed in place; a town's unit joins its town again.
void ai_unit_changed(CUnit* unit);
// ai_unit_completed: the unit is complete. A hall of the swarm race (131..133) that joined its town while it
// was still growing takes the town's hall orders now, as one that joins complete does at once.
void ai_unit_completed(CUnit* unit);
