// Network turns: the lock-step exchange. Every copy executes the same commands at the same turn boundary;
// a turn is one buffer of game commands per network player.
//
// At each turn boundary `network_turn` receives every player's next turn from the game-network API, tops
// up the local player's turns in flight and then executes the turns of all players, network player 7 first
// and 0 last: that order is part of the determinism contract, every copy runs the players alike. A game
// always has provider_turn_count + latency_turns turns in flight per player, so a command queued now runs
// that many turns later on every copy, and every sent turn holds exactly one sync command (0x05 or 0x37):
// a turn without one, or with two, marks its player as out of step.
#pragma once

#include <cstdint>
#include <vector>

#include "base/game_error.h"
#include "units/core/CUnitSelect.h"  // turn_counter

// Turn exchange state.
extern const uint8_t* turn_buffers[8];
extern uint32_t       turn_lengths[8];
extern uint32_t       turn_flags[8];
extern int32_t        provider_turn_count;  // 2..8 for a network provider, 1 on one machine
extern int32_t        max_message_size;     // the turn buffer's limit, 128..512
extern int32_t        provider_turn_rate;   // turns per second, 1..20
extern int32_t        game_started;         // 0 while the lobby exchanges turns, 1 once the game runs
extern bool           turns_ready;
extern uint32_t       last_turn_time;
extern int32_t        drop_flag;
extern bool           network_error_shown;
extern bool           clock_resync;

// A running game's waiting dialog opens after this long without every turn.
inline constexpr uint32_t kTurnWaitMs = 2500;
// The menus' screen that returns to the main menu after an error, and the main menu's.
inline constexpr int32_t kErrorReturnScreen = 25;
inline constexpr int32_t kMainMenuScreen    = 0;

/*
==========
network_turn

1 when a turn was completed (received, sent and executed), 0 when not every turn is here yet or the game
is being left.
==========
*/
bool network_turn();
// run_received_turns: what network_turn does once every turn is in: the own turns topped up, the turns run
// (the game's commands, or the lobby's messages before the game starts), counted and, in a game, checked.
// False when the game is being left.
bool run_received_turns();

bool receive_turns(uint32_t first, uint32_t count, const uint8_t** buffers, uint32_t* lengths,
                   uint32_t* flags);
void send_turns();
bool send_turn(const uint8_t* buffer, int length);
bool send_network_message(int player, const uint8_t* data, int length);
bool receive_network_message(uint32_t* sender, const uint8_t** data, uint32_t* length);
void poll_network_messages();
// network_messages_pass: the game loop's network step of every pass in a multiplayer game: the waiting
// non-turn messages (chat, whispers) dispatched and the queued online-service lines sent.
void network_messages_pass();
int  get_latency_turns();
void reset_turn_state();
void reset_turn_state_for_lobby();
// set_game_started: the game's run begins; turns now carry commands (and state checks).
void set_game_started();
void clear_network_error_shown();

/*
==========
save_turn_state / restore_turn_state

The turns in flight, for rewinds: the provider's four 16-bit turn counters, each as 4 bytes, then its two
queues (turns, then messages). Only the single-machine provider keeps them in this program; with another
provider the state is empty. A state shorter than 24 bytes restores nothing. With drop_commands every
restored turn keeps only its sync commands (an emptied one gets 0x05) and so does the turn buffer being
gathered: a retried stretch does not run the players' old orders again.
==========
*/
void save_turn_state(std::vector<uint8_t>& out);
void restore_turn_state(const std::vector<uint8_t>& in, bool drop_commands);

/*
==========
open_single_machine_game

The network game of a game that runs on one copy: the single-machine provider selected, a game of one
player created, the provider's values read and the first turns put in flight. False with the API's error
when a step fails.
==========
*/
bool open_single_machine_game(const char* player_name, uint32_t max_players);

// start_single_machine_turns: the turns of a game on one copy once its game exists: the provider's values
// read, one turn in flight and the first turns sent. False when the provider answers no capabilities.
bool start_single_machine_turns(uint32_t own_network_id);
