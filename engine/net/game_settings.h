// The set-up's side of the current game's description: the loaded templates, the set-up's choices (the local
// player's name, the slots' colour order, the races) and the reading of the map's forces. The network layer's
// lobby and seating fill them and the game starts from them, so they sit with the network layer, below the
// game. The settings record itself and the map's force table are kept with the per-player tables
// (units/record/game_description.h), where the computer players read them too.
#pragma once

#include <cstdint>
#include <vector>

#include "units/record/game_description.h"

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

// The predicates on a game's template the lobby and the players' results ask (uses_map_settings sits with the
// settings record): an online-service sub-type (type 128 with a sub-type) and the added types 17..22.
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
