// The current game's description and the set-up and end of one game.
#pragma once

#include <cstdint>

#include "base/game_flags.h"

// GameSettings: the description of the current game, one 141-byte record because it travels whole (the
// network game's creation, a saved game's game record, a replay's header). Little-endian.
#pragma pack(push, 1)
struct GameSettings {
    uint32_t cleared_when_saved;
    char     game_name[24];
    uint32_t save_request;
    uint16_t map_width;
    uint16_t map_height;
    uint8_t  players;
    uint8_t  places;
    uint8_t  speed;
    uint8_t  service_category;
    uint8_t  game_type;
    uint8_t  sub_type;
    uint16_t sub_value;
    uint8_t  unused_44[4];
    uint16_t tileset;
    uint8_t  unused_50;
    uint8_t  computer_players;
    uint8_t  unused_52[25];
    char     map_title[32];
    uint8_t  game_template[32];  // the game type's template: byte 0 its type, byte 16 its team count
};
#pragma pack(pop)
static_assert(sizeof(GameSettings) == 141);
static_assert(__builtin_offsetof(GameSettings, tileset) == 48);
static_assert(__builtin_offsetof(GameSettings, map_title) == 77);
static_assert(__builtin_offsetof(GameSettings, game_template) == 109);

extern GameSettings game_settings;

// fill_game_settings_zero_fields: before the record goes to the replay recorder, each of the map size, the
// tileset and the template's type, sub-type and sub-value that is still 0 takes the running game's value.
void fill_game_settings_zero_fields();

// --- the set-up and end of one game ---------------------------------------------------------------------
// The set-up screens' requests: a new single-player game (prepare_local_game loads its map and creates
// it), a reload of the chosen map; the local player's name.
extern bool new_local_game_requested;
extern bool map_reload_requested;
extern char local_player_name[25];
// The colour order of slots 0..7, the local player's vision masks (low word its own bit, high word the same
// bit shifted by 8), the local race and the victory check's kind (8, or 9 for the two-team split game).
extern uint32_t slot_colour_order[8];
extern uint32_t local_player_mask;
extern uint32_t local_player_mask_high;
extern uint8_t  local_race;
extern int32_t  victory_check_kind;

/*
==========
start_game

Turns the set-up screens' (or a saved game's) state into a running game: the local game created, the seed
chosen and both random generators seeded, the slots kept, every table of a game reset and loaded in order
(tileset, images, sprites, thingies, flingies, bullets, orders, player tables, the weapon, upgrade, tech
and unit tables, the unit table and finder), the starting alliances and vision set, the map's game data
read, the start units made, the local player's view of alliances and of the fog set. 1 when the game is ready;
0 after the failing step raised its game error (97 map or slot, 98 saved game, 102 template).
==========
*/
int start_game();
// end_game: takes the game down: the game loop stopped, the network game left, the acting player and the
// colour cycling reset, every sound stopped, the tileset, the pathing data, the input handlers, the map
// strings and archive, the thingy and bullet blocks and the selections freed.
void end_game(int save_the_replay);
// prepare_local_game: the single-player creation step of start_game; 1 at once when none was requested.
int prepare_local_game();
// claim_local_slot: the local player takes the first open slot (human, named); 0 when it is above 7.
int claim_local_slot();
// set_local_player_ids: the local player's seat, masks, race and victory check kind.
void set_local_player_ids();

// The set-up's choice of races: multiplayer_setup when the set-up chose the races of the local player
// (chosen_races[0]) and of the seven computer opponents (1..7; 7 none) itself, as a direct start does.
extern uint8_t multiplayer_setup;
extern uint8_t chosen_races[8];

// Whether the game runs among several copies: multiplayer_game (base/game_flags.h).

// The map's forces: each classic player's force 1..4, the four forces' flags (bit 0 random start
// positions, bit 1 allied, bit 2 allied victory, bit 3 shared vision) and their names.
struct ForceTable {
    uint8_t slot_force[8];
    uint8_t flags[4];
    char    names[4][30];
};
extern ForceTable force_table;

// load_forces: the map's 20-byte FORC section (8 force bytes, 4 name string numbers, 4 flag bytes); a
// force without a name string takes the default name of the network texts.
void load_forces(const uint8_t* forc_section);
void get_force_name(int force, char* out, int length);
void set_force_name(int force, const char* text);
// force_of_slot: 255 above the slot count and for the neutral slot 11.
int  force_of_slot(int slot);
int  force_start_kind(int force);
bool force_is_random_start(int force);
bool force_shares_vision(int force);
// The open-human slots (type 6) of slots 0..7 in a force; 8 when there is none. next_open_slot_of_force
// searches the 8 slots cyclically from the one after `slot`.
int first_open_slot_of_force(int force);
int next_open_slot_of_force(int force, int slot);
// first_free_map_slot: the first open slot of the force with the most open-human slots (the first force
// wins a tie); 8 when there is none.
int first_free_map_slot();
// force_is_full: a set-up computer (type 5) holds one of the force's slots, so the lobby moves no one in.
bool force_is_full(int force);
// copy_slot_forces: after a map load, the slots 0..7 that can receive a player take the table's force.
void copy_slot_forces();
