/*
 * Drives the lobby from its slow turn exchange to the moment the game starts. The set-up screens
 * call poll_game_start repeatedly; it runs poll_lobby_turns and, once that reports the start,
 * picks the next screen or program state. The ready rooms use the handshake instead:
 * begin_start_handshake, then confirm_start, then pump_start_handshake until it reports done. The
 * visible countdown runs on a window timer of its own, and the timings and states of all three sit
 * in one shared record.
 */
#include "net/net_start.h"

#include "base/local_player.h"
#include "base/program_state.h"
#include "net/NetTurns.h"
#include "net/TurnBuffer.h"
#include "net/game_settings.h"
#include "net/net_chat.h"
#include "net/net_glue.h"
#include "net/net_lobby.h"
#include "net/net_player.h"
#include "net/seating.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

constexpr int      kMenusState       = 4;
constexpr int      kGameState        = 1;
constexpr int      kLobbyScreen      = 3;
constexpr int      kCountdownSeconds = 5;
constexpr uint32_t kCountdownTickMs  = 1000;
constexpr uint32_t kPresentFlag      = 0x10000;
// The ready rooms of the races, as the menus number their screens.
constexpr int kReadyRoomRace0 = 8;
constexpr int kReadyRoomRace2 = 9;
constexpr int kReadyRoomOther = 7;

uint32_t now_ms() {
    // The tick count is cut to 32 bits. Unsigned differences stay right across the wrap: from
    // 0xFFFFFF9C to 100 is 200 ms.
    return static_cast<uint32_t>(plat::tick_count_ms());
}

struct StartState {
    uint32_t          last_poll       = 0;
    bool              polled_once     = false;
    uint32_t          last_receipt    = 0;
    bool              received_once   = false;
    int               handshake       = 0;
    uint64_t          countdown_timer = 0;
    GameCountdownView countdown;
};
StartState start;

void countdown_timer_routine(void*, uint32_t, uint64_t, uint32_t) {
    game_countdown_tick();
}

void end_countdown_timer() {
    // The running flag tells whether the timer id is valid, so ending a countdown twice removes
    // the timer only once.
    if (start.countdown.running) {
        plat::remove_window_timer(nullptr, start.countdown_timer);
    }
    start.countdown.running = false;
    start.countdown_timer   = 0;
}

}  // namespace

void reset_lobby_start() {
    // Clearing the two flags is enough to make the next pass run at once, since the old time
    // stamps are not looked at while they are false.
    start.polled_once   = false;
    start.received_once = false;
    start.handshake     = 0;
}

bool receive_lobby_turns() {
    const uint32_t now = now_ms();
    if (receive_turns(0, 8, turn_buffers, turn_lengths, turn_flags)) {
        turns_ready    = true;
        last_turn_time = now;
        return true;
    }
    turns_ready = false;
    return now - last_turn_time < kTurnWaitMs;
}

bool poll_lobby_turns() {
    const uint32_t now = now_ms();
    if (start.polled_once && now - start.last_poll < kLobbyPollMs) {
        return false;
    }
    start.polled_once = true;
    // Stamped before the turn is tried, so a pass that gets no turn also waits the full 250 ms
    // before the next.
    start.last_poll   = now;
    if (!network_turn()) {
        if (now - last_turn_time > kLobbySilenceMs) {
            drop_unsynced_players();
        }
        return false;
    }
    if (get_lobby_state() == 4) {
        int percent = 0;
        if (lobby_transfer_progress(&percent)) {
            queue_lobby_progress(percent);
        } else {
            lobby_refused_status(6);
        }
    }
    send_lobby_messages();
    // The clock is read again because the work above took time; the silence is measured from here.
    last_turn_time = now_ms();
    send_turns();
    refresh_lobby_screen();
    lobby_countdown_step();
    // Read last, so a change of state made during this pass is answered in the same pass.
    return get_lobby_state() == 9;
}

int poll_game_start() {
    send_service_lines();
    if (!poll_lobby_turns()) {
        return receive_lobby_message();
    }
    // The creating copy prepared the map's records as it opened the lobby; a joiner has only the file.
    if (!is_game_creator() && game_settings.save_request == 0 && !replay_playing) {
        read_joined_map_records();
    }
    // A map-settings game goes through the briefing's ready room of the local race first; a restored game
    // and a replay go straight into the game.
    if (uses_map_settings() && game_settings.save_request == 0 && !replay_playing) {
        // Race 0 leads to screen 8, race 2 to screen 9 and any other to screen 7. The program
        // state is left alone here, since the ready room is still a menu screen.
        glue_screen = local_race == 0 ? kReadyRoomRace0 : local_race == 2 ? kReadyRoomRace2 : kReadyRoomOther;
    } else {
        program_state = kGameState;
    }
    free_lobby_queues();
    return kLobbyGameStarts;
}

// --- the start handshake
// -------------------------------------------------------------------------------------

int start_handshake_state() {
    return start.handshake;
}

void begin_start_handshake() {
    start.handshake = 1;
    clear_lobby_ready();
    send_turns();
}

void confirm_start(bool cancel) {
    if (cancel) {
        leave_network_game(3);
        if (start.handshake == 1) {
            start.handshake = 0;
        }
        return;
    }
    // Only a begun handshake takes the confirmation, so confirming twice queues the ready command
    // once.
    if (start.handshake == 1) {
        const uint8_t ready = kLobbyReady;
        queue_command(&ready, 1);
        start.handshake = 2;
    }
}

bool pump_start_handshake(bool* done) {
    *done                  = false;
    const bool     leaving = glue_screen == kErrorReturnScreen;
    const uint32_t now     = now_ms();
    // The pace counts from the last receipt, not the last attempt: after a pass without turns the
    // next call tries again immediately.
    if (start.received_once && now - start.last_receipt < kLobbyPollMs) {
        return !leaving;
    }
    if (leaving) {
        return false;
    }
    if (receive_turns(0, 8, turn_buffers, turn_lengths, turn_flags)) {
        turns_ready    = true;
        last_turn_time = now;
    } else {
        turns_ready = false;
        // The waiting dialog is for a started game only; its answer then stands in for the missing
        // receipt.
        if (now - last_turn_time >= kTurnWaitMs && game_started == 1) {
            turns_ready = wait_for_players();
        }
    }
    if (turns_ready) {
        start.received_once = true;
        start.last_receipt  = now;
        run_received_turns();
    }
    if (start.handshake == 2) {
        bool all = true;
        for (int id = 0; id < kNetPlayers; ++id) {
            // Ids without the present flag are passed over, so an empty seat cannot hold up the
            // start.
            if ((turn_flags[id] & kPresentFlag) != 0 && !lobby_player_ready(id)) {
                all = false;
            }
        }
        if (all) {
            start.handshake = 0;
            *done           = true;
        }
    }
    // Read again rather than taken from the value at the top, because running the turns may have
    // changed the screen.
    return glue_screen != kErrorReturnScreen;
}

// --- the visible start countdown
// -----------------------------------------------------------------------------

void start_game_countdown() {
    // A timer still running from an earlier countdown is removed first; otherwise two timers would
    // count the same number down.
    end_countdown_timer();
    start.countdown.active  = true;
    start.countdown.seconds = kCountdownSeconds;
    start.countdown_timer   = plat::set_window_timer(nullptr, 0, kCountdownTickMs, &countdown_timer_routine);
    start.countdown.running = true;
    show_lobby_countdown(kCountdownSeconds);
}

void game_countdown_tick() {
    if (!start.countdown.running) {
        return;
    }
    if (program_state != kMenusState || glue_screen != kLobbyScreen) {
        hide_lobby_countdown();
        end_countdown_timer();
        start.countdown.seconds = 0;
        return;
    }
    // The ticks after 1 to 5 seconds show 4, 3, 2, 1 and 0. The sixth finds 0 and sets done, so
    // the 0 stays up for a full second.
    if (start.countdown.seconds > 0) {
        --start.countdown.seconds;
        show_lobby_countdown(start.countdown.seconds);
        return;
    }
    end_countdown_timer();
    start.countdown.done = true;
}

bool stop_game_countdown() {
    if (!start.countdown.running) {
        return false;
    }
    hide_lobby_countdown();
    end_countdown_timer();
    start.countdown.seconds = 0;
    return true;
}

void clear_countdown_flags() {
    // Ending or stopping the countdown leaves these two flags as they are; they are cleared only
    // here.
    start.countdown.active = false;
    start.countdown.done   = false;
}

const GameCountdownView& game_countdown() {
    return start.countdown;
}
