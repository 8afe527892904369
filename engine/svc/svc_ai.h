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

// The towns, their requests and workers.
void init_towns();
int  save_towns(FILE* file);
int  load_towns(uint32_t version, FILE* file);
void town_remove_unit(CUnit* unit);
void ai_budget_pending_builds(int player);
void manage_towns(int player);
void ai_worker_step();
// towns_mineral_fields: the mineral fields of the resource areas of the player's towns (0 while not built).
int towns_mineral_fields(int player);

// The captains, their requests and attacks.
void step_captains();
void request_captain_units(int player);
void compare_army_strengths();
void clear_staging_captains(int player);

// The guard posts.
void init_guards();
int  save_guards(FILE* file);
int  load_guards(uint32_t version, FILE* file);
void rebuild_guards(int player);
void guard_unit_lost(CUnit* unit);

// --- what the script opcodes that act on the world call of the towns, guard posts, resource areas,
// captains and attacks (ai/AiScriptTowns.cpp, ai/AiScriptAttacks.cpp, ai/AiScriptUnitOrders.cpp) ---
// Each reports once that it is not built and refuses: no town is founded, no task, guard post, claim or
// captain state changes and no attack is staged, so a script that needs one goes on (or ends, where its
// opcode ends without a town) as if the world had said no.
struct AiTown;
struct AiScriptThread;

// found_town_at: a town of the player's free units at (x, y) for the resource area; null when none is made.
AiTown* found_town_at(int player, int32_t x, int32_t y, uint32_t area);
// found_town_in_rect: a town of the player's free units in left, top, right, bottom; null when none is made.
AiTown* found_town_in_rect(int player, const int32_t* rect, uint32_t area);
int     town_count(int player);
// town_resource_area: the town's resource area id, 0 without one.
int  town_resource_area(const AiTown* town);
void add_town_task(AiTown* town, int kind, int count, int id, int priority, bool whole_player);
void town_pull_workers(AiTown* town, int count);
// town_place: place 0 the centre, 1 the mineral unit, else a gas site; false when the place is missing.
bool town_place(const AiTown* town, int place, int32_t* x, int32_t* y);
// ai_unit_made: the maker's new unit goes to whoever in the AI asked for it.
void ai_unit_made(CUnit* maker, CUnit* unit);

// defend_region: the captain of the region defends it (strong or not); defend_approaches: the regions
// around (x, y) that lead to it are defended.
void defend_region(int player, int region, bool strong);
void defend_approaches(int player, int32_t x, int32_t y);
// town_counts_reached: the town has count units of the type (completed ones only, or with those in
// production); false while towns are not built, as no town exists to hold a unit.
bool town_counts_reached(const AiTown* town, int type, int count, bool completed_only);

void add_guard_post(int player, int type, int32_t x, int32_t y);
// guard_post_near: some guard post of the player lies within 288 pixels of (x, y).
bool guard_post_near(int player, int32_t x, int32_t y);

void step_captain(int player, int region);
// order_soldier_to_region: a soldier's move to (x, y) with the order (soldier movement); the unit is left
// where it is while soldier movement is not built.
void order_soldier_to_region(CUnit* unit, int order, int32_t x, int32_t y);
// prepare_attack: 0 when an attack is staged or being staged, 1 when not (the answer while not built).
int  prepare_attack(int player, int32_t x, int32_t y, int restamp, int second_pass);
void send_army_to_attack(int player, int all);
void mark_defend_regions(int player);
void alert_region_at(int player, int32_t x, int32_t y);
void idle_captains_in_area(int player, const int32_t* rect);
void settle_isolated_regions(int player);
void help_allied_bases(int player);
void mark_defence_build_regions(int player, int type);
// defence_builds_done: no captain of the player still wants a building of the type (no captain exists
// while not built, so none does).
bool defence_builds_done(int player, int type);
void assign_to_captain_at(CUnit* unit, int32_t x, int32_t y);
void mark_base_region_of_unit(int player, CUnit* unit);

// --- what the resource areas ask of the computer players' military side ------------------------------------
// ai_region_danger: the danger the player's captains see in the region; 0 (none known) while not built.
int32_t ai_region_danger(int player, uint16_t region);
// safe_route_exists: the way between two regions of one group crosses no region an enemy holds; while not
// built no captain holds a threat, so every such way is safe (true).
bool safe_route_exists(int player, uint16_t from, uint16_t to);
