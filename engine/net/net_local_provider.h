// The single-machine provider behind the game-network API (provider code 0). Every game that runs on one
// copy of the program is a network game of exactly one player on it: each turn sent comes straight back as
// the next step, each message straight back to the sender. Being a loop-back it never waits and never
// fails once a game exists.
//
// Its queues are part of the state that rewinding and seeking save and restore, which is why their entries
// carry 16-bit sequence numbers and why the state has a byte image of its own (LocalProviderSnapshot).
#pragma once

#include <cstdint>
#include <vector>

#include "net/netapi.h"

// The provider's bodies of the API entries; the entries' argument checks come first (net/netapi.cpp).
bool        local_provider_selected();
void        local_provider_select(bool selected);
bool        local_provider_in_game();
void        local_provider_clear_game();
void        local_provider_create(const char* name, const char* password, const char* stats, uint32_t mode,
                                  const void* data, uint32_t length, uint32_t max_players, const char* player_name,
                                  const char* player_description);
void        local_provider_caps(NetCaps* caps);
bool        local_provider_is_creator();
bool        local_provider_game_info(int kind, const void** data, uint32_t* size, bool* text);
void        local_provider_set_mode(uint32_t mode, bool clear_password);
const char* local_provider_player_name();
int         local_provider_names(const char* names[kNetSlots]);
uint16_t    local_provider_turns_in_transit();
void        local_provider_send_turn(const void* bytes, uint32_t length);
bool local_provider_receive_turns(uint32_t first, uint32_t count, const uint8_t** buffers, uint32_t* lengths,
                                  uint32_t* flags);
void local_provider_send_message(const void* bytes, uint32_t length);
bool local_provider_receive_message(const uint8_t** data, uint32_t* length);

/*
==========
local_provider_save

Empties the vector and writes the provider's state into it: the four counters as 32-bit words, then the
turn queue and the message queue, each a 32-bit count and entries {u16 sequence, u16 0, u32 size, bytes}.
==========
*/
void local_provider_save(std::vector<uint8_t>& snapshot);

/*
==========
local_provider_restore

Reads a saved state back. Fewer than 24 bytes change nothing; a queue cut short keeps the entries read
before the cut. When seeking, every restored turn keeps only its sync commands (an empty one becomes 0x05).
==========
*/
void local_provider_restore(const std::vector<uint8_t>& snapshot, bool seeking);

/*
==========
keep_sync_commands

Rewrites a command buffer in place so that only its sync commands (0x05, 0x37) remain, and returns their
total length. The walk stops at the first command it cannot measure.
==========
*/
int keep_sync_commands(uint8_t* buffer, int length);
