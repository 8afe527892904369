#include "base/engine_capacities.h"

EngineCapacities engine_capacities = kClassicCapacities;

void reset_engine_capacities() {
    engine_capacities = kClassicCapacities;
}

namespace {

// A classic table's size scaled by units / 1,700 and rounded up. 64-bit, because 262,144 units times the
// classic 5,000 images would overflow 32 bits before the division.
int32_t scaled(int32_t classic, int32_t units) {
    const int64_t base = kClassicCapacities.units;
    return static_cast<int32_t>((static_cast<int64_t>(classic) * units + (base - 1)) / base);
}

}  // namespace

EngineCapacities extended_capacities(int32_t units, bool extended_game) {
    units                  = units < 1 ? 1 : units > kMaxUnitCapacity ? kMaxUnitCapacity : units;
    const bool       small = !extended_game && units <= kClassicCapacities.units;
    EngineCapacities c     = kClassicCapacities;
    c.units                = units;
    c.unit_finder_entries  = 2 * units;
    c.sprites              = scaled(kClassicCapacities.sprites, units);
    c.images               = scaled(kClassicCapacities.images, units);
    c.bullets              = scaled(kClassicCapacities.bullets, units);
    c.thingies             = scaled(kClassicCapacities.thingies, units);
    c.order_nodes          = scaled(kClassicCapacities.order_nodes, units);
    // One id form for every table past the classic id's reach: 24 index bits leave 8 for the generation,
    // so that an id recorded in a command or a replay reads the same whatever the table's exact size.
    c.unit_id_shift  = units < 2048 ? kClassicCapacities.unit_id_shift : 24;
    c.path_records   = small ? kClassicCapacities.path_records : (units > 25600 ? units : 25600);
    c.ai_unit_pool   = small ? kClassicCapacities.ai_unit_pool : units;
    c.ai_town_pool   = small ? kClassicCapacities.ai_town_pool : c.bullets;
    c.position_shift = extended_game ? 1 : kClassicCapacities.position_shift;
    c.position_mask  = extended_game ? 0x7FFFFFFFu : kClassicCapacities.position_mask;
    return c;
}

void set_extended_capacities(int32_t units) {
    engine_capacities = extended_capacities(units);
}
