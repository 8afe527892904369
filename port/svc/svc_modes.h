// What the rest of the program calls of game modes, maps and teams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/player_slot.h"
#include "port/data/port_vqm_cache.h"  // the file layer's block: is_vqm_path, vqm_compile_cached

// --- extended players ---------------------------------------------------------------------------------
// `extended_players_enabled` lives with the player slots (engine/base/player_slot.h).
// mod_tech_byte / mod_upgrade_byte: a player's state byte of a mod tech or upgrade (kind 2: in research);
// null (no such byte) until mods' techs and upgrades are built.
uint8_t* mod_tech_byte(int tech, int player, int kind);
uint8_t* mod_upgrade_byte(int upgrade, int player, int kind);

// --- the seating's block (game-start start positions) ---------------------------------------------------
// chosen_start: the start the set-up chose for the player of `slot` (of slot type `type`), -1 when starts
// are not chosen; start_is_chosen: some set-up row chose the start. Until the set-up extras are built no
// start is chosen (the placement draws every start).
int  chosen_start(int slot, uint8_t type);
bool start_is_chosen(int start);

// --- the pathfinder's block --------------------------------------------------------------------------------
// rules_flags: the game's rules flags word. Only bit 0 is built: set when VANTRELL_PATH_BUDGET is exactly
// "117" (the classic path-search budgets on large maps); the bits of rules_decision_flags are added to it.
uint32_t rules_flags();
// rules_decision_flags: the bits the rules decision of a coming game sets (4: difficulty levels in use).
// Nothing sets them until that decision is built; tests set them and put them back.
extern uint32_t rules_decision_flags;

// --- the start-up's and the engine shell's block -------------------------------------------------------
// Unless the next state is 5, puts the game set-up record back to its defaults.
void reset_game_setup(int next_state);

// --- the game start's block ---
// mutator_starting_resources: the minerals and gas every slot starts with when the mutators are on; false
// (the template's start holds) while game modes and their mutators are not built.
bool mutator_starting_resources(int32_t* minerals, int32_t* gas);

// --- the computer players' block ---
// mode_own_player: the player the game mode plays itself (the computer AI leaves its units alone): the
// enemy slot of the game's slots when the game's mode plays a player; -1 otherwise, and while game modes are
// not built no mode plays any player.
int mode_own_player();
