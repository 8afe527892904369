// What the image and sprite code uses of the command stream and network subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

// The local player's slot and whether a replay is playing (then every player counts as seen).
extern int32_t local_player_slot;
extern bool    replay_playing;

#include "base/player_slot.h"
