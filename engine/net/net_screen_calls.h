// What the network layer asks of the screen above it: the pause command greys the palette and the resume
// fades it back, and a network error's box waits while the screen is faded out. The screen's folder (video/)
// sits above the network layer, so the network layer never names it: it calls this table, which the screen
// defines with its routines (each entry carries the routine's own name). The entries are constant from the
// start, and every call does exactly what the routine called by name did.
#pragma once

struct NetScreenCalls {
    // The colours kept and shown grey by their brightness; back to the kept colours over `steps` fade steps.
    void (*pause_grey_palette)();
    void (*resume_palette_from_grey)(int steps);
    // The screen is faded out (between screens).
    bool (*palette_faded_out)();
};
extern const NetScreenCalls net_screen_calls;
