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

// The script threads' part of the saved chunk.
int save_ai_threads(FILE* file);
int load_ai_threads(uint32_t version, FILE* file);

// The towns, their requests and workers.
void init_towns();
int  save_towns(FILE* file);
int  load_towns(uint32_t version, FILE* file);
void town_remove_unit(CUnit* unit);
void ai_budget_pending_builds(int player);
void manage_towns(int player);
void ai_worker_step();

// The captains, their requests and attacks.
void init_captains(int shrink);
void free_captains();
int  save_captains(FILE* file);
int  load_captains(uint32_t version, FILE* file);
void step_captains();
void captains_forget_unit(CUnit* unit, bool from_attack);
void request_captain_units(int player);
void compare_army_strengths();
void clear_staging_captains(int player);

// The guard posts.
void init_guards();
int  save_guards(FILE* file);
int  load_guards(uint32_t version, FILE* file);
void rebuild_guards(int player);
void guard_unit_lost(CUnit* unit);

// The pathing data's part for the computer players.
void init_region_ai();
void refresh_resource_areas();
int  save_region_ai(FILE* file);
int  load_region_ai(uint32_t version, FILE* file);
