/*
 * Answers questions about a unit or a unit type from the unit's record, the type tables and its
 * owner's upgrade levels, keeping no state of its own. The hiding test builds on the detection
 * test, and the weapon test sends both the unit and its subunit through the ground-weapon lookup.
 * The clamps write their result back through the caller's pointers. Sight, energy, weapons and
 * clamps index the tables by type unchecked, so the type must be in range.
 */
#include "units/core/UnitTypeRules.h"

#include "port/base/port_rules.h"
#include "port/data/port_modlookups.h"
#include "port/game/port_vision.h"

#include "sprites/unit_links.h"
#include "units/core/CUnitQueries.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

namespace {

// Energy is 8.8 fixed point in 16 bits: 250 * 256 = 64000 still fits below 65535, while 256 whole
// points would overflow.
constexpr uint16_t kFullEnergy           = 250 * 256;
constexpr uint16_t kNormalEnergy         = 200 * 256;
constexpr int      kTypeBurrowOnlyGround = 103;  // fires on the ground only while burrowed
constexpr int      kOrderPowerSource     = 164;

struct EnergyUpgrade {
    int type;
    int upgrade;
};

constexpr EnergyUpgrade kEnergyUpgrades[] = {{1, 21},  {8, 22},  {9, 19},  {12, 23}, {34, 51}, {45, 31},
                                             {46, 32}, {60, 47}, {63, 49}, {67, 40}, {71, 44}};

bool is_valid_type(int type) {
    return (type >= 0 && type < kClassicUnitTypes) || is_mod_unit_type(type);
}

}  // namespace

bool unit_detected_by(const CUnit* unit, int player) {
    if (unit == nullptr) {
        return false;
    }
    // An uncloaked unit counts as detected whatever the player number, even a negative one.
    if (!(unit->status & kUnitCloakBits)) {
        return true;
    }
    // This branch must come before the shift below, because shifting a 32-bit value by 32 or more
    // is undefined.
    if (player >= 32) {
        return get_unit_visibility_mask(unit).has(player);  // none while unevaluated or not extended
    }
    // The unevaluated marker is bit 31 itself, so without the comparison player 31 would read as
    // detecting the unit.
    return player >= 0 && unit->visibility != kVisibilityUnevaluated &&
           (unit->visibility & (1u << player)) != 0;
}

bool unit_is_hidden_from(const CUnit* unit, int player) {
    return (unit->status & kUnitCloakBits) && !unit_detected_by(unit, player);
}

int unit_sight_range(const CUnit* unit, bool ignore_blind) {
    // Construction is tested before blindness, so an unfinished building sees 4 even when blinded;
    // a morphing one goes on to the later tests.
    if ((unit->status & kUnitGroundedBuilding) && !(unit->status & kUnitCompleted) &&
        !unit_is_morphing_building(unit)) {
        return 4;
    }
    if (!ignore_blind && unit->blind != 0) {
        return 2;
    }
    const int type = unit->unit_type;
    if ((type == 1 && get_upgrade_level(unit->owner, 20)) ||
        (type == 42 && get_upgrade_level(unit->owner, 25)) ||
        (type == 70 && get_upgrade_level(unit->owner, 41)) ||
        (type == 84 && get_upgrade_level(unit->owner, 38))) {
        return 11;
    }
    return units_dat.sight_range[type];
}

uint8_t unit_cloak_tech(const CUnit* u) {
    switch (u->unit_type) {
        case 1:
        case 16:
        case 51:
        case 99:
        case 100:
        case 104:
            return 10;
        case 8:
        case 21:
            return 9;
        default:
            return 44;
    }
}

uint16_t unit_max_energy(const CUnit* u) {
    if (units_dat.flags[u->unit_type] & kTypeHero) {
        return kFullEnergy;
    }
    // Each type has one row at most, so the first match decides; a type without a row gets the
    // normal maximum.
    for (const EnergyUpgrade& e : kEnergyUpgrades) {
        if (e.type == u->unit_type) {
            return get_upgrade_level(u->owner, e.upgrade) >= 1 ? kFullEnergy : kNormalEnergy;
        }
    }
    return kNormalEnergy;
}

int type_ground_weapon(int type, const CUnit* unit) {
    if (type == kTypeBurrowOnlyGround && !(unit->status & kUnitBurrowed)) {
        return kNoWeapon;
    }
    return units_dat.ground_weapon[type];
}

bool unit_has_weapon(const CUnit* unit) {
    const int type = unit->unit_type;
    if (type_ground_weapon(type, unit) != kNoWeapon || units_dat.air_weapon[type] != kNoWeapon) {
        return true;
    }
    // These two types count units inside and outside the hangar, the next two only those inside:
    // with 0 inside and 3 out, type 72 is armed and type 81 is not.
    if (type == 72 || type == 82) {
        return unit->variant1.hangar.inside_count + unit->variant1.hangar.outside_count > 0;
    }
    if (type == 81 || type == 83) {
        return unit->variant1.hangar.inside_count > 0;
    }
    if (unit->subunit == nullptr) {
        return false;
    }
    const int sub = unit->subunit->unit_type;
    return type_ground_weapon(sub, unit->subunit) != kNoWeapon || units_dat.air_weapon[sub] != kNoWeapon;
}

int unit_queue_entry(const CUnit* u, int n) {
    // The queue is a ring: with the current slot at the last index, n = 1 wraps to index 0. n must
    // not be negative.
    return u->build_queue[(u->build_queue_slot + n) % kBuildQueueSize];
}

bool is_power_source(int type) {
    if (type == kPowerSourceType) {
        return true;
    }
    // The type is validated before the order tables are read, so a bad number never indexes them.
    return mod_rules_on != 0 && is_valid_type(type) &&
           (units_dat.idle_order[type] == kOrderPowerSource ||
            units_dat.ai_idle_order[type] == kOrderPowerSource);
}

bool valid_race_unit_type(int unit_type) {
    return unit_type >= 0 && unit_type < unit_type_count_value &&
           !(unit_type >= kClassicUnitTypes && unit_type < kFirstModUnitType);
}

void clamp_to_map_for_type(int type, int32_t* x, int32_t* y) {
    const UnitBounds& b = units_dat.bounds[type];
    // The right edge is inclusive. On a map 2048 wide with a right bound of 16, x = 2032 reaches
    // 2048 and becomes 2031, which puts the unit's edge on pixel 2047.
    if (*x - b.left < 0) {
        *x = b.left;
    } else if (*x + b.right >= map_size.width_pixels) {
        *x = map_size.width_pixels - b.right - 1;
    }
    if (*y - b.up < 0) {
        *y = b.up;
    } else if (*y + b.down >= map_size.height_pixels) {
        *y = map_size.height_pixels - b.down - 1;
    }
}

void clamp_point_for_type(int type, int32_t* x, int32_t* y) {
    const UnitBounds& b = units_dat.bounds[type];
    if (*x < b.left) {
        *x = b.left;
    } else if (*x > map_size.width_pixels - b.right - 1) {
        *x = map_size.width_pixels - b.right - 1;
    }
    // With a height of 2048 and a down bound of 16, y = 2000 becomes 1999, so the unit ends at
    // 2015, just above the last 32 rows.
    if (*y < b.up) {
        *y = b.up;
    } else if (*y >= map_size.height_pixels - b.down - 32) {
        // The bottom 32 pixels stay out of reach: the console covers them.
        *y = map_size.height_pixels - b.down - 33;
    }
}

int build_site_refusal_text(int code) {
    static constexpr int kRefusalTexts[] = {853, 852, 854, 856, 860, 861, 862, 859, 858, 857, 855};
    return code >= 1 && code <= 11 ? kRefusalTexts[code - 1] : 0;
}
