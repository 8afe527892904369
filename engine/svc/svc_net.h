// What the image and sprite code uses of the command stream and network subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

// The local player's slot and whether a replay is playing (then every player counts as seen).
extern int32_t local_player_slot;
extern bool    replay_playing;

#include "base/player_slot.h"

// --- the command stream's neighbours not built yet. Each reports that it is not built and refuses: a
// command it would carry out has no effect.
// set_replay_game_speed: a replay's speed, multiplier and pause. Not built: the frame times it would divide
// by the factor also time the triggers, which a replay must run as they ran when it was recorded.
void set_replay_game_speed(uint32_t speed, uint32_t multiplier, bool paused);
