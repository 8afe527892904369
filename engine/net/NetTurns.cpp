#include "net/NetTurns.h"

#include <cstring>

#include "base/game_flags.h"
#include "base/game_random.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/program_state.h"
#include "base/state_regions.h"
#include "net/CommandExec.h"
#include "net/GameCommand.h"
#include "net/StateCheck.h"
#include "net/TurnBuffer.h"
#include "net/net_chat.h"
#include "net/net_events.h"
#include "net/net_glue.h"
#include "net/net_lobby.h"
#include "net/net_local_provider.h"
#include "net/net_player.h"
#include "net/net_slots.h"
#include "net/netapi.h"
#include "platform/clock.h"
#include "port/base/port_error.h"
#include "svc/svc_missing.h"

const uint8_t* turn_buffers[8]     = {};
uint32_t       turn_lengths[8]     = {};
uint32_t       turn_flags[8]       = {};
int32_t        provider_turn_count = 1;
int32_t        max_message_size    = kTurnBufferRoom;
int32_t        provider_turn_rate  = 20;
int32_t        game_started        = 0;
bool           turns_ready         = false;
uint32_t       last_turn_time      = 0;
int32_t        drop_flag           = 0;
bool           network_error_shown = false;
bool           clock_resync        = false;

namespace {

inline constexpr int      kReceiveErrorText = 81;
inline constexpr int      kSendErrorText    = 91;
inline constexpr int      kLeaveAfterError  = 3;
inline constexpr int      kStateInGame      = 3;
inline constexpr int      kStateMenus       = 4;
inline constexpr uint32_t kMinMessageSize   = 128;
inline constexpr int      kMessageTypes     = 3;

// The system's tick count, not the game clock: the wait for turns is measured in real time, whatever the
// game clock's fast-forward.
uint32_t tick_ms() {
    return static_cast<uint32_t>(plat::tick_count_ms());
}

const char* network_text(int n) {
    const char* text = get_network_text(n);
    return text != nullptr ? text : "";
}

bool leaving_after_error() {
    return glue_screen == kErrorReturnScreen;
}

// The end of every fatal network error: the game is left, the error shown once, a running game stopped and
// the menus sent back to the main menu.
void end_after_network_error(int text_number, const char* text, const char* file, int line) {
    leave_network_game(kLeaveAfterError);
    network_error_shown = true;
    show_network_error(text_number, text, file, line);
    left_after_net_error.raise({program_state == kStateInGame, kStateMenus});
}

// The shared error rule of the turn and message calls, after a failed call: false in every case.
bool network_call_failed(bool receiving, int line) {
    if (network_error_shown) {
        return false;
    }
    const uint32_t code = kovel_get_last_error();
    if (receiving && code == KOVEL_ERROR_NO_MESSAGES_WAITING) {
        return false;
    }
    if (code == ERROR_NOT_OWNER || code == ERROR_CANCELLED || code == KOVEL_ERROR_INVALID_PLAYER) {
        return false;
    }
    char text[256] = {};
    kovel_error_text(code, text, sizeof text);
    end_after_network_error(receiving ? kReceiveErrorText : kSendErrorText, text, "net_mgr", line);
    return false;
}

int drop_message(int, const uint8_t*, int) {
    return 0;
}

int chat_message(int sender, const uint8_t* data, int length) {
    return receive_chat_message(sender, data, length, false);
}

int whisper_message(int sender, const uint8_t* data, int length) {
    return receive_chat_message(sender, data, length, true);
}

using MessageHandler                                 = int (*)(int sender, const uint8_t* data, int length);
const MessageHandler kMessageHandlers[kMessageTypes] = {&chat_message, &whisper_message, &drop_message};

void execute_turns() {
    const bool was_random = enable_game_random(true);
    executing_commands    = true;
    drop_flag             = 0;
    for (int i = 7; i >= 0; --i) {
        acting_network_id = i;
        // The sync rule belongs to this branch alone: an id without a turn this step is never marked present.
        if ((turn_flags[i] & kNetPlayerTurn) == 0) {
            continue;
        }
        set_acting_context(net_acting_slot[i], net_own_seat[i], i);
        sync_count = 0;
        execute_commands(turn_buffers[i], static_cast<int>(turn_lengths[i]), false);
        if (!replay_playing && sync_count != 1) {
            drop_flag     = 1;
            turn_flags[i] = kNetPlayerActive;
        }
    }
    acting_network_id = -1;
    if (drop_flag != 0) {
        drop_unsynced_players();
    }
    restore_local_context();
    executing_commands = false;
    enable_game_random(was_random);
    if (clock_resync) {
        clock_resync = false;
        turns_changed_pause.raise({});
    }
}

}  // namespace

bool network_turn() {
    if (leaving_after_error()) {
        return false;
    }
    const uint32_t now = tick_ms();
    if (receive_turns(0, 8, turn_buffers, turn_lengths, turn_flags)) {
        last_turn_time = now;
        turns_ready    = true;
    } else {
        turns_ready = false;
        if (now - last_turn_time < kTurnWaitMs || game_started == 0) {
            return false;
        }
        turns_ready = wait_for_players();
    }
    if (!turns_ready || leaving_after_error()) {
        return false;
    }
    return run_received_turns();
}

bool run_received_turns() {
    send_turns();
    if (leaving_after_error()) {
        return false;
    }
    if (game_started == 1) {
        execute_turns();
    } else {
        process_lobby_turns();
    }
    if (leaving_after_error()) {
        return false;
    }
    ++turn_counter;
    if (game_started == 1) {
        make_state_check();
    }
    return true;
}

bool receive_turns(uint32_t first, uint32_t count, const uint8_t** buffers, uint32_t* lengths,
                   uint32_t* flags) {
    if (!netapi_receive_turns(first, count, buffers, lengths, flags)) {
        return network_call_failed(true, 2236);
    }
    const bool was_random = enable_game_random(true);
    update_net_players();
    enable_game_random(was_random);
    return true;
}

void send_turns() {
    uint32_t in_transit = 0;
    if (!netapi_turns_in_transit(&in_transit)) {
        raise_game_error(kReceiveErrorText, network_text(kReceiveErrorText), "net_mgr", 2293, true);
        return;
    }
    const uint32_t target =
        static_cast<uint32_t>(provider_turn_count + (game_started == 1 ? latency_turns : 0));
    while (in_transit < target) {
        ++in_transit;
        flush_turn_buffer();
    }
}

bool send_turn(const uint8_t* buffer, int length) {
    if (netapi_send_turn(buffer, static_cast<uint32_t>(length))) {
        return true;
    }
    return network_call_failed(false, 2328);
}

bool send_network_message(int player, const uint8_t* data, int length) {
    if (netapi_send_message(player, data, static_cast<uint32_t>(length))) {
        return true;
    }
    return network_call_failed(false, 2350);
}

bool receive_network_message(uint32_t* sender, const uint8_t** data, uint32_t* length) {
    if (netapi_receive_message(sender, data, length)) {
        return true;
    }
    return network_call_failed(true, 2372);
}

void network_messages_pass() {
    // A game of one copy has nobody to hear from; its provider need not be asked every pass.
    if (!multiplayer_game) {
        return;
    }
    poll_network_messages();
    send_service_lines();
}

void poll_network_messages() {
    uint32_t       sender = 0;
    const uint8_t* data   = nullptr;
    uint32_t       length = 0;
    while (receive_network_message(&sender, &data, &length)) {
        int left = static_cast<int>(length);
        int at   = 0;
        // A handler takes its message from the type byte on (a chat line's text stands at its byte 2) and
        // answers how many bytes of it, the type byte included, it used.
        while (left > 0 && data[at] < kMessageTypes) {
            const int used = kMessageHandlers[data[at]](static_cast<int>(sender), data + at, left);
            if (used <= 0 || used > left) {
                break;
            }
            at += used;
            left -= used;
        }
    }
}

int get_latency_turns() {
    return latency_turns;
}

void save_turn_state(std::vector<uint8_t>& out) {
    out.clear();
    if (local_provider_selected()) {
        local_provider_save(out);
    }
}

void restore_turn_state(const std::vector<uint8_t>& in, bool drop_commands) {
    if (local_provider_selected()) {
        local_provider_restore(in, drop_commands);
    }
    if (drop_commands) {
        turn_buffer.fill = keep_sync_commands(turn_buffer.bytes, turn_buffer.fill);
    }
}

void reset_turn_state() {
    latency_turns = 0;
    game_started  = 0;
    turn_counter  = 0;
    empty_turn_buffer();
    std::memset(turn_lengths, 0, sizeof turn_lengths);
}

void reset_turn_state_for_lobby() {
    reset_turn_state();
    set_lobby_state(1);
}

void set_game_started() {
    game_started = 1;
    clear_player_actions();
    reset_state_checks();
    queue_state_check();
}

void clear_network_error_shown() {
    network_error_shown = false;
    // Whoever clears the error (the main menu, a new game) has also taken the menus' return it asked for.
    if (glue_screen == kErrorReturnScreen) {
        glue_screen = kMainMenuScreen;
    }
}

namespace {

// raise_game_error (base/game_error.h) reports through this, filled before main.
void report_game_error(int text_number, const char* text, const char* file, int line, bool fatal) {
    if (network_error_shown) {
        return;
    }
    if (!fatal) {
        show_network_error(text_number, text, file, line);
        return;
    }
    end_after_network_error(text_number, text, file, line);
}

[[maybe_unused]] const bool kGameErrorHookSet = (game_error_hook = report_game_error, true);

}  // namespace

bool open_single_machine_game(const char* player_name, uint32_t max_players) {
    // A new game is never silenced by the fatal error that ended the last one: the menus that lead to it
    // have cleared it, as the set-up does here.
    clear_network_error_shown();
    netapi_reset();
    uint32_t own = kNoNetSlot;
    if (!netapi_init_provider(kProviderSingleMachine, nullptr, nullptr, nullptr) ||
        !netapi_create_game("Vantrell", "", "", 0, nullptr, 0, max_players, player_name, "", &own)) {
        return false;
    }
    return start_single_machine_turns(own);
}

bool start_single_machine_turns(uint32_t own) {
    NetCaps caps{};
    caps.size = kNetCapsSize;
    if (!netapi_caps(&caps) || caps.max_message_size < kMinMessageSize) {
        return false;
    }
    // A rate outside 1..19 becomes 20: the frame loop's turn length follows it.
    provider_turn_rate = caps.turns_per_second >= 1 && caps.turns_per_second <= 19
                             ? static_cast<int32_t>(caps.turns_per_second)
                             : 20;
    max_message_size   = caps.max_message_size < kTurnBufferRoom ? static_cast<int32_t>(caps.max_message_size)
                                                                 : kTurnBufferRoom;
    provider_turn_count = 1;  // one machine: one turn in flight, whatever the record says
    local_network_id    = own;
    reset_turn_state();
    set_turn_buffer_limit(max_message_size);
    last_turn_time = tick_ms();
    send_turns();
    return true;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state = register_state_region(&turn_counter, sizeof turn_counter);

}  // namespace
