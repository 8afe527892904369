/*
 * Works out how a unit's statuses change its speed, armour, cooldown and damage. Each query first
 * finds the unit that holds the statuses, then its record, sums the modifiers of one kind and
 * applies them to the value passed in. While the tables are not live, or the unit has no record of
 * its own, the value comes back unchanged.
 */
#include "units/core/UnitStatusModifiers.h"

#include <algorithm>
#include <climits>

#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

// The sum is a percentage added to 100, and least is the lowest percentage allowed: 40 with a sum
// of -30 gives 40 * 70 / 100 = 28. The product is taken in 64 bits, and the division drops the
// fraction.
int32_t scaled(int32_t value, int64_t sum, int64_t least) {
    return static_cast<int32_t>(static_cast<int64_t>(value) * std::max<int64_t>(least, 100 + sum) / 100);
}

}  // namespace

bool status_modifiers_live() {
    return status_tables().live;
}

const PortStatus* status_at(int32_t index) {
    const PortStatusTables& t = status_tables();
    return index >= 0 && static_cast<size_t>(index) < t.statuses.size()
               ? &t.statuses[static_cast<size_t>(index)]
               : nullptr;
}

const PortStatus* slot_status(const PortStatusSlot& slot) {
    // Slots count statuses from 1 so that 0 can mean empty: index 3 reads statuses[2].
    return slot.index == 0 ? nullptr : status_at(slot.index - 1);
}

CUnit* status_holder(CUnit* u) {
    // A unit of a subunit type, such as a turret, is replaced by the unit its subunit link names,
    // so both parts read one record.
    return u != nullptr && (units_dat.flags[u->unit_type] & kTypeSubunit) && u->subunit != nullptr
               ? u->subunit
               : u;
}
const CUnit* status_holder(const CUnit* u) {
    return status_holder(const_cast<CUnit*>(u));
}

PortUnitStatuses* unit_statuses(const CUnit* unit) {
    const uint32_t index = unit_index(unit);
    if (index == 0 || index > static_cast<uint32_t>(status_unit_capacity)) {
        return nullptr;
    }
    PortUnitStatuses& record = status_unit_records()[index - 1];
    const UnitId      id     = unit_to_id(unit);
    // The record must carry the unit's present id; one that belongs to another id at the same
    // index is ignored.
    return id != 0 && record.owner == id ? &record : nullptr;
}

int32_t status_move_speed(const CUnit* unit, int32_t speed) {
    if (!status_tables().live || unit == nullptr) {
        return speed;
    }
    const PortUnitStatuses* record = unit_statuses(status_holder(unit));
    if (record == nullptr || record->count == 0) {
        return speed;
    }
    bool moved = false;
    for (const PortStatusSlot& slot : record->slots) {
        const PortStatus* s = slot_status(slot);
        if (s != nullptr && s->cannot_move) {
            // One status that forbids movement outweighs every speed modifier, whichever slot it
            // is in.
            return 0;
        }
        moved = moved || (s != nullptr && s->move_speed != 0);
    }
    return moved ? scaled(speed, status_modifier_sum(*record, kModifierMoveSpeed), 0) : speed;
}

int32_t status_armor(const CUnit* unit, int32_t armour) {
    const PortUnitStatuses* record =
        status_tables().live && unit != nullptr ? unit_statuses(status_holder(unit)) : nullptr;
    if (record == nullptr) {
        return armour;
    }
    const int64_t sum = status_modifier_sum(*record, kModifierArmor);
    // One point of the modifier is 256 in the armour value: 512 with a sum of 1 becomes 768, and
    // with a sum of -3 it stops at 0.
    return static_cast<int32_t>(std::clamp<int64_t>(armour + 256 * sum, 0, INT32_MAX));
}

int32_t status_attack_cooldown(const CUnit* unit, int32_t cooldown) {
    const PortUnitStatuses* record =
        status_tables().live && unit != nullptr ? unit_statuses(status_holder(unit)) : nullptr;
    const int64_t sum = record != nullptr ? status_modifier_sum(*record, kModifierAttackCooldown) : 0;
    // The cooldown never falls below 10 percent: 30 with a sum of -95 gives 3. The damage queries
    // below use a floor of 0, so a sum of -100 or less removes all damage.
    return sum != 0 ? scaled(cooldown, sum, 10) : cooldown;
}

int32_t status_damage_dealt(const CUnit* attacker, int32_t damage) {
    const PortUnitStatuses* record =
        status_tables().live && attacker != nullptr ? unit_statuses(status_holder(attacker)) : nullptr;
    const int64_t sum = record != nullptr ? status_modifier_sum(*record, kModifierDamageDealt) : 0;
    return sum != 0 ? scaled(damage, sum, 0) : damage;
}

int32_t status_damage_taken(const CUnit* unit, int32_t damage) {
    const PortUnitStatuses* record =
        status_tables().live && unit != nullptr ? unit_statuses(status_holder(unit)) : nullptr;
    const int64_t sum = record != nullptr ? status_modifier_sum(*record, kModifierDamageTaken) : 0;
    return sum != 0 ? scaled(damage, sum, 0) : damage;
}
