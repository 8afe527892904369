/*
 * Maps a mod's unit type to a classic building, first by the classic type its lookup gives, then
 * by the type's own orders or flags. A type that matches neither way comes back unchanged.
 */
#include "units/record/mod_counterparts.h"

#include <cstdint>

#include "port/base/port_rules.h"
#include "port/data/port_modlookups.h"
#include "sprites/unit_links.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kOrderCreep = 101;

}  // namespace

bool is_mod_unit_type(int type) {
    return type >= kFirstModUnitType && type < unit_type_count() && type < kUnitTypeRoom;
}

int mod_creep_building(int type) {
    if (mod_rules_on == 0 || !is_mod_unit_type(type)) {
        return type;
    }
    switch (mod_unit_classic_type(type)) {
        case 131:
        case 132:
        case 133:
        case 143:
        case 144:
        case 146:
            return mod_unit_classic_type(type);
        default:
            break;
    }
    // Either idle order is enough, and the depot flag then picks between the two results.
    if (units_dat.idle_order[type] == kOrderCreep || units_dat.ai_idle_order[type] == kOrderCreep) {
        return (units_dat.flags[type] & kTypeResourceDepot) ? 131 : 143;
    }
    return type;
}

int mod_gas_building_type(int type) {
    if (!is_mod_unit_type(type)) {
        return type;
    }
    const int look = mod_unit_classic_type(type);
    if (look == 110 || look == 149 || look == 157) {
        return look;
    }
    const uint32_t flags = units_dat.flags[type];
    // Looks 176..178 are kept out, so such a type stays itself even with both flags set.
    if ((flags & kTypeBuilding) && (flags & kTypeResourceContainer) && (look < 176 || look > 178)) {
        return 110;
    }
    return type;
}
