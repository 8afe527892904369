// The economy's, the races' and the orders' side of combat's table: each entry the routine of its name.
#include "units/combat/combat_calls.h"

#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitResourceSearch.h"
#include "units/orders/CUnitBasicOrders.h"
#include "units/races/CUnitBurrow.h"

// Constant-initialised: the entries are in place before any unit routine runs, start-up included.
constinit const CombatCalls combat_calls = {
    .tile_flags_at           = tile_flags_at,
    .find_heal_target        = find_heal_target,
    .retry_waiting_harvester = retry_waiting_harvester,
    .unit_finish_burrow      = unit_finish_burrow,
    .unit_finish_unburrow    = unit_finish_unburrow,
    .unit_unburrow           = unit_unburrow,
    .create_effect_unit      = create_effect_unit,
};
