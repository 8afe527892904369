#include "units/events/unit_notice_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<UnitSounded, UnitSoundedPlace>               unit_sounded;
constinit EventList<MapPointSounded, MapPointSoundedPlace>       map_point_sounded;
constinit EventList<SelectionAnnounced, SelectionAnnouncedPlace> selection_announced;
constinit EventList<UnitRescued, UnitRescuedPlace>               unit_rescued;
constinit EventList<PlayerNoticeDue, PlayerNoticeDuePlace>       player_notice_due;
constinit EventList<UnitActionRefused, UnitActionRefusedPlace>   unit_action_refused;
constinit EventList<CaptureFlagMoved, CaptureFlagMovedPlace>     capture_flag_moved;
