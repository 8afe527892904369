/*
 * Defines the present's five event lists, constant-initialised, so that code running during static
 * initialisation already finds them constructed.
 */
#include "port/window/port_present_events.h"

constinit EventList<PresentPassed, PresentPassedPlace>   present_passed;
constinit EventList<PresentGoingOn, PresentGoingOnPlace> present_going_on;
constinit EventList<FrameShown, FrameShownPlace>         frame_shown;
constinit EventList<PresentMade, PresentMadePlace>       present_made;
constinit EventList<WindowInputSet, WindowInputSetPlace> window_input_set;
