#include "units/mods/status_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<StatusFrameBegun, StatusFrameBegunPlace>     status_frame_begun;
constinit EventList<StatusesFirstSetUp, StatusesFirstSetUpPlace> statuses_first_set_up;
constinit EventList<StatusEnded, StatusEndedPlace>               status_ended;
