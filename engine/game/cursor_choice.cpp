#include "game/cursor_choice.h"

int shown_cursor = 0;

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<CursorAsked, CursorAskedPlace>               cursor_asked;
constinit EventList<CursorShowingAsked, CursorShowingAskedPlace> cursor_showing_asked;
