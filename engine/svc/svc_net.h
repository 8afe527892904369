// What the image and sprite code uses of the command stream and network subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

// The local player's slot and whether a replay is playing (then every player counts as seen).
extern int32_t local_player_slot;
extern bool    replay_playing;

#include "base/player_slot.h"

// --- the pathfinder's block --------------------------------------------------------------------------------
// raise_game_error: reports a game error once; a fatal one ends the attempt to run the game. Until the
// network turns are built it writes the error on stderr and ends nothing.
void raise_game_error(int code, const char* text, const char* file, int line, bool fatal);

// --- network games log (used by the survey product data)
// -------------------------------------------------------

// The six protocol names of the network games log in their order, the first for no protocol; null while
// the command stream is not built.
const char* const* network_game_protocol_names();

// --- the start-up's and the engine shell's block -------------------------------------------------------
// Leaves the current network game with a reason (3 at fatal errors and exit).
void netapi_leave_game(int reason);
// Leaves any local-network game and resets the provider's state.
void netapi_reset();
// The four-character code of the active network provider, 0 when none.
uint32_t netapi_provider_code();
// Appends one line for a network game to the game-creation log; false when it cannot be written.
bool log_network_game(uint32_t provider_code);
// Counts the network games per provider and period from the game-creation log, for the survey's product
// data of the current product.
void count_logged_games();

// --- the engine's initialisation ---
// Ends the network game and its provider (an exit callback).
void shutdown_network(uint8_t exit_code);

// --- the unit commands' block (selections, hotkey groups, right clicks, targeted orders) ---
// The command stream installs its turn buffer and turn counter here; until then the table is empty, every
// command built is reported as not sent and dropped, and the turn counter reads 0.
struct UnitCommandStream {
    void (*queue_command)(const uint8_t* bytes, size_t length);
    uint32_t (*turn_counter)();
};
void     set_unit_command_stream(const UnitCommandStream* stream);  // null: not built
uint32_t command_turn_counter();
