// The current game's description as the set-up makes it: the record that travels whole between the copies
// of a game, the set-up's choices (the local player's name, the slots' colour order, the races) and the map's
// forces. The network layer's lobby and seating fill them and the game starts from them, so they sit with
// the network layer, below the game.
#pragma once

#include <cstdint>
#include <vector>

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

// TemplateEntry: one loaded template, in the order of "templates.lst".
struct TemplateEntry {
    char         name[32];
    char         label[32];
    GameTemplate game_template;
    uint8_t      work_area[296];  // the create-game screen's per-template state
};

// The loaded game templates, in the order of their list: the game fills it as it loads the templates
// (game/gametype.h), and a joining copy matches the creator's game kind against it.
extern std::vector<TemplateEntry> game_templates;
// find_game_template: the loaded template of a type, sub-type and sub-value; null when none is loaded.
const TemplateEntry* find_game_template(int type, int sub_type, int sub_value);
// accept_creator_template: a creator's 32-byte template that matches the list's template of the game's
// type, sub-type and sub-value is taken into the settings (its byte 15 returned); else the type becomes 255.
int accept_creator_template(const uint8_t* message);

// settings_template: the template inside a settings record, null the current game's.
const GameTemplate* settings_template(const GameSettings* settings);
// The predicates on a game's template the lobby and the players' results ask (a settings argument may name
// another record; null is the current game): the map's own settings (no victory condition, the map's units,
// not locked), an online-service sub-type (type 128 with a sub-type) and the added types 17..22.
bool uses_map_settings(const GameSettings* settings = nullptr);
bool is_service_subtype(int type, int sub_type);
bool is_service_subtype_game();
bool is_game_type_17_to_22();

// The identifier of the saved game whose header was read last (0 none): the game's restore sets it, and the
// lobby admits only a joiner that names the same save.
extern uint32_t restored_save_id;

// The local player's name, the colour order of slots 0..7 and the local race.
extern char     local_player_name[25];
extern uint32_t slot_colour_order[8];
extern uint8_t  local_race;

// The set-up's choice of races: multiplayer_setup when the set-up chose the races of the local player
// (chosen_races[0]) and of the seven computer opponents (1..7; 7 none) itself, as a direct start does.
extern uint8_t multiplayer_setup;
extern uint8_t chosen_races[8];
// A chosen race of none: the slot keeps the race its own set-up gives it.
inline constexpr uint8_t kNoRace = 7;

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
