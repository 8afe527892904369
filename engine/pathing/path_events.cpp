#include "pathing/path_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<PathEndedShort, PathEndedShortPlace> path_ended_short;
