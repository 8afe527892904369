#include "engine/svc/svc_net.h"
#include <cstdio>

#include "engine/svc/svc_missing.h"

int32_t local_player_slot = 0;
bool    replay_playing    = false;

PlayerSlot player_slots[kClassicPlayerSlots] = {};

// --- the pathfinder's block --------------------------------------------------------------------------------
void raise_game_error(int code, const char* text, const char* file, int line, bool fatal) {
    std::fprintf(stderr, "game error 0x%X%s (%s:%d; stopping the game is not built yet): %s\n", code,
                 fatal ? ", fatal" : "", file, line, text);
}

const char* const* network_game_protocol_names() {
    svc_not_built("network_game_protocol_names");
    return nullptr;
}
