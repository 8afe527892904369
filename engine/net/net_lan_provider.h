// The local-network provider behind the game-network API (provider code "UDPN"). No copy talks to another
// directly: every copy, the creator included, holds one framed connection to a relay, which numbers the
// players, gathers their turns into steps and forwards messages. Without a room the creating copy hosts
// that relay itself (port/lan/port_relay_host.h), listens on the LAN port, answers discovery for its game
// and connects to its own relay over 127.0.0.1 like any other player.
//
// Everything the relay sends is read inside the API calls, on the main thread, and every frame is checked
// before it changes anything: a relay or a peer is never trusted. A relay that is lost is never an error of
// the API: the copy plays on alone and the others leave with reason 0x40000006.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/netapi.h"

inline constexpr uint32_t kLanNoSlot      = 255;
inline constexpr uint32_t kLanTurnTail    = 2048;  // zero bytes after every returned turn
inline constexpr uint32_t kLanHashEvery   = 120;   // logic frames between state hashes
inline constexpr uint32_t kLanLeaveReason = 0x40000006;

// --- the provider's life and the game outside its turns ---
bool     lan_provider_active();
bool     lan_start_provider();
void     lan_stop_provider();
bool     lan_in_game();
bool     lan_is_creator();
bool     lan_playing_alone();
uint32_t lan_own_slot();
bool     lan_enum_games(NetGameCallback callback, uint32_t* count);
bool     lan_create_game(const char* name, const char* password, const char* stats, uint32_t mode,
                         const void* data, uint32_t length, uint32_t max_players, const char* player_name,
                         const char* player_description, uint32_t* own_slot);
bool     lan_join_game(uint32_t game_id, const char* password, const char* player_name,
                       const char* player_description, uint32_t* own_slot);
bool     lan_leave_game(uint32_t reason);
void     lan_forget_game();
void     lan_set_player(uint32_t slot, const char* name, const char* description);
// The room's relay for the next creation or join; a null address clears it.
void set_room_game(const char* address, uint16_t port, const char* token, uint32_t game_id, const char* name,
                   const char* stats);
// The hosted relay's work: accepting, first frames, its tick and its advertisement. Nothing without one.
void lan_pump_hosted_relay();
// The relay this copy hosts, null when it hosts none (the game's creator asks it how the copies agree).
struct PortRelayGame;
const PortRelayGame* lan_hosted_relay();
// Waits `ms` milliseconds while a hosted relay goes on serving the other copies (the waits of leaving).
void lan_wait_serving(uint32_t ms);

// --- what the API's query entries read ---
bool        lan_game_info(int kind, const void** data, uint32_t* size, bool* text);
void        lan_caps(NetCaps* caps);
bool        lan_player_caps(uint32_t slot, NetCaps* caps);
bool        lan_player_present(uint32_t slot);
const char* lan_player_name(uint32_t slot);
int         lan_player_names(const char* names[kNetSlots]);
void        lan_player_info(int32_t* lowest, int32_t* highest, uint32_t* count);

// --- turns, steps and messages (each sets the API's last error on failure) ---
bool lan_send_turn(const void* bytes, uint32_t length);
bool lan_receive_turns(uint32_t first, uint32_t count, const uint8_t** buffers, uint32_t* lengths,
                       uint32_t* flags);
bool lan_send_message(int32_t target, const void* bytes, uint32_t length);
bool lan_receive_message(uint32_t* sender, const uint8_t** data, uint32_t* length);
bool lan_set_game_mode(uint32_t mode, bool clear_password);
bool lan_remove_player(uint32_t slot, uint32_t reason);
bool lan_drop_players(uint32_t reason);
bool lan_register_event(uint32_t kind, NetEventHandler handler);
bool lan_turns_in_transit(uint32_t* count);

/*
==========
lan_read_relay_frames

Reads and handles every frame waiting on the relay connection; a connection found closed with nothing left
to read means the relay is gone, and the copy plays on alone.
==========
*/
void lan_read_relay_frames();

/*
==========
lan_read_step

A step frame's payload into the step queue: the step number, the turns (slot, length, bytes) and the leaves
(slot, reason). A step cut short, one naming a slot above 7 for a turn, or one with two turns of one slot is
refused whole (false) and changes nothing.
==========
*/
bool lan_read_step(const std::vector<uint8_t>& payload);

// One frame of the relay as the reader handles it (the fuzz target feeds them without a connection).
void lan_handle_relay_frame(uint8_t type, const std::vector<uint8_t>& payload);

void lan_dispatch_queued_events();
void lan_play_on_alone();

/*
==========
lan_frame_hook

Once per logic frame, after its logic. Every 120th frame a copy in a game with a relay sends the relay
the frame's state hash (frame 14), which the relay compares among the copies.
==========
*/
void lan_frame_hook(uint32_t frame);
// The frame's state hash as frame 14 carries it: the frame, the random generator's seed and call count, the
// six domain hashes; the record's version word is not sent.
std::vector<uint8_t> build_state_hash_payload();

// 32-bit FNV-1a over bytes, as the steps log shows turns.
uint32_t lan_turn_hash(const uint8_t* bytes, size_t length);

// A game on a relay connection whose handshake was made elsewhere (-1: none, the copy plays alone): the
// fuzz target's way into a game without sockets.
void lan_enter_game(uint32_t own_slot, int32_t relay_connection, bool creator);
