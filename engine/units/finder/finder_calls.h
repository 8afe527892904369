// What the finder asks the movement folder above it when a unit enters or leaves it: a unit placed over
// others has their overlap check requested, and a flyer is counted in (or out of) the air units' push
// cells. The finder never names the movement folder; it calls this constant table, which the movement
// defines (units/movement/finder_calls.cpp): a missing definition fails the link.
#pragma once

struct CUnit;

struct FinderCalls {
    // The units whose boxes meet the unit's box get their overlap check requested.
    void (*flag_units_under)(CUnit* unit);
    // The flyer is counted in the push cell it stands in.
    void (*repulse_add_unit)(CUnit* unit);
    // The flyer is taken out of the push cell its record names.
    void (*repulse_remove_unit)(CUnit* unit);
};

extern const FinderCalls finder_calls;
