/*
 * Defines both skirmish event lists, constant-initialized before any start-up code runs.
 */
#include "port/shell/port_nav_events.h"

constinit EventList<SkirmishScreenEntered, SkirmishScreenEnteredPlace> skirmish_screen_entered;
constinit EventList<SkirmishFrameDue, SkirmishFrameDuePlace>           skirmish_frame_due;
