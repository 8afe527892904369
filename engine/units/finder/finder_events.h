// What the finder tells the movement above it: a unit entered the finder (searches find it where it
// stands) or left it. One record per happening and one list of listeners each (base/event_list.h); the
// movement places its listeners at start, beside the routines they run, and the finder never names them.
// The places are the order in which the listeners hear, part of the game as every event's order is.
#pragma once

#include "base/event_list.h"

struct CUnit;

// A unit entered the finder, its building footprint already marked.
struct UnitEnteredFinder {
    CUnit* unit = nullptr;
};
enum class UnitEnteredFinderPlace {
    overlap_checks,  // the units whose boxes meet the unit's box get their overlap check requested
    air_push,        // a flyer is counted in the push cell it stands in
    count
};
extern EventList<UnitEnteredFinder, UnitEnteredFinderPlace> unit_entered_finder;

// A unit left the finder, its building footprint already cleared.
struct UnitLeftFinder {
    CUnit* unit = nullptr;
};
enum class UnitLeftFinderPlace {
    air_push,  // a flyer is taken out of the push cell its record names
    count
};
extern EventList<UnitLeftFinder, UnitLeftFinderPlace> unit_left_finder;
