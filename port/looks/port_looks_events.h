// What the looks tell the scene recorder and the present above them: a look effect's area drawn into the
// frame, and a look changed by a live command. The scene and the window draw what the looks give them, so
// the looks never name them: they raise these, and the scene and the window place their listeners at start.
#pragma once

#include <cstdint>

#include "engine/base/event_list.h"

// A look effect area (kind 13) at (x, y) of the size, with its anchor point (x | y << 16), look values and
// param (variant in bits 8-15, look id in bits 0-7), drawn for this frame.
struct LookEffectDrawn {
    int      x      = 0;
    int      y      = 0;
    int      width  = 0;
    int      height = 0;
    uint32_t anchor = 0;
    uint32_t values = 0;
    uint32_t param  = 0;
};
enum class LookEffectDrawnPlace {
    scene,  // recorded into the frame's scene
    count
};
extern EventList<LookEffectDrawn, LookEffectDrawnPlace> look_effect_drawn;

// A live command made, set or cleared a look: the picture changes though the game's frame may not.
struct LooksChanged {};
enum class LooksChangedPlace {
    present,  // the next pass presents
    count
};
extern EventList<LooksChanged, LooksChangedPlace> looks_changed;
