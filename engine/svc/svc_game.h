// What the image, sprite and script code uses of the game loop subsystem.
#pragma once

#include <cstdint>

// play_sound_at: the script's sound at a map position (built with the units' sounds, game/UnitSounds.h).
void play_sound_at(int sound, int x, int y);
// report_bad_frame: a frame at or past its picture's frame count was asked to be drawn (built with the game
// lookups, game/game_lookups.h).
void report_bad_frame(int image_id, int frame, int frame_count);

// --- the window procedure and the message pump ---
// The player's remapping of hotkeys: whether it is in use, and its key for a base accelerator entry.
bool hotkey_settings_in_use();
void remap_accelerator_entry(uint16_t* flags, uint16_t* key, uint16_t command);
