#include "units/finder/finder_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<UnitEnteredFinder, UnitEnteredFinderPlace> unit_entered_finder;
constinit EventList<UnitLeftFinder, UnitLeftFinderPlace>       unit_left_finder;
