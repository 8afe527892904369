#include "base/engine_capacities.h"

EngineCapacities engine_capacities = kClassicCapacities;

void reset_engine_capacities() {
    engine_capacities = kClassicCapacities;
}
