// What the image, sprite and script code uses of the game loop subsystem.
#pragma once

#include <cstdint>

// play_sound_at: the script's sound at a map position.
void play_sound_at(int sound, int x, int y);
// report_bad_frame: a frame at or past its picture's frame count was asked to be drawn.
void report_bad_frame(int image_id, int frame);

// --- the pathfinder's block --------------------------------------------------------------------------------
// game_frame_count: the current game frame (0, with a one-time note, until the game loop is built).
uint32_t game_frame_count();
// The map loader's flag that an error of this load has already been reported, so it reports no second one.
extern bool map_load_error_reported;

// --- the start-up's and the engine shell's block -------------------------------------------------------
// Sets one game up from the prepared settings; 1 when it is ready, 0 when the set-up failed.
int start_game();
// Runs the set-up game until its running flag drops; the next program state.
int16_t run_game();
// Ends the game and frees what the set-up made.
void end_game(int setup_result);
// Closes the open saved-game file, if any.
void close_saved_game_file();
// Gives the game settings' fields that are still 0 the running game's values (map size, template values).
void fill_game_settings_zero_fields();
