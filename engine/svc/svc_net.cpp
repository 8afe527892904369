#include "svc/svc_net.h"
#include <cstdio>

#include "svc/svc_game.h"
#include "svc/svc_missing.h"

int32_t local_player_slot = 0;
bool    replay_playing    = false;

// --- the command stream's neighbours not built yet ---------------------------------------------------------
void count_player_action(int, const uint8_t*, int) {
    svc_not_built("the HUD's action counter");
}

void set_replay_game_speed(uint32_t, uint32_t, bool) {
    svc_not_built("the replay's speed control");
}

// --- the network game set-up's neighbours ----------------------------------------------------------------
bool network_error_can_show() {
    return true;
}
void show_network_error_box(const char* text, const char* detail, bool in_game) {
    // Until the boxes are built the error still reaches the player's log, never nowhere.
    std::fprintf(stderr, "%s%s%s%s\n", in_game ? "(in the game) " : "", text != nullptr ? text : "",
                 detail != nullptr && *detail != '\0' ? ": " : "", detail != nullptr ? detail : "");
    SVC_NOT_BUILT_ONCE("the network error box");
}
bool open_network_saved_game(uint32_t) {
    svc_not_built("saved network games");
    return false;
}
void close_network_saved_game() {}

bool chat_cmd_replay(const char*) {
    SVC_NOT_BUILT_ONCE("the replay's chat commands");
    return false;
}
