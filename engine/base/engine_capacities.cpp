#include "base/engine_capacities.h"

EngineCapacities engine_capacities = kClassicCapacities;

void reset_engine_capacities() {
    engine_capacities = kClassicCapacities;
}

namespace {

// A classic pool scaled by units / 1,700, never below its classic size. 64-bit, because 262,144 units
// times the classic 5,000 images would overflow 32 bits before the division.
int32_t scaled(int32_t classic, int32_t units) {
    const int64_t value = static_cast<int64_t>(classic) * units / kClassicCapacities.units;
    return value < classic ? classic : static_cast<int32_t>(value);
}

}  // namespace

EngineCapacities extended_capacities(int32_t units) {
    if (units < 1) {
        units = 1;
    }
    if (units > kMaxUnitCapacity) {
        units = kMaxUnitCapacity;
    }
    EngineCapacities c = kClassicCapacities;
    c.units            = units;
    // Every index 1..capacity must fit the id's index bits.
    int32_t shift = 0;
    while ((static_cast<int64_t>(1) << shift) <= units) {
        ++shift;
    }
    c.unit_id_shift       = shift < 11 ? 11 : shift;
    c.unit_finder_entries = 2 * units;
    c.sprites             = scaled(kClassicCapacities.sprites, units);
    c.images              = scaled(kClassicCapacities.images, units);
    c.bullets             = scaled(kClassicCapacities.bullets, units);
    c.thingies            = scaled(kClassicCapacities.thingies, units);
    c.order_nodes         = scaled(kClassicCapacities.order_nodes, units);
    c.path_records        = scaled(kClassicCapacities.path_records, units);
    c.ai_unit_pool        = scaled(kClassicCapacities.ai_unit_pool, units);
    c.ai_town_pool        = scaled(kClassicCapacities.ai_town_pool, units);
    c.position_shift      = 1;
    c.position_mask       = 0x7FFFFFFF;
    return c;
}

void set_extended_capacities(int32_t units) {
    engine_capacities = extended_capacities(units);
}
