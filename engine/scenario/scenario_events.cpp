#include "scenario/scenario_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<MapBriefingRead, MapBriefingReadPlace> map_briefing_read;
constinit EventList<MapColoursRead, MapColoursReadPlace>   map_colours_read;
