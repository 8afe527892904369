// The movement's side of the finder's table of calls: the overlap checks of the units a placed unit covers
// and the flyers' push cells.
#include "units/finder/finder_calls.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/repulse.h"

constinit const FinderCalls finder_calls = {
    .flag_units_under    = flag_units_under,
    .repulse_add_unit    = repulse_add_unit,
    .repulse_remove_unit = repulse_remove_unit,
};
