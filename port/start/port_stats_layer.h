// The stats layer: while a replay plays, the side view (Shift+F1, a column at the game area's right edge)
// and the popup (F1, a panel over the game) drawn over the game whenever the active HUD design does not
// show them itself, with their keys, clicks, tooltip and wheel. A short tap of F1 toggles the popup; holding
// F1 longer than 300 ms shows it only while the key is held. The views' contents and state belong to the
// HUD's stats views; this layer places them (in design units of 1080 to the game area's height) and routes
// input to them. Main thread only.
#pragma once

#include <cstdint>

struct LayerDescriptor;

// The layer "stats" (order 750, the pumped keys' flag), registered with the registry's own layers.
const LayerDescriptor* stats_layer_descriptor();

bool layer_stats_active();
bool layer_stats_draw(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h);
bool layer_stats_message(uint32_t message, uint64_t wparam, int64_t lparam);
bool layer_stats_key(uint32_t virtual_key, bool down, bool repeat);
bool layer_stats_pointer(float x, float y);
bool layer_stats_wheel(int32_t delta);

// The placement of a view (0 side, 1 popup) in design units for a game area `width` pixels wide and
// `height` high: x, y, width and height.
struct StatsLayerPlace {
    double x = 0, y = 0, width = 0, height = 0;
};
StatsLayerPlace stats_layer_place(int view, double width, double height);
// The id under the mouse (-1 none) and its tooltip text.
int32_t     stats_layer_hover();
const char* stats_layer_tooltip();
