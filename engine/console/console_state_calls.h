// What the classic console asks of the modern console above it: whether an HD console art mod's picture
// replaces a classic icon or wireframe, which the HD art loaded at that moment decides. The modern console
// defines the table with its routine of the same name; the entry is constant from the start, and every call
// does exactly what the routine called by name did. What the console's state holds is in
// console_state_record.h; what the console tells goes through its events (console_events.h), on which the
// skins hand over their picture (status.h console_use_skin).
#pragma once

struct ConsoleStateCalls {
    // --- the HD console art (port_console_hd.h)
    bool (*mod_picture_replaces_classic)(int kind, int frame);
};
extern const ConsoleStateCalls console_state_calls;
