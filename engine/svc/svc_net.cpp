/*
 * Defines the shared slot and replay flag, starting at slot 0 with no replay.
 */
#include "svc/svc_net.h"
#include <cstdio>

#include "svc/svc_game.h"
#include "svc/svc_missing.h"

int32_t local_player_slot = 0;
bool    replay_playing    = false;
