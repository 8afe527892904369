/*
 * Charges units for spells and cloaking and decides each frame who stays cloaked. The cloak order
 * and the cloaking field do not cloak anything themselves: they count a source for a unit, and
 * step_cloak_list, which has to run after them, cloaks or uncloaks by those counts. A unit that
 * cannot pay its drain loses its cloak order, so it adds no source of its own from then on. Under
 * the free-energy cheat the cost checks pass and nothing is deducted.
 */
#include "units/combat/CUnitEnergy.h"

#include <algorithm>

#include "base/cheat_flags.h"
#include "base/play_shown_changes.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitStatus.h"
#include "units/finder/UnitFinder.h"
#include "units/finder/UnitSearch.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/record/record_events.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

namespace {

constexpr uint16_t kSecondaryCloak = 109;

bool free_energy() {
    return (cheat_flags() & kCheatFreeEnergy) != 0;
}

}  // namespace

uint16_t unit_max_energy_points(const CUnit* u) {
    return static_cast<uint16_t>(unit_max_energy(u) >> 8);
}

// A unit of type 63 in state 0 of order 106 fills up to 50 points only (12800 in 8.8 form);
// otherwise the unit's normal maximum applies.
uint16_t unit_energy_regen_limit(const CUnit* u) {
    if (u->unit_type == 63 && u->order_id == 106 && u->order_state == 0) {
        return 50 * 256;
    }
    return unit_max_energy(u);
}

bool unit_lacks_energy(const CUnit* u, uint16_t cost) {
    return !free_energy() && u->energy < cost;
}

// There is no floor here: the 16-bit subtraction would wrap if the cost exceeded the energy, so
// callers ask unit_lacks_energy first.
void unit_spend_energy(CUnit* u, uint16_t cost) {
    if (!free_energy()) {
        u->energy = static_cast<uint16_t>(u->energy - cost);
    }
}

// The amounts are 8.8 fixed point: 50 points are 12800, which pays a drain of 10 for 1280 calls
// and a drain of 13 for 984, regeneration aside.
uint16_t unit_cloak_energy_drain(const CUnit* u) {
    switch (unit_cloak_tech(u)) {
        case 10:
            return 10;
        case 9:
            return 13;
        default:
            return 0;
    }
}

void unit_begin_cloak(CUnit* u) {
    if (u->status & kUnitCloaked) {
        return;
    }
    const int      tech = unit_cloak_tech(u);
    // A cost of 25 points becomes 6400 here; a tech number of kTechRoom or above costs 0 instead
    // of being looked up.
    const uint16_t cost = static_cast<uint16_t>(tech < kTechRoom ? tech_dat.energy[tech] * 256 : 0);
    if (!free_energy()) {
        if (u->energy < cost) {
            return;
        }
        u->energy = static_cast<uint16_t>(u->energy - cost);
    }
    unit_set_secondary_order(u, kSecondaryCloak);
}

void clear_cloak_list() {
    cloak_list_head = nullptr;
}

void order_cloak(CUnit* u) {
    unit_add_cloak_source(u);
}

void order_decloak(CUnit* u) {
    unit_set_secondary_order(u, kOrderNothing);
}

namespace {

struct FieldData {
    CUnit*  field;
    int32_t range;
    bool    changed;
    bool    linked;
};

void field_visit(CUnit* c, FieldData* d) {
    const int      t = c->unit_type;
    const uint32_t f = units_dat.flags[t];
    if (t == 71 || t == 86 || (f & kTypeBuilding) || (c->status & kUnitHallucination) ||
        (f & kTypeSingleEntity) || t == 14 || c->order_id == 174 || c->owner != d->field->owner ||
        !unit_in_range_of_unit(d->field, static_cast<uint32_t>(d->range), c)) {
        return;
    }
    // The call has to stay left of `||`: the other way round, units visited after the first linked
    // one would not have their source counted.
    d->linked = cloak_list_count_source(c) || d->linked;
    if (!(c->status & kUnitFieldCloaked)) {
        c->status |= kUnitFieldCloaked;
        d->changed = true;
    }
}

}  // namespace

void order_cloaking_field(CUnit* u) {
    if (u->sprite == nullptr) {
        return;
    }
    FieldData     d{u, unit_weapon_range(u, units_dat.air_weapon[u->unit_type]), false, false};
    const int32_t left   = std::max(u->sprite->x - d.range, 0);
    const int32_t top    = std::max(u->sprite->y - d.range, 0);
    const int32_t right  = std::min(u->sprite->x + d.range, map_size.width_pixels);
    const int32_t bottom = std::min(u->sprite->y + d.range, map_size.height_pixels);
    // The rectangle is only a first cut; field_visit then tests the true range, so units in its
    // corners drop out.
    for (CUnit** p = get_units_in_rect(FinderRect{left, top, right, bottom}); *p != nullptr; ++p) {
        field_visit(*p, &d);
    }
    // The array belongs to the finder, so it is let go only after the walk.
    finder_pop_result();
    if (d.changed || d.linked) {
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    }
}

void step_cloak_list() {
    bool changed = false;
    for (CUnit* u = cloak_list_head; u != nullptr;) {
        // The next link is read first because unit_leave_cloak_list may take the unit out of the
        // list.
        CUnit* next = u->cloak_next;
        if (unit_leave_cloak_list(u)) {
            unit_field_uncloak(u, 274);
            changed = true;
        } else {
            if (!(u->status & kUnitBurrowed) && u->secondary_order_id == kSecondaryCloak &&
                u->cloak_sources == 1 && (u->status & kUnitFieldCloaked)) {
                // The unit's own cloak is now its only source: it starts paying the drain.
                u->status &= ~kUnitFieldCloaked;
                changed = true;
            }
            if (!(u->status & kUnitCloaked)) {
                unit_field_cloak(u, 273);
                changed = true;
            }
        }
        u = next;
    }
    if (changed) {
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    }
}

void unit_pay_cloak_drain(CUnit* u) {
    const uint16_t drain = unit_cloak_energy_drain(u);
    if (unit_lacks_energy(u, drain)) {
        if (u->secondary_order_id == kSecondaryCloak) {
            unit_set_secondary_order(u, kOrderNothing);
        }
        return;
    }
    unit_spend_energy(u, drain);
}

namespace {

// A new unit table: the cloak list links records of the old one, so it is let go.
void let_cloak_list_go(const UnitTableResetting&, void*) {
    clear_cloak_list();
}
[[maybe_unused]] const bool kTableResettingHeard =
    (unit_table_resetting.listen(UnitTableResettingPlace::cloak_list, let_cloak_list_go), true);

}  // namespace
