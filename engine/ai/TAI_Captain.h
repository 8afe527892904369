// Captains and soldier links: every player keeps one captain per pathing region, its military view of that
// region: what the region needs (strength against ground and against air), what the player has there, what
// the enemy has there, which enemy threatens most, and which of the player's units serve it. A unit that
// serves a captain is a soldier and carries a small link record from one pool shared by all players.
//
// Captains exist for every player slot in play (8 classic, 65 with extended players), not only for computer
// players; only computer players are ever stepped. A player's captains are one array indexed by region id,
// record 0 belonging to no region. The array is as long as the map's region count, which a map whose
// regions cannot merge keeps above the classic 2,500: the saved form of a captain reference (player x
// stride + region + 1) therefore uses a stride of 2,500 only while the regions fit in it, and the region
// count otherwise, so that two captains never share an id.
//
// Soldier links are popped from the head of a doubly linked free list and pushed back at its head, so the
// order in which records are reused is part of the game state, saved and restored with it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "units/core/AiUnitRecord.h"

struct CUnit;
struct AiCaptain;

// The classic captain arrays: 2,500 records per player, and the stride of saved captain references.
inline constexpr int32_t kClassicCaptainCount = 2500;
// Room of the soldier pool, the largest pool index a saved reference may name.
inline constexpr int32_t kSoldierPoolRoom = 262144;

enum CaptainState : uint8_t {
    kCaptainIdle        = 0,
    kCaptainAttack      = 1,
    kCaptainAttackLarge = 2,
    kCaptainLost        = 3,
    kCaptainDefend      = 4,
    kCaptainWatch       = 5,
    kCaptainFight       = 6,
    kCaptainHelp        = 7,
    kCaptainStage       = 8,
    kCaptainAssault     = 9,
};

// Flags of `AiCaptain::flags`.
enum : uint8_t {
    kCaptainBase         = 0x01,  // a region the player holds as a base
    kCaptainWantsType125 = 0x02,  // a base region that should get a building of type 125
    kCaptainPicked       = 0x04,  // chosen this sweep as a unit's destination
    kCaptainWantsType124 = 0x10,  // a base region that should get a building of type 124
    kCaptainAttacked     = 0x20,  // one of the player's units in the region was hit since the last state
    kCaptainKeepNeed     = 0x40,  // the needs do not decay
};

// The AI link of a unit that serves a captain; the link head comes first so that a unit's AI link reads as
// any kind of link.
struct AiSoldier {
    AiUnitRecord link;  // next, prev and kind 4
    CUnit*       unit;
    AiCaptain*   captain;
};

struct AiCaptain {
    uint16_t   region;         // equals the index; 0 marks a record that belongs to no region
    uint16_t   target_region;  // staging target (state 8) or the region helped (state 7); 0 = none
    uint8_t    player;
    uint8_t    state;
    uint8_t    priority;
    uint8_t    hold_steps;
    uint8_t    flags;
    uint8_t    retry_count;
    uint16_t   ground_soldiers;
    uint16_t   need_ground;
    uint16_t   need_air;
    uint16_t   ground_here;
    uint16_t   air_here;
    uint16_t   ground_total;
    uint16_t   air_total;
    uint16_t   enemy_air;
    uint16_t   enemy_ground;
    CUnit*     air_threat;  // the four unit slots
    CUnit*     ground_threat;
    CUnit*     lead_soldier;
    CUnit*     detector;
    AiSoldier* pool;      // the shared soldier pool whose free list the captain uses
    AiSoldier* soldiers;  // newest first
};

// Saved sizes: a captain, a soldier link, and the classic pool (1,000 links and the free-list head).
inline constexpr size_t kSavedCaptainSize     = 52;
inline constexpr size_t kSavedSoldierSize     = 20;
inline constexpr size_t kSavedClassicPoolSize = 1000 * kSavedSoldierSize + 4;

// The captain sweep's place (player, then region); set-up and loading restart it at player 0, region 0.
struct CaptainSweep {
    int32_t player;
    int32_t region;
};
extern CaptainSweep captain_sweep;

// --- allocation ------------------------------------------------------------------------------------------
// init_captains: with 0 a fresh soldier pool and arrays of the classic size (or the pathing's region
// capacity, when larger) for every player slot in play; with 1 (the map's regions exist) every array is cut
// or grown to exactly the region count, the records kept.
void init_captains(int shrink);
// alloc_captains: a reset array of count records for every player slot in play.
void alloc_captains(int32_t count);
// free_captains: frees every array; the soldier pool stays.
void free_captains();
// captain_count: the length of every player's captain array (0 when none is allocated).
int32_t captain_count();
// captain_array_of: the player's array, null when it has none.
AiCaptain* captain_array_of(int player);
// captain_at: the player's captain of the region, null for a region outside the array or region 0.
AiCaptain* captain_at(int player, int region);
// captain_generation: raised whenever the arrays are allocated, freed or loaded.
uint32_t captain_generation();
// raise_captain_generation: a rewind restored the arrays; the unit slots lists are rebuilt on first use.
void raise_captain_generation();

// --- states ----------------------------------------------------------------------------------------------
// set_captain_state: nothing for region 0; an idle captain is reset first; the priority follows the state.
void set_captain_state(AiCaptain* captain, int state);
// ai_burrowed_unit_check: the burrowed unit's turn in its burrow (every 7 frames). A soldier whose captain
// holds a threat it can attack rises (unburrows, order 156 queued when nothing is) and true is answered:
// the unit looks for no target where it lies. Any other unit gets false and searches as usual (the
// computer players' part of the burrowed order, placed in the unit step at start, does both).
bool ai_burrowed_unit_check(CUnit* unit);
// captain_of_unit: the captain of the unit's owner for the region it stands in; null outside the arrays.
AiCaptain* captain_of_unit(const CUnit* unit);

// --- saved references ------------------------------------------------------------------------------------
uint32_t   soldier_to_id(const AiSoldier* link);
AiSoldier* soldier_from_id(uint32_t id);
uint32_t   captain_to_id(const AiCaptain* captain);
AiCaptain* captain_from_id(uint32_t id);
// captain_id_stride: the region stride of captain ids, 2,500 while the array fits in it, else its length.
int32_t captain_id_stride();

// --- soldiers --------------------------------------------------------------------------------------------
// assign_soldier: the unit becomes a soldier of the captain (a lost captain hands it to the owner's captain
// of the unit's own region unless direct); nothing for a unit the AI leaves alone or an empty pool.
void assign_soldier(AiCaptain* captain, CUnit* unit, bool direct);
// release_soldier: unlinks the record and frees it; the caller clears the unit's AI link.
void release_soldier(AiCaptain* captain, AiSoldier* link);
// soldier_of: the unit's soldier link when its AI link is one whose unit is this unit, else null.
AiSoldier* soldier_of(const CUnit* unit);
// soldier_pool_free: the length of the free list (counted up to the capacity + 1).
int32_t soldier_pool_free();
int32_t soldier_pool_capacity();
// soldier_pool_records / soldier_free_head_slot: where the pool's records and its free-list head lie, for
// translating addresses into the classic layout (null records while no pool is made).
const AiSoldier*        soldier_pool_records();
const AiSoldier* const* soldier_free_head_slot();
// captains_forget_unit: the first step of forgetting a unit (gone: it died or was removed); 1 when it had a
// soldier link, which is released.
int  captains_forget_unit(CUnit* unit, bool gone);
void choose_lead_soldier(AiCaptain* captain);
// add_unit_slots_region: the captain of the region may now hold a unit in one of its four slots.
void add_unit_slots_region(int player, int region);

// ai_record_kind: the kind byte of the unit's AI link (kAiLinkGuard .. kAiLinkSoldier), 0 without one.
int ai_record_kind(const CUnit* unit);

// --- queries ---------------------------------------------------------------------------------------------
bool ai_region_is_clear(int player, uint16_t region);
bool unit_region_is_clear(const CUnit* unit);
bool region_neighbours_clear(int player, int region);
// player_has_base_unit_at: a unit of the player whose type is a building or a worker stands in the region.
bool player_has_base_unit_at(int player, int region);

bool   unit_is_mobile_soldier(const CUnit* unit);
CUnit* soldier_air_threat(const CUnit* unit);
CUnit* soldier_ground_threat(const CUnit* unit);
CUnit* soldier_lead(const CUnit* unit);
bool   unit_in_attack(const CUnit* unit, bool moving_only);
bool   unit_in_idle_captain(const CUnit* unit);
bool   soldier_settled(const CUnit* unit);
bool   army_has_unready_unit(const AiCaptain* captain);
// ai_allows_search: the unit may look for targets on its own, unless its army gathers in its own region to
// help another (the soldier is not settled).
bool ai_allows_search(CUnit* unit);
bool army_has_order96_unit(const CUnit* unit);

// --- the captain sweep and the captain states' steps (TAI_CaptainSteps.cpp) --------------------------------
// The sweep visits (player count x 333 / 8) captain slots per logic frame in rotation over players and
// regions, whatever the map, so the AI's cost per frame is bounded. Each player takes captain_sweep_length()
// - 1 slot steps per cycle: 2,499 while the map's regions fit in the classic 2,500 (the classic rhythm of
// about 60 frames a cycle), else as many as the map has regions, so that no region is ever left out.
// Slots past the region count use up steps without work. The enemy sums are recounted once per cycle.

// captain_sweep_length: the slot at which the sweep moves on to the next player.
int32_t captain_sweep_length();
// step_captains: one logic frame's part of the sweep.
void step_captains();
// step_captain: one step of the state machine of the player's captain of the region.
void step_captain(int player, int region);
// choose_captain_targets: the region's air and ground threats; soldiers free to fight are set on them.
void choose_captain_targets(AiCaptain* captain);
// ai_retarget: a soldier whose target is out of its reach while another enemy is in it: its captain looks
// at the region's threats again, and the soldier takes the first of them it can hit from where it stands.
// Nothing for a unit that is no captain's soldier.
void ai_retarget(CUnit* unit, CUnit* target);
// captain_give_up: a captain too weak for its needs leaves the region (1); its soldiers go to the captains
// of the regions they stand in.
bool captain_give_up(AiCaptain* captain);
// captain_help_step: a lost captain asks the fittest neighbour to retake its region.
void captain_help_step(AiCaptain* captain);
// captain_attack_step: a staging or assaulting captain sends its army once it is complete (or the attack
// timer ran out), or finds the army another target when it cannot reach its own.
void captain_attack_step(AiCaptain* captain);
// choose_next_target: the enemy unit the army goes for next: the nearest grounded building, else the
// nearest unit, in regions whose captain is idle; null without soldiers or target.
CUnit* choose_next_target(const AiCaptain* captain);
// army_is_stranded: a ground army whose player has no transport cannot reach its captain's region.
bool army_is_stranded(const AiCaptain* captain);
// move_soldiers: the army of one captain joins another (with call_guards the guards standing in the new
// region join too; take_casters moves the spellcasters; with loaded_rule loaded units stay unless the
// player follows its scripts closely).
void move_soldiers(AiCaptain* from, AiCaptain* to, bool call_guards, bool take_casters, bool loaded_rule);
// decay_need: a need one captain step later (fast for a player that does not follow its scripts closely).
uint16_t decay_need(uint16_t need, int player);
// launch_ready_attack: a counted attack (script opcode 77) whose army is all there is staged at the enemy
// base area nearest the player's start.
void launch_ready_attack(int player);

// --- the AI chunk's captain part -------------------------------------------------------------------------
// save_captains / load_captains: the region count, the soldier pool and every player's captains; 1 on
// success, 0 on the first failure. A load that fails leaves the captains and the pool as they were.
int save_captains(FILE* file);
int load_captains(uint32_t version, FILE* file);
// save_soldier_pool: the first blocks save_captains writes, the region count and the soldier pool; 1 on
// success.
int save_soldier_pool(FILE* file);
// captain_form_runs: the player's captains in index order as runs of records whose saved forms (the 52
// bytes save_captains writes for each) differ only in their region numbers, which go up by `step` from the
// first record's (1, or 0 for records of no region, whose numbers are all 0): run(first index, records,
// step, the first record's form, context) for each, every record in one run. False, with no run, for a
// player without captains. Reads the records written since its last read (the marks below) and the first
// of each run; the soldier pool must have been made (save_soldier_pool makes it).
// With `ahead`, ahead(the number of runs, their stamp, context) is asked first, and answering true passes
// the runs over: a stamp names one list of runs (the same stamp, the same runs), so a reader that kept the
// runs of a stamp needs them no second time.
using CaptainRunSink   = void (*)(int32_t first, int32_t count, int32_t step, const uint8_t* form,
                                void* context);
using CaptainRunsAhead = bool (*)(int32_t runs, uint64_t stamp, void* context);
bool captain_form_runs(int player, CaptainRunSink run, void* context, CaptainRunsAhead ahead = nullptr);
// captain_form_runs_unkept: the same runs found by reading every record, keeping nothing; what the kept
// links of captain_form_runs must always answer.
bool captain_form_runs_unkept(int player, CaptainRunSink run, void* context);

// --- the state hash's written marks ----------------------------------------------------------------------
// captain_form_runs keeps, between two reads, which neighbouring records are alike, and reads again only the
// blocks of kCaptainBlockRecords records marked since: every writer of a captain's record marks it (a write
// the hash would miss otherwise), a writer of many records of one player may mark the player's whole array.
// Allocating, freeing and loading the arrays, and a rewind (captain_generation), have every block read.
// The forms themselves are made afresh at each read, so a unit's number changing needs no mark.
inline constexpr int32_t kCaptainBlockRecords = 64;
void                     note_captain_written(const AiCaptain* captain);
void                     note_captains_written(int player);
