#include "svc/svc_net.h"
#include <cstdio>

#include "svc/svc_game.h"
#include "svc/svc_missing.h"

int32_t local_player_slot = 0;
bool    replay_playing    = false;

// --- the command stream's neighbours not built yet ---------------------------------------------------------
void set_replay_game_speed(uint32_t, uint32_t, bool) {
    svc_not_built("the replay's speed control");
}
