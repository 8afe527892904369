// The units' side of the map's table of unit calls: the repulsion grid made and freed with the tileset,
// the unit step's countdown of creep checks, which the creep's recession clears, and the mod races' creep
// and gas buildings.
#include "map/map_unit_calls.h"
#include "units/mods/RaceRules.h"
#include "units/movement/repulse.h"
#include "units/orders/CUnitStep.h"

namespace {

void clear_creep_retry() {
    unit_step_state.creep_retry = 0;
}

}  // namespace

constinit const MapUnitCalls map_unit_calls = {
    .alloc_repulse_grid    = repulse_alloc,
    .free_repulse_grid     = repulse_free,
    .clear_creep_retry     = clear_creep_retry,
    .mod_creep_building    = mod_creep_building,
    .mod_gas_building_type = mod_gas_building_type,
};
