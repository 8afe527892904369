#include "ai/MilitaryStrength.h"

#include <algorithm>
#include <vector>

#include "svc/svc_unit_parts.h"
#include "units/CUnit.h"
#include "units/CUnitQueries.h"
#include "units/DatTables.h"
#include "units/UnitsDat.h"
#include "units/unit_links.h"

namespace {

constexpr int kTypeShelter = 125;  // rated by the space of what it carries

// Types worth nothing to an army: they are not fighters whatever their tables say.
bool type_is_worthless(int type) {
    return type == 35 || type == 36 || type == 59 || type == 97;
}

struct StrengthTables {
    std::vector<uint32_t> air;
    std::vector<uint32_t> ground;
};

StrengthTables tables;

uint64_t isqrt(uint64_t n) {
    if (n < 2) {
        return n;
    }
    uint64_t x = n;
    uint64_t y = (x + 1) / 2;
    while (y < x) {
        x = y;
        y = (x + n / x) / 2;
    }
    return x;
}

uint32_t adjust_type_strength(int type, uint32_t value) {
    switch (type) {
        case 7:
        case 41:
        case 64:
            return value >> 2;
        case 13:
        case 73:
        case 85:
            return 0;
        case 32:
        case 43:
        case 65:
            return value * 2;
        case 47:
        case 50:
            return value >> 4;
        case 83:
            return value / 10;
        default:
            return value;
    }
}

int turret_or_self(int type) {
    const int sub = units_dat.subunit[type];
    return unit_type_is_valid(sub) ? sub : type;
}

// The weapons of a hangar carrier are its children's; a type with a turret fights with the turret's.
int weapon_source(int type) {
    if (type == 72 || type == 82) {
        return 73;
    }
    if (type == 81 || type == 83) {
        return 85;
    }
    return turret_or_self(type);
}

// A classic type takes its own correction and the carrier rules; a mod type neither (the mod tables do
// not say which classic type it stands for).
void rate_type(int type, bool classic) {
    uint32_t air    = 0;
    uint32_t ground = 0;
    if (!(classic && type_is_worthless(type))) {
        const int d          = classic ? weapon_source(type) : turret_or_self(type);
        const int correction = classic ? type : -1;
        air                  = 1;
        ground               = 1;
        if (units_dat.air_weapon[d] != kNoWeapon) {
            air = adjust_type_strength(correction, weapon_strength(type, units_dat.air_weapon[d]));
        }
        if (units_dat.ground_weapon[d] != kNoWeapon) {
            ground = adjust_type_strength(correction, weapon_strength(type, units_dat.ground_weapon[d]));
        }
        if (air == 1 && ground > 1) {
            air = 0;
        } else if (ground == 1 && air > 1) {
            ground = 0;
        }
    }
    tables.air[static_cast<size_t>(type)]    = air;
    tables.ground[static_cast<size_t>(type)] = ground;
}

uint32_t table_value(const std::vector<uint32_t>& table, int type) {
    return type >= 0 && static_cast<size_t>(type) < table.size() ? table[static_cast<size_t>(type)] : 0;
}

int32_t whole_life(const CUnit* unit) {
    int32_t life = (unit->hit_points + 255) >> 8;
    if (units_dat.shields_enabled[unit->unit_type]) {
        life += unit->shields >> 8;
    }
    return life;
}

int32_t full_life(const CUnit* unit) {
    int32_t life = unit_max_hit_points(unit) >> 8;
    if (units_dat.shields_enabled[unit->unit_type]) {
        life += unit_max_shields(unit);
    }
    return life;
}

}  // namespace

uint32_t weapon_strength(int type, int weapon) {
    if (!weapon_is_valid(weapon)) {
        return 0;
    }
    uint64_t life = static_cast<uint64_t>(units_dat.hit_points[type] >> 8);
    if (units_dat.shields_enabled[type]) {
        life += units_dat.shields[type];
    }
    if (life == 0) {
        return 0;
    }
    // A weapon table with cooldown 0 would divide by zero: it fires as often as cooldown 1 allows.
    const uint64_t cooldown = std::max<uint64_t>(weapons_dat.cooldown[weapon], 1);
    const uint64_t hit =
        static_cast<uint64_t>(weapons_dat.damage[weapon]) * weapons_dat.damage_factor[weapon];
    const uint64_t rate  = static_cast<uint64_t>(weapons_dat.max_range[weapon]) / cooldown * hit;
    const uint64_t extra = (life * ((hit * 2048) / cooldown)) >> 8;
    // sqrt(v) x 758 / 100 in whole numbers: sqrt(v x 758 x 758), rounded down, over 100.
    return static_cast<uint32_t>(isqrt((rate + extra) * 758 * 758) / 100);
}

void build_strength_tables() {
    const size_t room = static_cast<size_t>(std::max<int>(unit_type_count_value, kClassicUnitTypes));
    tables.air.assign(room, 0);
    tables.ground.assign(room, 0);
    for (int type = 0; type < kClassicUnitTypes; ++type) {
        rate_type(type, true);
    }
    for (int type = kFirstModUnitType; type < unit_type_count_value; ++type) {
        rate_type(type, false);
    }
}

uint32_t type_air_strength(int type) {
    return table_value(tables.air, type);
}

uint32_t type_ground_strength(int type) {
    return table_value(tables.ground, type);
}

uint32_t unit_type_strength(const CUnit* unit, int kind) {
    const int type  = unit->unit_type;
    uint32_t  value = 0;
    if (type == kTypeShelter) {
        uint32_t space = 0;
        for (uint32_t id : unit->loaded_units) {
            const CUnit* cargo = id != 0 ? unit_from_id(static_cast<UnitId>(id)) : nullptr;
            if (cargo != nullptr) {
                space += units_dat.space_required[cargo->unit_type];
            }
        }
        value = space * (kind == kStrengthAir ? type_air_strength(0) : type_ground_strength(0));
    } else {
        value = kind == kStrengthAir ? type_air_strength(type) : type_ground_strength(type);
    }
    if ((units_dat.flags[type] & kTypeSpellcaster) && !(unit->status & kUnitHallucination)) {
        value += (unit->energy >> 8) / 2;
    }
    return value;
}

uint32_t unit_strength(const CUnit* unit, int kind) {
    if (type_is_worthless(unit->unit_type)) {
        return 0;
    }
    const int32_t full = std::max<int32_t>(full_life(unit), 1);
    const int32_t life = whole_life(unit);
    if ((unit->status & kUnitHallucination) && life < full) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(unit_type_strength(unit, kind)) *
                                 static_cast<uint64_t>(std::max<int32_t>(life, 0)) /
                                 static_cast<uint64_t>(full));
}

void update_unit_strength(CUnit* unit) {
    unit->air_strength    = static_cast<uint16_t>(unit_strength(unit, kStrengthAir));
    unit->ground_strength = static_cast<uint16_t>(unit_strength(unit, kStrengthGround));
}
