// The layer registry: the modern layer's screens and tools on top of the classic engine (cutscenes, debug
// tools, trainer, benchmark and lab views, the in-game menu, the cursor, ...). Each is a constant descriptor
// with a name, an order, flags and up to eight hooks, registered by a static initialiser of its own file.
// The registry is the modern layer's ground, so that any folder registers its layer and asks the layers
// without calling up into the start; the keys' walks, which need the game's state, are the start's
// (port/start/port_layers.h).
//
// Drawing goes bottom-up (lowest order first, so higher layers draw over lower ones); input goes top-down,
// and the first layer that takes an input ends the walk. Equal orders keep their registration order.
#pragma once

#include <cstdint>

// Flag bits; their effect lies with the parts that ask them.
inline constexpr uint32_t kLayerPresenter    = 0x1;
inline constexpr uint32_t kLayerConsole      = 0x2;
inline constexpr uint32_t kLayerHidesTimer   = 0x4;
inline constexpr uint32_t kLayerOverFrontEnd = 0x8;
inline constexpr uint32_t kLayerOutsideGame  = 0x10;
inline constexpr uint32_t kLayerGamePointer  = 0x20;
inline constexpr uint32_t kLayerSystemKeys   = 0x40;
inline constexpr uint32_t kLayerMenuOverGame = 0x80;
inline constexpr uint32_t kLayerPumpedKeys   = 0x100;

struct LayerDescriptor {
    const char* name;
    int32_t     order;
    uint32_t    flags;
    bool (*active)();
    void (*view)(float window_w, float window_h, float* x, float* y, float* w, float* h);
    bool (*draw)(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h);
    bool (*input)(uint32_t message, uint64_t wparam, int64_t lparam);
    bool (*message)(uint32_t message, uint64_t wparam, int64_t lparam);
    bool (*key)(uint32_t virtual_key, bool down, bool repeat);
    bool (*pointer)(float x, float y);
    bool (*wheel)(int32_t delta);
};

inline constexpr int kMaxLayers = 32;

// Takes a layer into its place by order; false for none or a full registry (told on standard error).
bool register_layer(const LayerDescriptor* layer);
bool draw_layers(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h);
// The view of the topmost active layer that has one, else the whole window.
void layer_view_rect(float window_w, float window_h, float* x, float* y, float* w, float* h);
// True when an active layer has one of the mask's flags.
bool layer_flag_active(uint32_t mask);
bool offer_input_to_layers(uint32_t message, uint64_t wparam, int64_t lparam);
bool offer_message_to_layers(uint32_t message, uint64_t wparam, int64_t lparam);
// The pointer to the layers that take the game's pointer (kLayerGamePointer), or to the others.
bool offer_game_pointer_to_layers(float x, float y);
bool offer_pointer_to_layers(float x, float y);
bool offer_wheel_to_layers(int32_t delta);

int                    layer_count();
const LayerDescriptor* layer_at(int index);
// Empties the registry (tests; the program's layers are registered once before its entry).
void clear_layers();
