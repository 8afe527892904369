// Lobby messages: before a network game starts, the turns carry lobby messages instead of game commands,
// and a second family travels beside them as direct network messages.
//
// The creator's copy is the authority: it alone changes the slot table and republishes every changed slot;
// joiners ask for a seat and for changes of race, team, force or slot state, and the creator finally sends
// the start message with the game seed. Each kind of outgoing message has one pending buffer, so only the
// latest of a kind is sent, and the flush puts them into the turn in a fixed order. Everything a peer sends
// is checked whole (its length, its sender, its fields) before it changes anything; what does not fit is
// dropped and ends the walk of that turn.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlayerSlot;

// Turn-carried lobby messages.
enum : uint8_t {
    kLobbyKeepAlive    = 0x05,
    kLobbyNoEffectA    = 0x3A,
    kLobbyNoEffectB    = 0x3B,
    kLobbyStart        = 0x3C,
    kLobbyProgress     = 0x3D,
    kLobbySlot         = 0x3E,
    kLobbyNetPlayer    = 0x3F,
    kLobbyJoinRequest  = 0x40,
    kLobbyRace         = 0x41,
    kLobbyTeam         = 0x42,
    kLobbyForce        = 0x43,
    kLobbySlotState    = 0x44,
    kLobbySwap         = 0x45,
    kLobbyStartMessage = 0x48,
    kLobbyReady        = 0x54,
    kLobbyDropPassword = 0x5B,
};
// Non-turn lobby messages.
enum : uint8_t {
    kLobbyJoinedNotice = 0x49,
    kLobbyGameInfo     = 0x4A,
    kLobbyForceNames   = 0x4B,
    kLobbyRefusal      = 0x4E,
    kLobbyMapPiece     = 0x4F,
    kLobbyInfoEnd      = 0x50,
};
// receive_lobby_message's answers past the kinds handled (73..80).
inline constexpr int kLobbyNothingWaiting = 81;
inline constexpr int kLobbyOtherMessage   = 82;
// Refusal reasons.
enum : uint8_t {
    kRefuseRemoved      = 1,
    kRefuseNoSlot       = 2,
    kRefuseNotAccepting = 4,
    kRefuseSavedSeats   = 5,
    kRefuseVersion      = 7,
};
inline constexpr uint16_t kLobbyVersion = 5;

// --- the lobby's state ---
// 0 none, 1 turns reset for a lobby, 2 open, 3 game information received, 4 slot table received, 5 start
// requested, 6 countdown past its first mark, 7 the creator prepares the start message, 8 start message sent
// or awaited, 9 the game starts. Setting 2 zeroes the countdown.
int  get_lobby_state();
void set_lobby_state(int state);
int  lobby_countdown();
// The lobby's slot map: the saved game's slot each lobby slot holds when a saved game is restored (8 none).
uint8_t lobby_slot_map_entry(int slot);
void    reset_lobby_slot_map();
bool    lobby_player_ready(int network_id);
// The force names of a map with fixed slots (30 bytes each, from the creator).
const char* lobby_force_name(int force);
// race_change_allowed: whether `requester` may set the race of `slot` (the creator's copy heeds a request
// only then): never while a saved game is restored, and on a map of its own settings only for a slot whose
// units were removed; in a team game within the requester's force, else only the requester's own slot (a
// computer's too when the request comes from no network player).
bool race_change_allowed(int slot, int race, int requester);

// --- what the set-up screens hear (net_events.h's lobby events) ---
// lobby_refused_status: a refusal or status code handed to the set-up screens.
void lobby_refused_status(int code);
// What the lobby's pumps tell the screens, each raised as its event.
void refresh_lobby_screen();
void show_lobby_countdown(int seconds);
void hide_lobby_countdown();
// lobby_transfer_progress: the percent of the map received (0 with no transfer running), as the map
// transfer reports it; false when a transfer failed.
bool lobby_transfer_progress(int* percent);
// clear_lobby_ready: every network id's ready byte (command 0x54) cleared, as a start handshake begins.
void clear_lobby_ready();
// start_lobby_turns: the time stamped and the first turns sent.
void start_lobby_turns();

// --- queuing ---
void queue_lobby_start();
void queue_lobby_progress(int percent);
void queue_lobby_slot(const PlayerSlot& slot);
void queue_join_request(uint16_t status, uint16_t value, uint16_t version, uint8_t saved_slot,
                        uint8_t saved_seat, uint32_t saved_game_id, bool handle_now);
void queue_lobby_race(int slot, int race);
void queue_lobby_team(int team);
void queue_lobby_force(int force);
void queue_lobby_slot_state(int slot, int state);
void queue_lobby_swap(int a, int b);
void queue_password_drop();
void free_lobby_queues();
// What is pending: the number of queued buffers (for the screens and tests).
int pending_lobby_messages();

// --- removed names ---
void add_removed_name(const char* name);
bool is_removed_name(const char* name);
void free_lobby_removed_names();

/*
==========
send_lobby_messages

Moves the pending messages into the turn buffer: 0x3C, 0x3D, 0x3E of slots 7 down to 0, 0x3F of network
ids 7 down to 0, 0x41, 0x42, 0x43, 0x44, 0x45, 0x48, 0x5B, and the join request last. In state 7 the state
becomes 8 first; in states 8 and 9 nothing is sent.
==========
*/
void send_lobby_messages();

// process_lobby_turns: the lobby's messages of every present turn, network ids 7 down to 0.
void process_lobby_turns();
// handle_lobby_turn: one turn's messages from a network id; the walk ends at an unknown or cut message.
void handle_lobby_turn(int sender, const uint8_t* bytes, int length);

// lobby_countdown_step: once per lobby turn while the countdown runs.
void lobby_countdown_step();

/*
==========
receive_lobby_message

Takes one non-turn message: 73..80 for the kinds 0x49..0x50 handled, 81 when none was waiting, 82 for a
message of another kind or a malformed one.
==========
*/
int receive_lobby_message();
int handle_lobby_message(int sender, const uint8_t* bytes, int length);

// --- the creator's non-turn messages ---
void send_joined_notice(int network_id);
void send_game_info(int network_id);
void send_force_names(int network_id);
void refuse_join(int network_id, int reason);
void send_map_piece(const uint8_t* data, int n, int network_id);

// update_game_mode_full: the creator's game is marked full, or open again, by its open seats.
void update_game_mode_full();

// reset_lobby: the queues and the removed names freed, state 0, the countdown and the ready bytes cleared.
void reset_lobby();
// open_lobby: the lobby's first steps once a game is created or joined; the creator seats itself.
bool open_lobby(bool creator, uint16_t statistics_word);
