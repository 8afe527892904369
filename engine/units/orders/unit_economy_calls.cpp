// The races' and the orders' side of the economy's table: each entry the routine of the same name.
#include "units/economy/economy_calls.h"

#include "units/orders/CUnitRightClick.h"
#include "units/races/CUnitAurelic.h"
#include "units/races/CUnitSpawnling.h"
#include "units/races/CUnitSwarmBuild.h"

// Constant-initialised: the entries are in place before any unit routine runs, start-up included.
constinit const EconomyCalls economy_calls = {
    .position_is_powered       = position_is_powered,
    .cancel_swarm_construction = cancel_swarm_construction,
    .record_worker_side        = record_worker_side,
    .show_click_feedback       = show_click_feedback,
};
