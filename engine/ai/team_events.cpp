#include "ai/team_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<TeamSeatsPlaced, TeamSeatsPlacedPlace>             team_seats_placed;
constinit EventList<TeamActingSlotsChosen, TeamActingSlotsChosenPlace> team_acting_slots_chosen;
