// What the present tells the folders above it: each pass of present_frame came by with the game's frame as
// it stands, whether or not the pass showed it; a pass went on to present; a frame was shown; a present was
// made, with its times; and the game window's input came or went. A stream of the seat takes its pictures
// from here, the view's frame clock and frame statistics their stamps and counts; the window never names
// who listens.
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

// A pass of present_frame goes on past the present pause, before the frame's texture and the GPU scene.
struct PresentGoingOn {};
enum class PresentGoingOnPlace {
    stats,  // the frame statistics' step: once a second, the perf line and a record
    count
};
extern EventList<PresentGoingOn, PresentGoingOnPlace> present_going_on;

// A present showed the frame in the window (through the GPU presenter, the swapchain took it).
struct FrameShown {};
enum class FrameShownPlace {
    clock,  // the frame clock's stamp of a shown frame
    count
};
extern EventList<FrameShown, FrameShownPlace> frame_shown;

// A present was made, shown or not: `present_ms` of it, and the GPU scene's run in it (-1 without one).
struct PresentMade {
    double present_ms = 0;
    double scene_ms   = -1;
};
enum class PresentMadePlace {
    stats,  // the frame statistics count the present and its times
    count
};
extern EventList<PresentMade, PresentMadePlace> present_made;

// The game window's input came with the window (`descriptor`, the one its input wakes, -1 for none) or went
// with it (-1).
struct WindowInputSet {
    int descriptor = -1;
};
enum class WindowInputSetPlace {
    clock,  // the loop's rest waits on the descriptor for input as well as for its timer
    count
};
extern EventList<WindowInputSet, WindowInputSetPlace> window_input_set;
