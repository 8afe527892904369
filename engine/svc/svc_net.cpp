#include "svc/svc_net.h"
#include <cstdio>

#include "svc/svc_game.h"
#include "svc/svc_missing.h"

int32_t local_player_slot = 0;
bool    replay_playing    = false;

const char* const* network_game_protocol_names() {
    svc_not_built("network_game_protocol_names");
    return nullptr;
}

// --- the start-up's and the engine shell's block -------------------------------------------------------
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

// --- the command stream's neighbours not built yet ---------------------------------------------------------
void record_command(const uint8_t*, int) {
    svc_not_built("the recorded command stream");
}
void count_player_action(int, const uint8_t*, int) {
    svc_not_built("the HUD's action counter");
}
void show_chat_message(const char*, int, bool) {
    svc_not_built("show_chat_message");
}
bool check_state_record(const uint8_t*) {
    svc_not_built("the state checks");
    return true;
}
void queue_state_check() {
    svc_not_built("the state checks");
}
void make_state_check() {
    svc_not_built("the state checks");
}
void update_net_players() {
    svc_not_built("the network players' state");
}
bool wait_for_players() {
    svc_not_built("waiting for players");
    return false;
}
void drop_unsynced_players() {
    svc_not_built("dropping unsynced players");
}
bool is_lowest_active_player() {
    if (!network_game_in_progress()) {
        return true;
    }
    svc_not_built("the network players' table");
    return false;
}
void process_lobby_turns() {
    svc_not_built("the lobby messages");
}
int receive_chat_message(int, const uint8_t*, int, bool) {
    svc_not_built("receive_chat_message");
    return 0;
}
void leave_network_game(int) {
    svc_not_built("leave_network_game");
}
void show_network_error(int text, const char* error_text, const char* file, int line) {
    std::fprintf(stderr, "game error 0x%X (%s:%d): %s\n", static_cast<unsigned>(text), file, line,
                 error_text != nullptr ? error_text : "");
    svc_not_built("show_network_error");
}
void set_lobby_state(int) {
    svc_not_built("the lobby messages");
}

int32_t lowest_active_network_id() {
    svc_not_built("the network players' table (lowest active player)");
    return -1;
}
bool network_player_active(int32_t) {
    svc_not_built("the network players' table");
    return false;
}
void set_network_player_status_bit(int32_t, int, bool) {
    svc_not_built("the network players' table");
}
void handle_player_left(int32_t, int, int) {
    svc_not_built("handle_player_left");
}
void set_replay_game_speed(uint32_t, uint32_t, bool) {
    svc_not_built("the replay's speed control");
}

bool replay_playback_paused() {
    SVC_NOT_BUILT_ONCE("the replay viewer's pause");
    return false;
}

void set_replay_paused(bool) {
    SVC_NOT_BUILT_ONCE("the replay viewer's pause");
}
