// The start's layers (the trainer's, the replays' stats views, the readout, a game mode's) and the keys'
// walks over the layer registry (port/base/port_layer_record.h), which go to the layers only in a game.
//
// Beside the registry lives the action ring: the frame of each counted action of the local player, from
// which the HUD computes actions per minute.
#pragma once

#include "platform/window.h"
#include "port/base/port_layer_record.h"

#include <cstddef>
#include <cstdint>

// The window messages the walks tell apart (the platform layer's numbers).
using plat::kMsgChar;
using plat::kMsgKeyDown;
using plat::kMsgSysChar;
using plat::kMsgSysKeyDown;

// The registry itself and its walks are port/base/port_layer_record.h's; the keys' walks, which go to the
// layers only in a game, are the start's.
bool offer_key_to_layers(uint32_t message, uint32_t virtual_key, int64_t lparam);
bool offer_pumped_key_to_layers(uint32_t message, uint32_t virtual_key, int64_t lparam);

// --- the action ring ---------------------------------------------------------------------------------------
inline constexpr int kActionRingSize = 4096;

struct ActionRing {
    uint32_t frames[kActionRingSize];
    int      head;
    int      count;
    uint32_t first_frame;  // all ones: none yet
};
extern ActionRing action_ring;

// Counts a command the local player queues, by its bytes (opcode first), at the game's current frame.
void record_apm_action(const uint8_t* command, size_t size);
// The same with the facts the walk needs given (tests and callers that know them).
void record_apm_action_at(const uint8_t* command, size_t size, bool in_game, bool replaying, uint32_t frame);
