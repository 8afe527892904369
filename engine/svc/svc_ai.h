// What the rest of the engine uses of the computer AI subsystem that is not built yet.
#pragma once

#include <cstdint>
#include <cstdio>

struct CUnit;

// --- what the computer players' set-up, frame and saved chunk call (ai/SAI_Banker.cpp) ---------------------
// Each reports once that it is not built; the steps do nothing, the saved parts write and read nothing (the
// state they would hold does not exist yet), so a game runs with its scripts and records alone.

// The captains and their requests.
void step_captains();
void request_captain_units(int player);

// --- what the script opcodes that act on the world call of the resource areas, captains
// and attacks (ai/AiScriptTowns.cpp, ai/AiScriptAttacks.cpp, ai/AiScriptUnitOrders.cpp) ---
// Each reports once that it is not built and refuses: no claim or captain state changes and
// no attack is staged, so a script that needs one goes on as if the world had said no.
struct AiTown;
struct AiScriptThread;
struct AiCaptain;

void step_captain(int player, int region);
void mark_defence_build_regions(int player, int type);
// defence_builds_done: no captain of the player still wants a building of the type (no captain exists
// while not built, so none does).
bool defence_builds_done(int player, int type);

// --- what the resource areas ask of the computer players' military side ------------------------------------
// ai_region_danger: the danger the player's captains see in the region; 0 (none known) while not built.
int32_t ai_region_danger(int player, uint16_t region);

// --- what the towns call of the captains' later steps ----------------------------------------------------
// Each reports once that it is not built: no shelter filled, no type-124 building asked for.
void fill_shelters(int player, AiTown* town);
void request_type124_building(int player, AiTown* town);
