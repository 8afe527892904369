/*
 * Answers cargo questions by turning each slot's stored id into a unit and looking up its type's
 * space figures at the moment of asking. No running total of used space is kept, so a change of
 * type or a lost passenger shows in the next answer. Nothing here writes to a slot or changes a
 * unit. Some queries walk all the slots, while those tied to loading stop at the count from
 * transport_loading_slots.
 */
#include "units/core/CUnitCargoSlots.h"

#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

namespace {

inline constexpr int kTransportNeedingUpgrade = 42;
inline constexpr int kCarryUpgrade            = 24;
inline constexpr int kCarriedItemType         = 215;

int cargo_space(const CUnit* t) {
    return units_dat.space_provided[t->unit_type];
}

int space_of(const CUnit* u) {
    return units_dat.space_required[u->unit_type];
}

// A type that is a transport by its data may still lack the role: a hallucination never has it, type 42
// only with its owner's upgrade 24.
bool has_transport_role(const CUnit* t) {
    if (t->status & kUnitHallucination) {
        return false;
    }
    // The upgrade level is read on each call, so a unit already in play gains the role as soon as
    // its owner has the upgrade.
    if (t->unit_type == kTransportNeedingUpgrade && get_upgrade_level(t->owner, kCarryUpgrade) == 0) {
        return false;
    }
    return cargo_space(t) != 0;
}

}  // namespace

// The slots loading may use: as many as the type has space units, never past the eight the record holds.
int transport_loading_slots(const CUnit* t) {
    const int space = cargo_space(t);
    // A type with 4 space units uses slots 0 to 3; one with 20 is held to slots 0 to 7.
    return space < kCargoSlots ? space : kCargoSlots;
}

// Null is accepted here and answers false; the other queries read the transport straight away and
// need a real unit.
bool unit_is_transport(const CUnit* t) {
    return t != nullptr && has_transport_role(t);
}

CUnit* transport_cargo_unit(const CUnit* t, int n) {
    if (n < 0 || n >= kCargoSlots) {
        return nullptr;
    }
    return unit_from_id(t->loaded_units[n]);
}

bool transport_has_cargo(const CUnit* t) {
    for (int n = 0; n < kCargoSlots; ++n) {
        if (transport_cargo_unit(t, n) != nullptr) {
            return true;
        }
    }
    return false;
}

int transport_space_used(const CUnit* t) {
    int used = 0;
    for (int n = 0; n < kCargoSlots; ++n) {
        if (const CUnit* c = transport_cargo_unit(t, n)) {
            used += space_of(c);
        }
    }
    return used;
}

bool transport_has_room(const CUnit* t) {
    // True means at least one space unit is free, not that a given passenger fits: with 7 of 8
    // used there is room, yet a passenger of 2 is refused by unit_can_load_into.
    return transport_space_used(t) < cargo_space(t);
}

CUnit* transport_first_cargo_unit(const CUnit* t) {
    for (int n = 0; n < transport_loading_slots(t); ++n) {
        if (CUnit* c = transport_cargo_unit(t, n)) {
            return c;
        }
    }
    return nullptr;
}

// Stops at the first passenger the predicate accepts, so the predicate may not see them all. Empty
// slots are skipped, and data is handed on unchanged.
bool any_cargo_unit(const CUnit* t, bool (*predicate)(CUnit*, void*), void* data) {
    for (int n = 0; n < transport_loading_slots(t); ++n) {
        CUnit* c = transport_cargo_unit(t, n);
        if (c != nullptr && predicate(c, data)) {
            return true;
        }
    }
    return false;
}

bool cargo_carries_type_215(const CUnit* t) {
    for (int n = 0; n < kCargoSlots; ++n) {
        const CUnit* c = transport_cargo_unit(t, n);
        // The type flag is tested first because the worker part of variant1 is read for worker
        // types only.
        if (c != nullptr && (units_dat.flags[c->unit_type] & kTypeWorker)) {
            const CUnit* item = c->variant1.worker.carried_powerup;
            if (item != nullptr && item->unit_type == kCarriedItemType) {
                return true;
            }
        }
    }
    return false;
}

bool transport_can_ever_carry(const CUnit* u, const CUnit* t) {
    return cargo_space(t) >= space_of(u);
}

bool unit_can_load_into(const CUnit* u, const CUnit* t) {
    // A type without cargo space carries nothing, whatever little room its passenger's type asks for.
    if (cargo_space(t) == 0) {
        return false;
    }
    // One masked compare makes two tests: the completed status must be set and the disabled status
    // clear.
    if ((t->status & (kUnitDisabled | kUnitCompleted)) != kUnitCompleted || !unit_can_act(t)) {
        return false;
    }
    if ((u->status & kUnitBurrowed) || u->owner != t->owner) {
        return false;
    }
    if ((units_dat.flags[t->unit_type] & kTypeBuilding) &&
        (unit_type_race(u->unit_type) != 1 || space_of(u) > 1)) {
        return false;
    }
    // With 8 space units and passengers of 2 and 4 aboard, 2 are left: a unit of 2 still loads,
    // one of 4 does not.
    int left = cargo_space(t);
    for (int n = 0; n < transport_loading_slots(t); ++n) {
        if (const CUnit* c = transport_cargo_unit(t, n)) {
            left -= space_of(c);
        }
    }
    return left >= space_of(u);
}
