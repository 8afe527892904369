// What a game's mode gives the mode's run set-up and the map generate runs, the check of the records a
// generate makes, and run_map_generate, which rolls a mode's run for a given map.
//
// The game's mode (which mode the coming game plays, its data folder, seed and settings) is the record
// below, which the game modes (port_mode_choice.cpp) set as each game starts and clear for a game without a
// mode; the run set-up keeps in it the digest of the mode's data the game loaded. The analysis of a map for
// the mode reaches this layer through GameModeCalls, which the game modes fill when they start; until they
// do, no map is analysed. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "port/data/port_generate.h"

// A mode chosen for a game: its id, its settings (a JSON object or empty) and its seed (0: the game's seed).
struct PortModeSelection {
    std::string id;
    std::string settings;
    uint32_t    seed = 0;
};

// The game's mode as fixed at the game's start: the selection (id empty: the game has no mode), the mode's
// mod folder followed by its data folder, ending with a separator (empty when none), and the digest of the
// mode's data that this game loaded (zero until the run set-up loads it).
struct GameModeRecord {
    PortModeSelection mode;
    std::string       data_folder;
    uint8_t           digest[20] = {};
};
GameModeRecord& game_mode_record();

// What the game's mode answers of a map. A null call answers as for a game without a mode.
struct GameModeCalls {
    // The map's analysis for the mode (`map` null: the game's own map) into `out`, with the walk grid it
    // keeps (may be null); false when the map does not read.
    bool (*analyse_map_for_mode)(const std::string* map, GenerateMap* out, GenerateWalkGrid** grid) = nullptr;
};

// set_game_mode_calls: the calls the modes answer from now on (null: none, every game without a mode). The
// calls must outlive their use.
void set_game_mode_calls(const GameModeCalls* calls);
// The game's mode record's fields, and the analysis of the calls set.
std::string game_mode_id();
std::string game_mode_data_folder();
uint32_t    game_mode_seed();
std::string game_mode_settings_text();
// game_mode_plays_a_player: whether the installed mode of game_mode_id's id plays one player itself (its
// manifest's enemy player); false without a mode.
bool game_mode_plays_a_player();
bool analyse_map_for_mode(const std::string* map, GenerateMap* out, GenerateWalkGrid** grid);
// set_mode_fingerprint: keeps the digest of the mode's data that this game loaded in the record.
void set_mode_fingerprint(const uint8_t digest[20]);

// The player the mode plays itself, which the engine's shell reckons from the game's slots; it fills this at
// start (null: none).
extern int32_t (*mode_enemy_slot_call)();

// check_generated_records: in every member of `records` (an object) named for one of the ten tables whose
// value is an object, each record's name must be at least four characters long and begin with "gen_", so
// that no generated record can be taken for one of the mod's own. False at the first that does not, with
// "generate returned the TABLE NAME, and a record it makes is named gen_<something>"; other members pass
// unchecked.
bool check_generated_records(const PortJson& records, std::string* error);

/*
==========
run_map_generate

Rolls the mod's generate for a map: the map read for the mode, a context of the seed, the settings (the text
as JSON when it is an object, else none), the players (for each i below both `player_count` and the map's
starts: player i, the race, "human" for 0 and "computer" for the others, at the i-th start), the enemy (the
last player when there are two or more, else -1) and the loaded rows. True with the records (types.json's
shape) and the run's JSON; false with the reason: "it has no generate" (before the map is read), "the map
NAME does not read", generate's own failure, "generate returned text that is not an object" or the records
check's.
==========
*/
bool run_map_generate(const std::string& map, const std::string& settings, uint32_t seed,
                      const std::string& race, std::string* records, std::string* run, std::string* error,
                      int32_t player_count);
