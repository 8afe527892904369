// The way from the lobby into the game: the lobby's turn pumps, which the set-up screens run while the
// players choose their seats, the start handshake the briefings' ready rooms use and the visible five-second
// start countdown.
//
// The lobby exchanges turns as the game does, only more slowly (at most every 250 ms) and without the
// waiting dialog: a lobby whose turns stop for 20 s drops the players that hold it up. All of it runs on
// the main thread inside the menu loop.
#pragma once

#include <cstdint>

// A pump's answer once the game starts.
inline constexpr int kLobbyGameStarts = 83;
// The lobby's turns are taken at most this often.
inline constexpr uint32_t kLobbyPollMs = 250;
// A lobby without turns for longer than this drops the players that hold it up.
inline constexpr uint32_t kLobbySilenceMs = 19999;

/*
==========
receive_lobby_turns

Whether every player's turn arrived now (then the turns are ready and the time is stamped); otherwise the
turns are not ready, and the answer is whether less than 2,500 ms passed since the last arrival.
==========
*/
bool receive_lobby_turns();

/*
==========
poll_lobby_turns

At most every 250 ms: one lobby turn (received, sent and run). On a turn the map transfer's progress is
queued (or the screens are told status 6 when it failed), the pending lobby messages are flushed, the turns
topped up, the screen refreshed and the countdown stepped. Whether the game starts (lobby state 9).
==========
*/
bool poll_lobby_turns();

/*
==========
poll_game_start

The set-up screens' pump: the queued service lines, then the lobby's turns. Until the game starts, the
answer of the lobby's non-turn messages (receive_lobby_message); once it starts, 83, the menus leave for
the game (or a map-settings game's ready room of the local race) and the lobby's queues are freed.
==========
*/
int poll_game_start();

// reset_lobby_start: the pumps' time stamps and the handshake as a new lobby opens them.
void reset_lobby_start();

// --- the start handshake ---
// 0 idle, 1 begun, 2 the ready command is out and the answers are awaited.
int  start_handshake_state();
void begin_start_handshake();
// confirm_start: cancelled, the game is left (and a begun handshake is idle again); otherwise, once begun,
// the ready command 0x54 is queued and the answers are awaited.
void confirm_start(bool cancel);

/*
==========
pump_start_handshake

One pass of the handshake's wait, at most every 250 ms of receipts: the turns are received and run as the
game or the lobby runs them (the waiting dialog when a started game's turns stop for 2,500 ms); once
every present player answered the ready command, the handshake is idle again and done is set. Whether the
menus are not leaving.
==========
*/
bool pump_start_handshake(bool* done);

// --- the visible start countdown ---
// start_game_countdown: 5 shown, one less each second while the lobby screen is up; the done flag one second
// after the 0. Elsewhere the number is hidden and the countdown ends without being done.
void start_game_countdown();
// stop_game_countdown: whether a countdown was running (then it is hidden and ended).
bool stop_game_countdown();
void clear_countdown_flags();
// One second of the countdown, as its window timer calls it.
void game_countdown_tick();
struct GameCountdownView {
    bool active  = false;
    bool done    = false;
    int  seconds = 0;
    bool running = false;  // its timer is set
};
const GameCountdownView& game_countdown();
