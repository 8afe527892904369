/*
 * Defines the countdown's two event lists, constant-initialised before any dynamic initialiser
 * runs.
 */
#include "port/front/port_intro_events.h"

constinit EventList<CountdownTicked, CountdownTickedPlace> countdown_ticked;
constinit EventList<CountdownPastItsFirstSecond, CountdownPastItsFirstSecondPlace>
    countdown_past_its_first_second;
