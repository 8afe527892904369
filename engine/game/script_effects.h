// The timed reveals of the scripts: made by vq.reveal, counted down by the scripts' frame and laid onto the
// fog by the game frame's periodic vision block.
#pragma once

#include <cstdint>

#include "game/script_api.h"

// scripts_add_reveal
// Appends a reveal of `radius` tiles (at least 1) round the pixel (x, y) for `frames` frames to the players
// of the set; false, and nothing made, for 0 frames or with the 32 reveals already running.
bool scripts_add_reveal(int32_t x, int32_t y, uint16_t radius, uint16_t frames,
                        const ScriptPlayerSet& players);

// scripts_apply_reveals
// Every reveal cleared once into the fog: for each tile whose centre lies within the reveal's radius of its
// centre tile (squared distances in tiles), the not-visible and not-explored bits of each of its players of
// this game (players 8 and up in the extended grids, when they exist). Nothing while the scripts are off,
// without reveals or before the map's tile flags exist. Run after the engine's own fog work of the block.
void scripts_apply_reveals();
