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

// --- the command stream's neighbours not built yet ---------------------------------------------------------
void count_player_action(int, const uint8_t*, int) {
    svc_not_built("the HUD's action counter");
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
// The set-up's answer (net/net_glue.h), declared here because this folder does not include the net folder.
bool network_game_in_progress();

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
// --- the network game set-up's neighbours ----------------------------------------------------------------
int parse_game_statistics(const char*, uint8_t*) {
    svc_not_built("the statistics text of advertised games");
    return 0;
}
void clear_player_outcomes() {
    SVC_NOT_BUILT_ONCE("the players' outcome bytes");
}
void clear_results_reported() {
    SVC_NOT_BUILT_ONCE("the players' results");
}
void clear_pending_leaves() {
    SVC_NOT_BUILT_ONCE("the network players' departures");
}
void clear_network_player_table() {
    SVC_NOT_BUILT_ONCE("the network players' table");
}
void stop_start_countdown() {
    SVC_NOT_BUILT_ONCE("the lobby's start countdown");
}
void set_heard_chat_mask(uint16_t) {
    SVC_NOT_BUILT_ONCE("the chat recipients");
}
void on_player_joined(const NetEvent*) {
    svc_not_built("the network players' arrivals");
}
void on_player_left(const NetEvent*) {
    svc_not_built("the network players' departures");
}
void show_service_text(const NetEvent*) {
    svc_not_built("the service texts of the chat");
}
void reset_lobby() {
    SVC_NOT_BUILT_ONCE("the lobby messages");
}
void free_lobby_removed_names() {
    SVC_NOT_BUILT_ONCE("the lobby messages");
}
bool open_lobby(bool, uint16_t) {
    svc_not_built("the lobby messages (opening a lobby)");
    return false;
}
bool choose_network_device(uint32_t provider) {
    // Neither the single machine nor the local network has devices to choose among ("UDPN").
    if (provider == 0 || provider == 0x5544504E) {
        return true;
    }
    svc_not_built("the menus' choice of a network device");
    return false;
}
bool start_lobby_map_transfer(bool, uint32_t) {
    svc_not_built("the lobby's map transfer");
    return false;
}
void free_lobby_map_transfer() {}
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

void send_chat_to_recipients(const char*) {
    svc_not_built("sending chat to the recipients");
}

void set_recipients_allies() {
    SVC_NOT_BUILT_ONCE("the chat recipients");
}

uint32_t chat_recipient_mask() {
    SVC_NOT_BUILT_ONCE("the chat recipients");
    return 0;
}

void set_chat_recipient_mask(uint32_t) {
    SVC_NOT_BUILT_ONCE("the chat recipients");
}

bool chat_cmd_replay(const char*) {
    SVC_NOT_BUILT_ONCE("the replay's chat commands");
    return false;
}
