// What the image, sprite and script code uses of the game loop subsystem.
#pragma once

#include <cstdint>

// play_sound_at: the script's sound at a map position (built with the units' sounds, game/UnitSounds.h).
void play_sound_at(int sound, int x, int y);
// report_bad_frame: a frame at or past its picture's frame count was asked to be drawn (built with the game
// lookups, game/game_lookups.h).
void report_bad_frame(int image_id, int frame, int frame_count);

// --- the pathfinder's block --------------------------------------------------------------------------------
// The map loader's flag that an error of this load has already been reported, so it reports no second one.
extern bool map_load_error_reported;

// --- the engine's initialisation ---
// Sets up the loader of the game's data tables.
void init_game_data_loader();

// --- the window procedure and the message pump ---
void raise_pending_error();
// The player's remapping of hotkeys: whether it is in use, and its key for a base accelerator entry.
bool hotkey_settings_in_use();
void remap_accelerator_entry(uint16_t* flags, uint16_t* key, uint16_t command);

// --- the map loader's block --------------------------------------------------------------------------------
struct ScenarioSectionRef;
// The trigger tables a map fills: 64 unit-property records of 20 bytes, 255 locations of 20 bytes.
inline constexpr int kUnitPropertyRecords = 64;
inline constexpr int kLocationRecords     = 255;
uint8_t*             get_unit_properties_table();
uint8_t*             get_locations_table();
// The game template's starting-units choice: 0 when the map's units start the game.
extern uint8_t game_start_units_choice;
// True while a saved game is being restored (its own tables replace the map's); the saved games
// (game/saveload.cpp) set and clear it.
extern bool saved_game_restoring;
