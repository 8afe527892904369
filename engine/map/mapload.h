// The map-side steps of starting a game: which map is current, its header read into the game's player
// set-up (from the map file, or from the scenario a replay stored), its game data once the engine's tables
// are ready, the players' start units, and the map's changed unit, weapon, upgrade and tech values in a
// saved game.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/local_player.h"
#include "port/data/port_current_map.h"

struct ScenarioHeader;

// The current map's path is port/data's record (port_current_map.h); the campaign mission index is non-zero
// while the path names a mission's folder in the game data.
extern bool     map_loaded;
extern uint16_t current_mission_index;
// The campaign's table of mission map paths, indexed by the mission index; set by the campaign code.
extern const char* const* mission_map_paths;
extern int                mission_map_path_count;

// The game's set-up player table: the 12 classic records, then slots 12..64 in extended_setup_slots().
extern PlayerSlot setup_player_slots[kClassicPlayerSlots];
PlayerSlot*       extended_setup_slots();
// The map records as the set-up slots of the game: copied over one slot, or every slot in use.
PlayerSlot* reset_slot_from_map(int slot);
void        reset_slots_from_map();

// The game's map name, from the header's name string.
extern char game_map_name[32];

// The scenario a replay stored, read in place of the map file while a replay plays (set by the replay code).
extern const uint8_t* replay_scenario_data;
extern uint32_t       replay_scenario_size;

// Start locations from the map's units: players 0..7, then 8..64 while the game has extended players.
struct MapPoint16 {
    uint16_t x;
    uint16_t y;
};
extern MapPoint16 start_locations[8];
// The classic slots (bit n for slot n) that own a start location on the map whose header was read last,
// from its placed units: a game that does not take its rules from the map seats a player only on these.
extern uint8_t map_start_owners;
MapPoint16*    extended_start_locations();  // 57 entries, made on first use
// The view start tile the map's units set; 0xFFFF while unset.
extern uint16_t view_start_column;
extern uint16_t view_start_row;

// The map settings tables: the classic rows of the unit, weapon, upgrade and tech columns that a map's
// settings sections change, in the form a saved game keeps them.
struct MapSettingsTables {
    uint32_t hit_points[228];
    uint16_t shields[228];
    uint8_t  armor[228];
    uint16_t build_time[228];
    uint16_t minerals[228];
    uint16_t gas[228];
    uint16_t name_string[228];
    uint16_t weapon_damage[130];
    uint16_t weapon_bonus[130];
    uint16_t upgrade_costs[6]
                          [61];  // mineral base, mineral factor, gas base, gas factor, time base, time factor
    uint16_t tech_costs[4][44];  // minerals, gas, time, energy
};
extern MapSettingsTables map_settings;

// get_map_path: the whole path, or (whole 0) the part after its last backslash.
const char* get_map_path(int whole);
void        set_map_path(const char* path, bool keep_mission);

// load_map_for_game: reads the map's header for a new game into header and the player set-up; 1 or 0.
int load_map_for_game(const char* path, ScenarioHeader* header, bool keep_mission);
int load_map_by_index(int ignored, ScenarioHeader* header);
// load_map_game_data: the map's game data for the game being started (the replay's stored scenario while
// one plays); 1 or 0. `map_settings`: the game's template keeps the map's own settings.
int load_map_game_data(bool map_settings);
// create_start_units: the starting units of a new game, then the view goes to the view start;
// `map_settings`: the game's template keeps the map's own settings (its start units are the map's).
void create_start_units(bool map_settings);

// capture_map_settings: the tables from the columns; apply_map_settings: the columns from the tables.
void capture_map_settings();
void apply_map_settings();
// The saved-game block of the map settings tables (taken from the columns, put back into them); 1 or 0.
int save_map_settings_tables(FILE* file);
int load_map_settings_tables(FILE* file, uint32_t version);

// The view start from a start location's pixel position, for a view screen_width pixels wide.
void set_view_start_from(int32_t x, int32_t y, int32_t screen_width);
