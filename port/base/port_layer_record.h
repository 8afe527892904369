// A layer's record: the modern layer's screens and tools on top of the classic engine each describe
// themselves by one constant descriptor, which the layer registry of the program's start (port/start/
// port_layers.h) takes through the start's table of calls (port/base/port_start_calls.h).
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
