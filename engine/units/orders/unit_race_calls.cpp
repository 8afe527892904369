// The orders' side of the races' table: the entry the routine of the same name.
#include "units/races/race_calls.h"

#include "units/orders/CUnitRightClick.h"

// Constant-initialised: the entries are in place before any unit routine runs, start-up included.
constinit const RaceCalls race_calls = {
    .right_click_order = right_click_order,
};
