// A game's mode brought into the game's mod data: while each game is made, after what the last game's pushes
// and mode brought is put away, the coming game's mode reads its data over the mod data already loaded, its
// generate rolls the run of this one game, and the records the run makes are read as a further layer of
// types.json. A refusal of any step leaves the mod data exactly as it was before the set-up.
//
// The players handed to generate and the player a mode plays itself are reckoned from the game's slots.
// Everything here runs on the main thread, the same on every copy of the game.
#pragma once

#include <cstdint>
#include <string>

#include "port/data/port_generate.h"

// mode_run_setup: the coming game's mode (none: nothing is loaded) set up for the game; run once while each
// game is made, after put_away_pushed_data.
void mode_run_setup();

// fill_generate_players: one entry per computer (slot type 1) and human (type 2) slot in slot order, slot 11
// left out, each with its race's name and the last of the analysis's starts for its slot (0, 0 without
// one); the enemy the entry of find_mode_enemy_slot's slot, -1 without one.
void fill_generate_players(GenerateContext& context, const GenerateMap* analysis);

// A slot as the enemy rule sees it: kind 0 other, 1 computer, 2 human; team the slot's force.
struct ModeEnemyEntry {
    uint8_t kind = 0;
    uint8_t team = 0;
};
// pick_enemy_entry: the first computer not on the first human's team (teams matter only when they count and
// both teams are not 0); -1 when no computer qualifies.
int32_t pick_enemy_entry(const ModeEnemyEntry* entries, int32_t count, bool teams_count);
// find_mode_enemy_slot: the slot the mode plays itself by that rule over the game's slots, teams counting in
// a team game or under a team set-up; -1 when none.
int32_t find_mode_enemy_slot();

// mode_players_text: the log line's list of the players, ", " between them, each "SLOT KIND RACE at X,Y" cut
// to its first 95 bytes, never inside a character.
std::string mode_players_text(const GenerateContext& context);
