// What the window's set-up asks of the modern view above it: the run's view width for the default window.
// The view fixes the width at the first call, from the launch option, the settings and the display the
// window shows (port/README.md lists why it stays a question). What the presents show of the view waits in
// the window's record (port_view_record.h); the frame clock's stamps, the frame statistics' counts and step
// and the loop's input descriptor come as the view hears the present's events (port_present_events.h).
#pragma once

struct PresentViewCalls {
    // The run's view width, fixed at the first call (port_game_view.h).
    int (*current_view_width)();
};

// Defined by the view (port/view/port_game_view_calls.cpp).
extern const PresentViewCalls present_view_calls;
