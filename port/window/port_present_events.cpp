#include "port/window/port_present_events.h"

constinit EventList<PresentPassed, PresentPassedPlace> present_passed;
