/*
 * Constant-initialises the event lists, so listeners can join during start-up.
 */
#include "port/looks/port_looks_events.h"

constinit EventList<LookEffectDrawn, LookEffectDrawnPlace> look_effect_drawn;
constinit EventList<LooksChanged, LooksChangedPlace>       looks_changed;
