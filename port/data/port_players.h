// The extended player slots: up to 65 slots in one game, their colours and the unit capacity they need.
//
// The classic engine knows 12 slots (0..7 play, 11 is neutral). A map's own sections VQPL (type, race, force
// and colour of slots 8 and up) and VQRG (custom RGB colours of slots 8 and up) add slots 8..10 and 12..64,
// so that 64 players can play beside the neutral slot. Everything here is process-wide state that the map
// loaders reset before a map's sections are read; the engine's tables read it through the slot count and
// the flag. Indexes outside their ranges never touch memory: setters ignore slots above 64, getters answer
// -1, the slot itself or false.
//
// What this layer cannot read itself (the game's colour pictures) it asks through `player_colour_calls`,
// which the game defines; whether the game is a team game comes in the calls that need it from the game,
// whose teams read it from the game's template. A slot's colour and custom colour chosen here it tells the
// game through events, for the engine's colour tables and the slots' looks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/base/port_event_list.h"

inline constexpr int kExtendedSlotCount = 65;

// True while the game uses player slots beyond the classic 12 (VQPL sets it, the map loaders clear it).
extern bool extended_players_enabled;

// --- what the players ask of the game above ---------------------------------------------------------------
struct PlayerColourCalls {
    // The picture's bytes into out (at least size); a missing or damaged picture is fatal.
    void (*load_picture)(const char* name, uint8_t* out, size_t size);
};
extern const PlayerColourCalls player_colour_calls;

// --- what the players tell the game above -----------------------------------------------------------------
// A slot 0..64 took a colour: its 8-entry ramp and its minimap entry.
struct SlotColourChosen {
    int     slot = 0;
    uint8_t ramp[8]{};
    uint8_t minimap = 0;
};
enum class SlotColourChosenPlace {
    tables,  // written into the engine's colour tables (classic below 12, the extended tables for 12..64)
    count
};
extern EventList<SlotColourChosen, SlotColourChosenPlace> slot_colour_chosen;

// A slot 0..64 took a custom colour of red, green and blue.
struct SlotCustomColourChosen {
    int slot  = 0;
    int red   = 0;
    int green = 0;
    int blue  = 0;
};
enum class SlotCustomColourChosenPlace {
    looks,  // the slot's looks take the colour and are rebuilt
    count
};
extern EventList<SlotCustomColourChosen, SlotCustomColourChosenPlace> slot_custom_colour_chosen;

// --- the map's sections -----------------------------------------------------------------------------------
// accept_vqpl_body / accept_vqrg_body: a section's body of `length` bytes (version 1, slot count N 9..65, one
// 4-byte entry per slot 8..N-1, length exactly 8 + 4 (N - 8)); false rejects it and changes nothing. VQPL
// copies the slot entries, sets the flag and updates the slot count; VQRG copies the custom colours.
bool accept_vqpl_body(const uint8_t* body, uint32_t length);
bool accept_vqrg_body(const uint8_t* body, uint32_t length);
// mark_start_owners_in_units: the map's UNIT records (36 bytes each): sets the start filter and marks each
// slot below 65 that owns a start location (type 214). A body shorter than one record marks nothing.
void mark_start_owners_in_units(const uint8_t* body, uint32_t length);
// count_placed_units: adds length / 36 to the placed-unit count while it is below 262,144 (kept at most
// 262,144); returns 1.
int  count_placed_units(const uint8_t* body, uint32_t length);
void reset_placed_unit_count();
int  placed_unit_count();

// --- queries ----------------------------------------------------------------------------------------------
// extended_slot_plays: slot 8..64 (not 11) whose entry's type is 5 or 6 and, while the start filter is on,
// that owns a start location.
bool extended_slot_plays(int slot);
// extended_player_count: the set-up's extended player count when 0 or more (none is set until the rules
// choice is built: -1), else the number of playing extended slots.
int extended_player_count();
// extended_slot_race: the race of the n-th playing extended slot in slot order (above 2 reads 6), 6 when
// there are fewer.
uint8_t extended_slot_race(int n);
// extended_slot_entry: the slot's 4-byte entry (type, race, force, colour); false for a slot outside 0..64.
bool extended_slot_entry(int slot, uint8_t out[4]);
// highest_extended_slot: one more than the highest slot 64..8 whose type is not 0; 8 when none.
int highest_extended_slot();
// extended_slot_count: the slots the engine walks while the flag is on (65 after a reset).
int  extended_slot_count();
void update_slot_count();
bool start_filter_on();
bool slot_owns_start(int slot);
// slot_custom_rgb: the VQRG colour of a slot (red, green, blue); false without one.
bool slot_custom_rgb(int slot, uint8_t out[3]);

// --- colours ----------------------------------------------------------------------------------------------
// builtin_colour: the ramp (light to dark) and minimap index of the built-in colour 16..64; false otherwise.
bool builtin_colour(int colour, uint8_t ramp[8], uint8_t* minimap);
// default_extended_colour: the default colour of an extended slot's place (slots 8..10 places 0..2, slots
// 12..64 places 3..55), taken mod 56; a negative place reads as 0.
int default_extended_colour(int place);
// get_colour_ramp: the ramp and minimap index of colour 0..64 (below 16 from the pictures, loaded on first
// use); false above 64 or below 0.
bool get_colour_ramp(int colour, uint8_t ramp[8], uint8_t* minimap);
// apply_map_slot_colours: the extended slots' colours from the map (VQPL's colour byte, then VQRG); nothing
// while the flag is off.
void apply_map_slot_colours();

// apply_setup_colours: while the set-up record's colours-set flag is on (port/base/port_rules.h), each
// slot 0..64 (0..11 while the flag is off, 11 skipped) takes the colour of the record's entry for its
// set-up row (`local_slot`, the local player's, entry 0; no slot but the local one has a row in a team game):
// the custom colour when the entry has one, else its colour number, and an entry without either leaves the
// slot as it is; each is logged to the front log. The row list is emptied either way.
void apply_setup_colours(int local_slot, bool team_game);

// --- set-up rows ------------------------------------------------------------------------------------------
void add_setup_row(int key);
int  setup_row_key(int row);
void set_player_row_key(int slot, int key);
int  player_row_key(int slot);
// player_colour_row: the first row whose key is the slot's key; -1 above 64, in a team game (`team_game`),
// with no rows or without a match.
int  player_colour_row(int slot, bool team_game);
void reset_player_colour_rows();

// --- the set-up record's resets
// ----------------------------------------------------------------------------- reset_game_setup_extras: the
// set-up record (port/base/port_rules.h) back to its defaults, with the set-up's colour rows that go with it.
void reset_game_setup_extras();
// reset_setup_after_game: called after every game with the next top-level state: the same reset, unless a
// game follows directly (state 5) and keeps what was chosen for it.
void reset_setup_after_game(int next_state);

// --- unit capacity ----------------------------------------------------------------------------------------
// The inputs of one game's capacity: whether the game is extended and plays by the program's own rules,
// whether a replay plays back or a save is restored, the mutators' units and supply values (0 none), a
// benchmark's unit blocks (0 none).
struct UnitCapacityInputs {
    bool    extended_game    = false;
    bool    own_rules        = false;
    bool    playing_back     = false;
    int32_t mutator_units    = 0;
    int32_t mutator_supply   = 0;
    int32_t benchmark_blocks = 0;
};
// unit_capacity: the game's unit capacity, whose tables the engine's capacity rule derives; remembers the
// player-based capacity for recorded_unit_capacity.
int32_t unit_capacity(const UnitCapacityInputs& inputs);
// recorded_unit_capacity: the last capacity when it differs from the player-based one, else 0.
int32_t recorded_unit_capacity();
// set_saved_unit_capacity: the capacity a replay or save carries: 0 below 1,700, at most 262,144.
void    set_saved_unit_capacity(int32_t n);
int32_t saved_unit_capacity();

// reset_extended_players: flag off, slot count 65, slot entries, custom colours, start owners and the start
// filter zeroed (a map's sections are read next).
void reset_extended_players();
