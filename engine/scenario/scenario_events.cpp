#include "scenario/scenario_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<MapBriefingRead, MapBriefingReadPlace>       map_briefing_read;
constinit EventList<MapColoursRead, MapColoursReadPlace>         map_colours_read;
constinit EventList<MapForcesRead, MapForcesReadPlace>           map_forces_read;
constinit EventList<MapTriggersRead, MapTriggersReadPlace>       map_triggers_read;
constinit EventList<MapViewStartChosen, MapViewStartChosenPlace> map_view_start_chosen;
constinit EventList<MapExtendedTriggerMasksRead, MapExtendedTriggerMasksReadPlace>
    map_extended_trigger_masks_read;
