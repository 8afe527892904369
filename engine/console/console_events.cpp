#include "console/console_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<ConsoleSetUpForGame, ConsoleSetUpForGamePlace>   console_set_up_for_game;
constinit EventList<MinimapMovedView, MinimapMovedViewPlace>         minimap_moved_view;
constinit EventList<ConsoleLoading, ConsoleLoadingPlace>             console_loading;
constinit EventList<ConsoleUnloaded, ConsoleUnloadedPlace>           console_unloaded;
constinit EventList<ConsoleButtonDrawing, ConsoleButtonDrawingPlace> console_button_drawing;
