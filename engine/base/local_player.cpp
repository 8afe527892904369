/*
 * Slot 0 is local and no replay plays until something sets otherwise.
 */
#include "base/local_player.h"

int32_t local_player_slot = 0;
bool    replay_playing    = false;
