// The current game's description and the set-up and end of one game.
#pragma once

#include <cstdint>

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

// Whether the game runs among several copies (set by the network game's set-up); a single-player game
// keeps it clear.
extern bool multiplayer_game;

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
