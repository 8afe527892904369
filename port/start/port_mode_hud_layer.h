// The layer "mode" (order 280): the timers, banners and counters a game mode's scripts keep in the mode HUD's
// list (port/data/port_mode_hud.h), drawn each frame inside the game picture, stacked by anchor, each on a
// dark rounded panel and fading out over its last 12 frames. Sizes follow the view's height: a view 960
// pixels high draws everything at twice the size of one 480 high. Presentation only, main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_mode_hud.h"
#include "port/front/port_draw_list.h"

// One run of text of an item's layout: its font (of the UI kit's fonts), size, letter spacing and colour, and
// the width the layout measured it at, which its drawing aligns by.
struct PortModeHudRun {
    std::string text;
    int32_t     font    = 0;
    float       size    = 0;
    float       spacing = 0;
    PortColour  colour;
    float       width = 0;
};

// An item laid out: its runs from the top, whether a bar follows them, how full it is (0 to 1) and its
// colour, and the size the runs and the bar take.
struct PortModeHudLayout {
    std::vector<PortModeHudRun> runs;
    bool                        bar      = false;
    float                       progress = 1;
    PortColour                  bar_colour;
    float                       width  = 0;
    float                       height = 0;
};

// layout_hud_item: the item's runs at the scale (1 for a view 480 high) and alpha; a timer shows its time
// at the game's frame count now.
PortModeHudLayout layout_hud_item(const PortModeHudItem& item, float scale, float alpha);
// draw_hud_item: the layout's panel, texts (each over its shadow) and bar into the draw list, with x the
// left edge, the middle or the right edge by `alignment` (0, 1, 2) and y the top of the first run.
void draw_hud_item(const PortModeHudLayout& layout, float x, float y, int32_t alignment, float scale,
                   float alpha);

struct LayerDescriptor;
// The layer "mode" (order 280, flags 0), registered with the registry's own layers.
const LayerDescriptor* mode_layer_descriptor();

// layer_mode_active: the game has a mode and an item of its list shows now.
bool layer_mode_active();
// layer_mode_draw: the items over the game picture shown at (view_x, view_y), view_w by view_h, in the
// list's order; whether any was drawn.
bool layer_mode_draw(uint32_t screen_w, uint32_t screen_h, float view_x, float view_y, float view_w,
                     float view_h);
