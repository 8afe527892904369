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
