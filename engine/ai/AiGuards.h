// Guard posts: every unit a computer player gets, other than its towns' own buildings and workers, starts as
// a guard, its AI link a post that holds the place where it appeared. When the guard dies the post stays,
// empty, and the town step asks the banker for a new unit of the post's type; armies take guards away when
// they need them, leaving empty posts behind, and scripts add posts of their own.
//
// Posts come from one pool shared by all players, as long as the soldier pool (the AI's unit-link capacity),
// with a doubly linked free list: a freed record goes back to the head and is the next one taken, so the
// order of reuse is game state, saved with the records. Each player keeps its posts in a list, newest first.
//
// A post waits between requests so that a unit the banker cannot make yet is not asked for every town step:
// the type's build time (in game seconds, plus 5) before the first loss, 300 game seconds once a guard of
// the post has died, since a post whose guards die is a place the enemy reaches.
#pragma once

#include <cstdint>
#include <cstdio>

#include "units/core/AiUnitRecord.h"

struct CUnit;

// The room of the pool: the largest pool index a saved reference may name.
inline constexpr int32_t kGuardPoolRoom = 262144;

// Saved sizes: a post record, the classic pool (1,000 records and the free-list head), a list head.
inline constexpr size_t  kSavedGuardSize      = 40;
inline constexpr size_t  kSavedGuardPoolSize  = 1000 * kSavedGuardSize + 4;
inline constexpr size_t  kSavedGuardHeadSize  = 8;
inline constexpr int     kGuardLostForScript  = 3;    // posts of script players go after this many losses
inline constexpr int32_t kGuardPostNearRadius = 288;  // guard_post_near

// --- the pool and the lists ------------------------------------------------------------------------------
// init_guards: every record free in index order with its fields cleared, every player's list empty.
void init_guards();
// first_guard: the head of the player's list (newest post first), null when it has none.
AiGuard*        first_guard(int player);
inline AiGuard* next_guard(const AiGuard* g) {
    return reinterpret_cast<AiGuard*>(g->link.next);
}
// guard_pool_free: the length of the free list; guard_pool_capacity: the pool's live size.
int32_t guard_pool_free();
int32_t guard_pool_capacity();
// guard_pool_records / guard_free_head_slot: where the pool's records and its free-list head lie, for
// translating addresses into the classic layout (null records while no pool is made).
const AiGuard*        guard_pool_records();
const AiGuard* const* guard_free_head_slot();
// guard_post_of: the unit's guard post when its AI link is one, else null.
AiGuard* guard_post_of(const CUnit* unit);

// --- posts and their units -------------------------------------------------------------------------------
// guard_unit_created: the AI's hook for a new unit (or one that changed hands): of a computer player in play,
// a type of the town's buildings joins the player's first town, any other becomes a guard. Units the AI
// leaves alone and the neutral player's are ignored.
void guard_unit_created(CUnit* unit);
// create_guard_for_unit: a unit of a computer player whose type is not one of the town's buildings takes
// the empty post of its type whose home is exactly its position, else a new post at the head of the list.
// Nothing when the pool is empty or the unit already has an AI link.
void create_guard_for_unit(CUnit* unit);
// add_guard_post: an empty post of the type at (x, y) at the head of the player's list; nothing when the
// pool is empty.
AiGuard* add_guard_post(int player, int type, int32_t x, int32_t y);
// attach_guard_unit: the post, a live one, takes the unit (its position reset to the home) unless it holds
// another unit or the unit serves elsewhere; false then, and nothing changes.
bool attach_guard_unit(void* post, CUnit* unit);
// guard_unit_lost: a guard's post keeps no unit and counts the loss (up to 100).
void guard_unit_lost(CUnit* unit);
// set_guard_post: a guard's post position becomes (x, y); guard_position: the post position, false for a
// unit that is not a guard.
void set_guard_post(CUnit* unit, int32_t x, int32_t y);
bool guard_position(const CUnit* unit, int32_t* x, int32_t* y);
// A guard's return to its post is the units' own (units/combat/CUnitAttackOrders.h), read from its link.

// --- what the towns, scripts and producers ask --------------------------------------------------------
// guard_post_near: some post of the player has its post position within 288 pixels of (x, y).
bool guard_post_near(int player, int32_t x, int32_t y);
// empty_guard_post_ready: some empty post of the type has a home region that is clear.
bool empty_guard_post_ready(int player, int type);
// hurry_guard_rebuild: every empty post of the type (type 30 counting as 5) that asked before asks again
// at the next town step.
void hurry_guard_rebuild(int player, int type);
// free_empty_guards: every empty post of the player goes back to the pool.
void free_empty_guards(int player);
// guard_rebuild_wait: game seconds an empty post waits after a request before it asks again.
uint32_t guard_rebuild_wait(const AiGuard* guard);
// rebuild_guards: the town step's pass over the player's posts: empty ones ask for their unit, posts of
// units the AI must leave alone are emptied, hallucinations and the posts a script player gave up are freed.
void rebuild_guards(int player);

// --- saved references and the AI chunk's guard part ----------------------------------------------------
// guard_to_id / guard_from_id: the 1-based pool index, 0 for none (an id outside the pool gives none).
uint32_t guard_to_id(const void* guard);
void*    guard_from_id(uint32_t id);
// save_guards / load_guards: the pool and the players' list heads; 1 on success, 0 on the first failure. A
// refused load (short, or lists that do not form sound chains) leaves the posts as they were.
int save_guards(FILE* file);
int load_guards(uint32_t version, FILE* file);
