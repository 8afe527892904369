#include "svc/svc_net.h"
#include <cstdio>

#include "svc/svc_missing.h"

int32_t local_player_slot = 0;
bool    replay_playing    = false;

// --- the pathfinder's block --------------------------------------------------------------------------------
void raise_game_error(int code, const char* text, const char* file, int line, bool fatal) {
    std::fprintf(stderr, "game error 0x%X%s (%s:%d; stopping the game is not built yet): %s\n", code,
                 fatal ? ", fatal" : "", file, line, text);
}

const char* const* network_game_protocol_names() {
    svc_not_built("network_game_protocol_names");
    return nullptr;
}

// --- the start-up's and the engine shell's block -------------------------------------------------------
// The network game is not built yet: no provider is ever active, so there is no game to leave.
void netapi_leave_game(int reason) {
    (void)reason;
}

void netapi_reset() {}

uint32_t netapi_provider_code() {
    return 0;
}

bool log_network_game(uint32_t provider_code) {
    (void)provider_code;
    svc_not_built("the network-game log");
    return false;
}

void count_logged_games() {
    svc_not_built("count_logged_games");
}

void shutdown_network(uint8_t) {
    svc_not_built("shutdown_network");
}
