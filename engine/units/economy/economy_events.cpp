#include "units/economy/economy_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<SwarmConstructionCancelled, SwarmConstructionCancelledPlace> swarm_construction_cancelled;
constinit EventList<CargoDeliveredAtHall, CargoDeliveredAtHallPlace>             cargo_delivered_at_hall;
constinit EventList<RallyPointShown, RallyPointShownPlace>                       rally_point_shown;
