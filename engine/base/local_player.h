// Who watches this copy of the game: the local player's slot, and whether a replay is playing (then every
// player counts as seen). The command stream and the replay player set them; the drawing, sounds and
// notices of every layer read them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/player_slot.h"

extern int32_t local_player_slot;
extern bool    replay_playing;
