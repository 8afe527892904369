// The layer registry: the modern layer's screens and tools on top of the classic engine (cutscenes, debug
// tools, trainer, benchmark and lab views, the in-game menu, the cursor, ...). Each is a constant descriptor
// with a name, an order, flags and up to eight hooks, registered by a static initialiser of its own file.
//
// Drawing goes bottom-up (lowest order first, so higher layers draw over lower ones); input goes top-down,
// and the first layer that takes an input ends the walk. Equal orders keep their registration order.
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

inline constexpr int kMaxLayers = 32;

bool register_layer(const LayerDescriptor* layer);
bool draw_layers(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h);
void layer_view_rect(float window_w, float window_h, float* x, float* y, float* w, float* h);
bool layer_flag_active(uint32_t mask);
bool offer_input_to_layers(uint32_t message, uint64_t wparam, int64_t lparam);
bool offer_message_to_layers(uint32_t message, uint64_t wparam, int64_t lparam);
bool offer_key_to_layers(uint32_t message, uint32_t virtual_key, int64_t lparam);
bool offer_pumped_key_to_layers(uint32_t message, uint32_t virtual_key, int64_t lparam);
bool offer_game_pointer_to_layers(float x, float y);
bool offer_pointer_to_layers(float x, float y);
bool offer_wheel_to_layers(int32_t delta);

int                    layer_count();
const LayerDescriptor* layer_at(int index);
// Empties the registry (tests; the program's layers are registered once before its entry).
void clear_layers();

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
