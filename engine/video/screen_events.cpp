#include "video/screen_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<ScreenLayersDrawn, ScreenLayersDrawnPlace> screen_layers_drawn;
