// What the screen asks of the program's presenter above it: whether a presenter is there and draws on the
// GPU, the frame's pixels and its change count (whether the game window is there and minimised the screen
// reads from the platform's window itself). The presenter keeps these in its own state from moment to
// moment, so the screen never names it:
// it calls this table, which the window defines with its routines (each entry carries the routine's own
// name). What the screen tells the window is an event of its own (window_events.h). The entries are
// constant from the start, and every call does exactly what the routine called by name did.
#pragma once

#include <cstdint>

#include "video/window_events.h"

struct VideoWindowCalls {
    // --- the present (port_present.h)
    bool (*presenter_exists)();
    bool (*gpu_presenter_active)();
    // The frame's pixels and pitch; its change marks.
    int (*frame_pixels)(uint8_t** pixels, int* pitch);
    int32_t (*frame_change_count)();
};
extern const VideoWindowCalls video_window_calls;
