#include "video/view_draw_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<GameViewDrawn, GameViewDrawnPlace>       game_view_drawn;
constinit EventList<GameViewDrawStep, GameViewDrawStepPlace> game_view_draw_step;
constinit EventList<StatusBarsDrawn, StatusBarsDrawnPlace>   status_bars_drawn;
