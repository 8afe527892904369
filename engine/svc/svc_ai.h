// What the rest of the engine uses of the computer AI subsystem that is not built yet.
#pragma once

#include <cstdint>
#include <cstdio>

struct CUnit;
// ai_take_placed_unit: a unit the map placed joins its computer player's unit lists when the owner is one.
void ai_take_placed_unit(CUnit* unit);

// --- what the computer players' set-up, frame and saved chunk call (ai/SAI_Banker.cpp) ---------------------
// Each reports once that it is not built; the steps do nothing, the saved parts write and read nothing (the
// state they would hold does not exist yet), so a game runs with its scripts and records alone.

// The captains and their requests.
void step_captains();
void request_captain_units(int player);

// The guard posts.
void init_guards();
int  save_guards(FILE* file);
int  load_guards(uint32_t version, FILE* file);
void rebuild_guards(int player);
void guard_unit_lost(CUnit* unit);

// --- what the script opcodes that act on the world call of the guard posts, resource areas, captains
// and attacks (ai/AiScriptTowns.cpp, ai/AiScriptAttacks.cpp, ai/AiScriptUnitOrders.cpp) ---
// Each reports once that it is not built and refuses: no guard post, claim or captain state changes and
// no attack is staged, so a script that needs one goes on as if the world had said no.
struct AiTown;
struct AiScriptThread;
struct AiCaptain;

void add_guard_post(int player, int type, int32_t x, int32_t y);
// guard_post_near: some guard post of the player lies within 288 pixels of (x, y).
bool guard_post_near(int player, int32_t x, int32_t y);

void step_captain(int player, int region);
// What the units' AI orders call of the soldiers' movement and the guard posts: soldier_step moves nothing,
// no guard post takes a unit, none is empty and waiting to be rebuilt.
void soldier_step(CUnit* unit);
void guard_take_unit(void* guard, CUnit* unit);
bool empty_guard_post_ready(int player, int type);
void hurry_guard_rebuild(int player, int type);
// order_soldier_to_region: a soldier's move to (x, y) with the order (soldier movement); the unit is left
// where it is while soldier movement is not built.
void order_soldier_to_region(CUnit* unit, int order, int32_t x, int32_t y);
void mark_defence_build_regions(int player, int type);
// defence_builds_done: no captain of the player still wants a building of the type (no captain exists
// while not built, so none does).
bool defence_builds_done(int player, int type);

// --- what the resource areas ask of the computer players' military side ------------------------------------
// ai_region_danger: the danger the player's captains see in the region; 0 (none known) while not built.
int32_t ai_region_danger(int player, uint16_t region);
// safe_route_exists: the way between two regions of one group crosses no region an enemy holds; while not
// built no captain holds a threat, so every such way is safe (true).
bool safe_route_exists(int player, uint16_t from, uint16_t to);

// --- what the towns call of the guard posts and the captains' later steps -------------------------------
// Each reports once that it is not built: no empty post is freed, no shelter filled, no type-124 building
// asked for, no unit sent to an attack or made a guard, and no post takes a unit (false), so the unit is
// offered to its region's captain instead. Saved slot owners of guard posts are 0 and load as none.
void     free_empty_guards(int player);
void     fill_shelters(int player, AiTown* town);
void     request_type124_building(int player, AiTown* town);
void     create_guard_for_unit(CUnit* unit);
bool     guard_post_take_unit(void* guard, CUnit* unit);
uint32_t guard_to_id(const void* guard);
void*    guard_from_id(uint32_t id);
