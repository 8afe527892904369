// The cursor's side of the colour cursor's table of calls: each entry the routine of the same name.
#include "port/window/port_cursor_calls.h"

#include "console/cur.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const WindowCursorCalls window_cursor_calls = {
    .cursor_picture = cursor_picture,
};
