// What the pathfinder tells the movement above it. One record per happening and one list of listeners each
// (base/event_list.h); the movement places its listener at start and the pathfinder never names it. The
// places are the order in which the listeners hear, part of the game as every event's order is.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct CUnit;

// A unit's new path ends short of the point it was asked for (the target lies out of reach, or a unit stands
// on it): the path's end at (x, y) is where the unit now goes. Raised before the unit's gave-up bit is set.
struct PathEndedShort {
    CUnit*  unit = nullptr;
    int32_t x    = 0;
    int32_t y    = 0;
};
enum class PathEndedShortPlace {
    move_target,  // the movement takes the path's end as the unit's move target
    count
};
extern EventList<PathEndedShort, PathEndedShortPlace> path_ended_short;
