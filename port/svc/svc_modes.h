// What the rest of the program calls of game modes, maps and teams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/player_slot.h"
#include "port/data/port_vqm_cache.h"  // the file layer's block: is_vqm_path, vqm_compile_cached

// --- extended players ---------------------------------------------------------------------------------
// `extended_players_enabled` lives with the player slots (engine/base/player_slot.h).

// --- the seating's block (game-start start positions) ---------------------------------------------------
// The planned starts (planned_start_of, start_is_planned) and team_plan_in_force are the team plan's.
#include "port/data/port_team_plan.h"

// The rules flags word and the set-up record are the rules decision's (port/base/port_rules.h).
#include "port/base/port_rules.h"

// --- the computer players' block ---
// mode_own_player (the player the game's mode plays itself) lives with the game's mode.
#include "port/data/port_mode_choice.h"

// --- the rules decision's block ---
// bench_sets_unit_options: a benchmark sets unit options for the coming game; none until benchmarks are
// built.
bool bench_sets_unit_options();
