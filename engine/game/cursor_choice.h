// The mouse cursor as the game's input and the dialogs over a game see it. The console draws the cursor
// (console/cur.h) and sits above both, so neither calls it: they ask for a cursor, or for it hidden or shown,
// through these events, which the console hears, and read which cursor shows from the number the console
// keeps here.
#pragma once

#include "base/event_list.h"

// The cursor that shows, in the console's numbering (0 the arrow); only the console's cursor changes it.
extern int shown_cursor;

// The game's input or a dialog asked for cursor `cursor`, or, with `for_mouse`, for the one that the mouse's
// place and the game's state call for (a drag box let go).
struct CursorAsked {
    int  cursor    = 0;
    bool for_mouse = false;
};
enum class CursorAskedPlace {
    console,  // the cursor becomes current, unless it already is or is no cursor
    count
};
extern EventList<CursorAsked, CursorAskedPlace> cursor_asked;

// The game's input or a dialog asked for the cursor hidden (a drag of the view, a cinematic, typing into an
// edit box) or shown again.
struct CursorShowingAsked {
    bool shown = false;
};
enum class CursorShowingAskedPlace {
    console,  // the cursor's layer goes off or on
    count
};
extern EventList<CursorShowingAsked, CursorShowingAskedPlace> cursor_showing_asked;
