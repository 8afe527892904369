// What the screen's compositor tells the folders above it: one record per happening and one list of
// listeners each (base/event_list.h). The compositor raises them and never names who hears; the modern
// layer's scene recorder places its listener at start. Nothing that hears these changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"

// Every layer of the screen is drawn in this pass, before the screen is copied into the window's frame:
// `mask` (none when the pass keeps no mask) is the frame mask's byte per pixel, `width` x `height`, non-zero
// where the game view was drawn again in this pass; valid only during the raise.
struct ScreenLayersDrawn {
    const uint8_t* mask   = nullptr;
    int            width  = 0;
    int            height = 0;
};
enum class ScreenLayersDrawnPlace {
    scene,  // the scene recorder publishes its list under the mask, and the frame's cover follows it
    count
};
extern EventList<ScreenLayersDrawn, ScreenLayersDrawnPlace> screen_layers_drawn;
