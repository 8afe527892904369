#include "base/map_colour_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<MapColourReading, MapColourReadingPlace> map_colour_reading;
