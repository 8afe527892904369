// What the classic console asks of the modern console above it: the x at which the console picture stands
// on a wide screen (the wide decoration's or the panels' shift), a console skin's picture for a race from
// the skins' files, and whether an HD console art mod's picture replaces a classic icon or wireframe. Each
// answer is the modern console's choice from its own layout, files and art at that moment; the modern
// console defines the table with its routines (each entry carries the routine's own name). The entries are
// constant from the start, and every call does exactly what the routine called by name did. What the
// console's state holds is in console_state_record.h; what the console tells goes through its events
// (console_events.h).
#pragma once

#include <cstdint>

struct ConsoleStateCalls {
    // --- the place (port_console.h)
    int (*console_picture_shift)();

    // --- the skins (port_console_skin.h)
    bool (*load_console_skin)(int slot, uint8_t** pixels, int32_t* width, int32_t* height);

    // --- the HD console art (port_console_hd.h)
    bool (*mod_picture_replaces_classic)(int kind, int frame);
};
extern const ConsoleStateCalls console_state_calls;
