// What the present tells the folders above it: each pass of present_frame came by with the game's frame as
// it stands, whether or not the pass showed it. A stream of the seat takes its pictures from here; the window
// never names who listens.
#pragma once

#include <cstdint>

#include "engine/base/event_list.h"

// The frame's 8-bit palette indexes (pitch bytes from one row to the next), its size and its palette of 256
// red, green, blue and unused bytes; valid only during the raise.
struct PresentPassed {
    const uint8_t* pixels  = nullptr;
    int32_t        width   = 0;
    int32_t        height  = 0;
    int32_t        pitch   = 0;
    const uint8_t* palette = nullptr;
};
enum class PresentPassedPlace {
    stream,  // the seat's stream hands the frame to its encoder
    count
};
extern EventList<PresentPassed, PresentPassedPlace> present_passed;
