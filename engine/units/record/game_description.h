// The current game's description: the settings record that travels whole between the copies of a game,
// with the game type's template, and the map's forces. The network layer's lobby and seating, the menus and
// the saved games fill them; they sit with the per-player tables, so that every folder from the computer
// players up reads the game's template and forces where they are kept.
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

// GameTemplate: the game type's 32-byte template (GameSettings::game_template), little-endian.
#pragma pack(push, 1)
struct GameTemplate {
    uint8_t  game_type;  // at most 128; 15 the two-team split, 17..22 added types, 128 online-service
    uint8_t  sub_type;
    uint16_t sub_value;          // below 8
    uint32_t parameter;          // greed goal, slaughter minutes, label offset (type 9), first team (type 15)
    uint8_t  victory_condition;  // 0 map settings, 1 melee, 3 greed, 4 capture, 5 sudden death, 6 slaughter,
                                 // 7 one on one
    uint8_t  starting_resources;  // 1: every player starts with starting_amount
    uint8_t  unread_10[2];
    uint8_t  starting_units;  // 0 the map's units
    uint8_t  fixed_positions;
    uint8_t  computer_players;  // single-player lists offer 2 and up; the melee scripts start for 1 or 3
    uint8_t  alliances_changeable;
    uint8_t  team_count;  // 2..4, 0 no teams
    uint8_t  cheats_allowed;
    uint8_t  locked;  // saving forbidden and alliances fixed
    uint8_t  unread_19[4];
    uint32_t starting_amount;
    uint8_t  unread_27[5];
};
#pragma pack(pop)
static_assert(sizeof(GameTemplate) == 32);
static_assert(__builtin_offsetof(GameTemplate, starting_amount) == 23);

// settings_template: the template inside a settings record, null the current game's.
const GameTemplate* settings_template(const GameSettings* settings);
// uses_map_settings: the game plays the map's own settings (no victory condition, the map's units, not
// locked); a settings argument may name another record, null is the current game.
bool uses_map_settings(const GameSettings* settings = nullptr);

// The map's forces: each classic player's force 1..4, the four forces' flags (bit 0 random start
// positions, bit 1 allied, bit 2 allied victory, bit 3 shared vision) and their names.
struct ForceTable {
    uint8_t slot_force[8];
    uint8_t flags[4];
    char    names[4][30];
};
extern ForceTable force_table;
