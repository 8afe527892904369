/*
 * Carries out the trigger actions that create, kill, order, give and modify units, and those that
 * write resources, scores and death counters or move a location. The location actions turn the
 * record's location number into an index, find the units whose boxes meet that rectangle, and
 * filter them by elevation, owner group and type. Walks that change units copy them first into one
 * scratch array shared by all callers, so a second such walk must not start inside the first.
 * Player groups are expanded into slots, and counter writes pass over slots without counters of
 * their own. Actions that create, kill, give or modify units invalidate the unit count snapshot
 * after their walk. Each action finishes in one call and answers 1, also when it refuses an
 * operand.
 */
#include "game/trigaction_units.h"
#include "game/game_eud.h"

#include <algorithm>
#include <cstring>

#include "base/engine_capacities.h"
#include "base/game_random.h"
#include "base/player_slot.h"
#include "game/trigcond.h"
#include "map/Gamemap.h"
#include "map/maphdr.h"
#include "port/svc/svc_modes.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitHangar.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitOwner.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitWorkerCargo.h"
#include "units/finder/UnitFinder.h"
#include "units/orders/CUnitCargo.h"
#include "units/orders/CUnitDoodads.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

// The count of "all" units of the kill and remove actions.
constexpr uint32_t kAllUnits = 999999;

// Orders the actions give.
constexpr int kOrderMove          = 6;
constexpr int kOrderAttackMove    = 14;
constexpr int kOrderPatrol        = 152;
constexpr int kOrderDefaultKind   = 23;
constexpr int kOrderEnableDoodad  = 172;
constexpr int kOrderDisableDoodad = 173;

FinderRect location_rect(const TriggerLocation& location) {
    return FinderRect{location.left, location.top, location.right, location.bottom};
}

// The units whose boxes meet a location's rectangle, copied so that the actions may change the finder while
// they walk.
int units_in_location(const TriggerLocation& location, CUnit** out, int room) {
    // A rectangle turned inside out holds nothing and the finder isn't asked; one of zero width or
    // height still is.
    if (location.right < location.left || location.bottom < location.top) {
        return 0;
    }
    int     count = 0;
    // The finder's list ends with a null pointer and is given back by finder_pop_result, so every
    // path after this call has to reach the pop, and the pointers are copied out before it.
    CUnit** found = find_units_in_rect(location_rect(location));
    for (CUnit** at = found; *at != nullptr && count < room; ++at) {
        out[count++] = *at;
    }
    finder_pop_result();
    return count;
}

// Room for the units of one location: a location can hold every unit of the table.
CUnit** location_scratch(int* room) {
    // One buffer serves all callers: the next walk overwrites its contents, and growing it frees
    // the old array, so a caller must not keep the pointer past its own walk. It grows when the
    // unit capacity has risen and never shrinks. The minimum of 1 keeps the array from being
    // empty.
    static CUnit** scratch      = nullptr;
    static int     scratch_room = 0;
    const int      wanted       = std::max(engine_capacities.units, 1);
    if (scratch_room < wanted) {
        delete[] scratch;
        scratch      = new CUnit*[static_cast<size_t>(wanted)];
        scratch_room = wanted;
    }
    *room = scratch_room;
    return scratch;
}

// The live unit a carrier holds: a worker's carried item.
CUnit* carried_unit(const CUnit* unit) {
    // The variant1 fields are read as worker, building or hangar data depending on the unit's
    // type, so the worker flag has to be tested before the carried item is touched. The answer is
    // also null for a worker that carries nothing.
    if ((units_dat.flags[unit->unit_type] & kTypeWorker) == 0) {
        return nullptr;
    }
    return unit->variant1.worker.carried_powerup;
}

// Tells whether a unit, or something it carries, matches. A match through a rider counts for the
// carrier, which is the unit the finder lists. Riders are tested by calling this again with the
// elevation check off, since only the outermost unit is judged by the location's elevation flags.
bool unit_passes_location(const CUnit* unit, uint32_t group, uint32_t type, uint16_t flags,
                          bool check_elevation) {
    if (check_elevation && unit_excluded_by_elevation(unit, flags)) {
        return false;
    }
    // The carried item is tested before the carrier's owner, so a worker of another player still
    // passes when its item belongs to the group. Transport cargo comes after the owner test and so
    // only counts inside a transport that belongs to the group.
    if (const CUnit* carried = carried_unit(unit)) {
        if (unit_passes_location(carried, group, type, flags, false)) {
            return true;
        }
    }
    if (!unit_owner_in_group(group, unit)) {
        return false;
    }
    if (unit_is_transport(unit)) {
        for (int n = 0; n < kCargoSlots; ++n) {
            const CUnit* cargo = transport_cargo_unit(unit, n);
            if (cargo != nullptr && unit_passes_location(cargo, group, type, flags, false)) {
                return true;
            }
        }
    }
    return unit_matches_trigger_type(unit, type);
}

void kill_or_remove(CUnit* unit, bool remove) {
    // A true answer from unit_release_linked ends the treatment: the unit is then neither hidden
    // nor killed here.
    if (unit_release_linked(unit)) {
        return;
    }
    if (remove) {
        unit_hide(unit);
    }
    kill_unit(unit);
}

// Cargo and carried units of a unit treated in a location go with it, without using up the count.
void treat_riders(CUnit* unit, uint32_t group, uint32_t type, bool remove) {
    // Each rider has to pass the group and type tests itself, so a transport can lose only some of
    // its cargo. Empty cargo slots and a missing carried item arrive as null and are passed over.
    auto treat = [&](CUnit* rider) {
        if (rider != nullptr && !unit_is_dying(rider) && unit_owner_in_group(group, rider) &&
            unit_matches_trigger_type(rider, type)) {
            kill_or_remove(rider, remove);
        }
    };
    for (int n = 0; n < kCargoSlots; ++n) {
        treat(transport_cargo_unit(unit, n));
    }
    treat(carried_unit(unit));
}

// Kills or removes up to count matching units of one slot and answers how many it treated, riders
// left out. With kAnywhere it follows the player's own unit list; with a location index it walks a
// copy of the finder's result and applies the location's elevation flags as well.
uint32_t kill_units_of_slot(int slot, uint32_t type, int location_index, uint32_t count, bool remove) {
    uint32_t done = 0;
    if (location_index == kAnywhere) {
        for (CUnit* u = first_player_unit(slot); u != nullptr && done < count;) {
            // The next unit is read before the kill, because killing may take this unit out of the
            // player's list.
            CUnit* next = u->player_next;
            if ((units_dat.flags[u->unit_type] & kTypeSubunit) == 0 && !unit_is_dying(u) &&
                unit_matches_trigger_type(u, type)) {
                kill_or_remove(u, remove);
                ++done;
            }
            u = next;
        }
        return done;
    }
    const TriggerLocation* location = trigger_location(location_index);
    if (location == nullptr) {
        return 0;
    }
    int            room  = 0;
    CUnit**        units = location_scratch(&room);
    const int      found = units_in_location(*location, units, room);
    // The concrete-slot bit makes the group test read the number as this one slot and not as a
    // player group.
    const uint32_t group = static_cast<uint32_t>(slot) | kConcreteSlotBit;
    for (int i = 0; i < found && done < count; ++i) {
        CUnit* u = units[i];
        if (unit_excluded_by_elevation(u, location->flags)) {
            continue;
        }
        // Riders are treated first, while the carrier still holds them, and even when the carrier
        // itself is of another type or owner. The tests on the carrier come afterwards.
        treat_riders(u, group, type, remove);
        // The array was filled before any kill, so an entry may be dying by now through the
        // treatment of an earlier one; it must not be counted again.
        if (unit_is_dying(u) || u->owner != slot || !unit_matches_trigger_type(u, type)) {
            continue;
        }
        // A unit handled by unit_release_linked, a transport removed silently and a unit killed or
        // removed in the common way each use up one of the count.
        if (unit_release_linked(u)) {
        } else if (unit_is_transport(u) && remove) {
            remove_unit_silently(u);
        } else {
            kill_or_remove(u, remove && !unit_is_transport(u));
        }
        ++done;
    }
    return done;
}

// The counted group walk: each member is given what remains of the count, and the walk stops once the
// count is used up.
template <class PerSlot>
void counted_group_walk(uint32_t group, uint32_t count, PerSlot per_slot) {
    uint32_t  members[kMaxGroupMembers];
    const int n    = expand_player_group(group, members);
    uint32_t  done = 0;
    for (int i = 0; i < n && done < count; ++i) {
        // With a count of 5 and a first member that loses 3 units, the second member is given 2.
        // The loop tests done < count first, so the remainder passed on is at least 1.
        done += per_slot(members[i], count - done);
    }
}

// The slots of a group whose per-player counters an action may write.
template <class PerSlot>
void for_each_writable_slot(uint32_t group, PerSlot per_slot) {
    uint32_t  members[kMaxGroupMembers];
    const int n = expand_player_group(group, members);
    for (int i = 0; i < n; ++i) {
        // A slot without counters is logged and passed over, and the rest of the group is still
        // served.
        if (player_slot_writable(members[i])) {
            per_slot(static_cast<int>(members[i]));
        } else {
            log_trigger_refusal("trigger action for player %u refused: no slot of its own counters",
                                members[i]);
        }
    }
}

// set (7), add (8), subtract (9, never below 0) of a 32-bit counter; other modifiers leave it alone.
uint32_t modified(uint32_t value, uint8_t modifier, uint32_t amount) {
    // Subtracting 25 from 10 gives 0. Adding is plain unsigned 32-bit arithmetic with no upper
    // clamp, unlike modified_amount below.
    switch (modifier) {
        case 7:
            return amount;
        case 8:
            return value + amount;
        case 9:
            return value > amount ? value - amount : 0;
        default:
            return value;
    }
}

int32_t modified_amount(int32_t value, uint8_t modifier, uint32_t amount) {
    // The sum is made in 64 bits and then clamped: 2147483000 plus 1000 becomes 2147483647 instead
    // of overflowing, and 50 minus 80 becomes 0. Setting an amount above the signed range also
    // ends at 2147483647.
    const int64_t result = modifier == 7   ? static_cast<int64_t>(amount)
                           : modifier == 8 ? static_cast<int64_t>(value) + amount
                           : modifier == 9 ? std::max<int64_t>(static_cast<int64_t>(value) - amount, 0)
                                           : value;
    return static_cast<int32_t>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

// The walkers of the modify actions count only the units they changed.
int modify_walk(TriggerAction* a, uint32_t unit, bool (*fn)(CUnit* unit, uint32_t value)) {
    // The record's modifier is the unit count here, with 0 meaning no practical limit, and its
    // number is the value handed to fn. A refused location changes nothing and leaves the snapshot
    // valid.
    const int index = trigger_location_index(a->location);
    if (index >= 0) {
        walk_units_in_location(index, a->player, unit, a->modifier, a->number, fn);
        invalidate_unit_count_snapshot();
    }
    return 1;
}

bool set_hit_points_percent(CUnit* u, uint32_t percent) {
    const int64_t max   = unit_max_hit_points(u);
    // The floor of 1 means that 0 percent passes on the smallest non-zero value and not 0. With a
    // maximum of 10240, 50 percent gives 5120. The product is made in 64 bits, so a large
    // percentage can't overflow it.
    const int64_t value = std::max<int64_t>(max * percent / 100, 1);
    unit_set_hit_points(u, static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)));
    // A timed unit healed by a trigger keeps no more than its own timed life.
    const uint16_t life = unit_default_remove_timer(u);
    // A timer of 0 counts as not set and is given the full life. With a life of 1350, a timer of 0
    // or 2000 becomes 1350, while one of 300 is left as it is.
    if (((u->status & kUnitHallucination) != 0 || u->unit_type == 40) && life != 0 &&
        (u->death_timer == 0 || u->death_timer > life)) {
        u->death_timer = life;
    }
    return true;
}

bool set_energy_percent(CUnit* u, uint32_t percent) {
    if ((units_dat.flags[u->unit_type] & kTypeSpellcaster) == 0 || (u->status & kUnitHallucination) != 0) {
        return false;
    }
    const uint32_t max = unit_max_energy(u);
    // Only the low byte of the percentage is used: 250 is capped at the maximum, but 300 becomes
    // 44 percent. Units without energy and hallucinations were turned away above with false, so
    // they use up none of the count.
    u->energy          = static_cast<uint16_t>(std::min<uint32_t>(max, max * (percent & 0xFF) / 100));
    return true;
}

bool set_shields_percent(CUnit* u, uint32_t percent) {
    if (units_dat.shields_enabled[u->unit_type] == 0) {
        return false;
    }
    // Shields are stored in 256ths of a point while unit_max_shields gives whole points. A maximum
    // of 60 is 15360 here, so 50 percent stores 7680, and anything above 100 percent stays at
    // 15360.
    const int64_t max = static_cast<int64_t>(unit_max_shields(u)) * 256;
    u->shields =
        static_cast<int32_t>(std::min<int64_t>(max, std::min<int64_t>(max * percent / 100, INT32_MAX)));
    return true;
}

bool set_resource_amount(CUnit* u, uint32_t amount) {
    if ((units_dat.flags[u->unit_type] & kTypeResourceContainer) == 0) {
        return false;
    }
    // The field has 16 bits, so the amount is capped before the cast: 70000 is stored as 65535,
    // where a bare cast would keep 4464.
    u->variant2.resource.resource_amount = static_cast<uint16_t>(std::min<uint32_t>(amount, 0xFFFF));
    if (is_mineral_field(u)) {
        update_resource_look(u);
    }
    return true;
}

// The hangar fill never makes more children than the hangar has room for, whatever the map asks.
bool fill_hangar(CUnit* u, uint32_t wanted) {
    const int t = u->unit_type;
    // This test also guards the hangar fields of variant1, which may only be read for a hangar
    // type.
    if (t != 72 && t != 81 && t != 82 && t != 83) {
        return false;
    }
    const int child_type = hangar_child_type(u);
    const int held       = u->variant1.hangar.inside_count + u->variant1.hangar.outside_count;
    // Children outside the hangar take up room as well. With a capacity of 8, 3 inside and 2
    // outside, a wanted 10 makes 3. The wanted number is how many to add, not the total to reach,
    // and a hangar holding more than its capacity gets room 0.
    const int room       = std::max(hangar_capacity(u) - held, 0);
    const int count      = static_cast<int>(std::min<uint32_t>(wanted, static_cast<uint32_t>(room)));
    int       made       = 0;
    // Whether the child type can be made is asked again before each child, since every child made
    // may change the answer.
    for (int i = 0; i < count && can_make_unit_type(child_type, u->owner, u) != 0; ++i) {
        CUnit* child = create_unit(child_type, u->position_x, u->position_y, u->owner);
        if (child == nullptr) {
            break;
        }
        finish_unit(child);
        hangar_add_child(u, child);
        ++made;
    }
    // A hangar that gained nothing answers false, so the walk goes on to the next unit without
    // spending the count.
    return made > 0;
}

// Fits give_unit_to_slot to the walk's callback form; a unit that can't be given answers false and
// isn't counted.
bool give_in_walk(CUnit* u, uint32_t slot) {
    return give_unit_to_slot(u, static_cast<int>(slot)) != 0;
}

// The unit-property record (1..64): the map's form of the fields a new unit takes.
MapUnitProperties property_record(uint32_t slot) {
    // Records are 20 bytes long and numbered from 1, so slot 3 starts at byte 40. Slot 0 must not
    // get here; create_trigger_unit checks the range. The wider fields are copied with memcpy
    // because a byte table promises no alignment for them. Byte 4 and bytes 16 to 19 aren't read.
    const uint8_t*    r = get_unit_properties_table() + (slot - 1) * 20;
    MapUnitProperties p{};
    std::memcpy(&p.state_allowed, r + 0, 2);
    std::memcpy(&p.valid_fields, r + 2, 2);
    p.hit_points_percent = r[5];
    p.shields_percent    = r[6];
    p.energy_percent     = r[7];
    std::memcpy(&p.resources, r + 8, 4);
    std::memcpy(&p.hangar_count, r + 12, 2);
    std::memcpy(&p.states, r + 14, 2);
    return p;
}

int create_units(TriggerAction* a, uint32_t property_slot) {
    const int index = trigger_location_index(a->location);
    if (index < 0) {
        return 1;
    }
    // Only the stored seed value is swapped: the sequence goes on with whatever creation draws.
    const int32_t kept = get_game_seed();
    // Every creation action starts from the same seed, and the game's own seed is put back after
    // the loop. A return added between the two calls would leave the game running on the trigger
    // seed.
    set_game_seed(kTriggerCreationSeed);
    // A modifier of 0 means one here, not all. The count applies to each writable slot: 3 for a
    // group of two such slots asks for 6 units.
    const int count = a->modifier == 0 ? 1 : a->modifier;
    for (int i = 0; i < count; ++i) {
        create_trigger_unit(a->player, a->unit, property_slot, index);
    }
    set_game_seed(kept);
    invalidate_unit_count_snapshot();
    return 1;
}

int kill_action(TriggerAction* a, bool at_location, bool remove) {
    int index = kAnywhere;
    if (at_location) {
        index = trigger_location_index(a->location);
        if (index < 0) {
            return 1;
        }
    }
    // The modifier is only read as a count for the actions at a location, and 0 there means all.
    // The count is shared by the whole group: 5 for two players treats 5 units together, not 5
    // each.
    const uint32_t count = at_location && a->modifier != 0 ? a->modifier : kAllUnits;
    kill_units_of(a->player, a->unit, index, count, remove);
    invalidate_unit_count_snapshot();
    return 1;
}

bool doodad_disabled(const CUnit* u) {
    // The status bit or any one of the three running timers is enough to count as disabled.
    return (u->status & kUnitDisabled) != 0 || u->lock_timer != 0 || u->freeze_timer != 0 ||
           u->stun_timer != 0;
}

void score_change(int slot, int row, uint8_t modifier, uint32_t amount) {
    uint32_t* entry = player_stat_entry(score_row_ref(row), slot);
    *entry          = modified(*entry, modifier, amount);
}

// 4 sets the invincible bit, 5 clears it, 6 toggles it; types invincible by their flags stay so.
void set_invincible(CUnit* u, uint8_t state) {
    const bool always = (units_dat.flags[u->unit_type] & kTypeInvincible) != 0;
    // A toggle takes this branch only while the bit is clear. With the bit set it goes to the
    // second branch, where a type that is invincible by its flags keeps it.
    if (state == 4 || (state == 6 && (u->status & kUnitInvincible) == 0)) {
        u->status |= kUnitInvincible;
    } else if ((state == 5 || state == 6) && !always) {
        u->status &= ~kUnitInvincible;
    }
}

}  // namespace

// --- walkers
// ------------------------------------------------------------------------------------------------

CUnit* find_unit_in_location(uint32_t unit, uint32_t group, int location_index) {
    // Gives the first match in the finder's order, or null. The unit returned may be a carrier
    // whose rider matched, not the matching unit itself.
    const TriggerLocation* location = trigger_location(location_index);
    if (location == nullptr || location->right < location->left || location->bottom < location->top) {
        return nullptr;
    }
    CUnit*  result = nullptr;
    CUnit** found  = find_units_in_rect(location_rect(*location));
    for (CUnit** at = found; *at != nullptr; ++at) {
        if (unit_passes_location(*at, group, unit, location->flags, true)) {
            result = *at;
            // The loop is left by break, not by a return, so that finder_pop_result runs on a hit
            // too. Nothing is changed during the search, so the list needs no copy.
            break;
        }
    }
    finder_pop_result();
    return result;
}

void walk_units_in_location(int location_index, uint32_t group, uint32_t unit, uint8_t count, uint32_t value,
                            bool (*fn)(CUnit* unit, uint32_t value)) {
    const TriggerLocation* location = trigger_location(location_index);
    if (location == nullptr) {
        return;
    }
    // A count of 0 becomes 65535. Only units for which fn answers true use it up: with a count of
    // 2 and answers false, true, false, true, the walk stops after the fourth unit.
    uint16_t  remaining = count == 0 ? 65535 : count;
    int       room      = 0;
    CUnit**   units     = location_scratch(&room);
    const int found     = units_in_location(*location, units, room);
    for (int i = 0; i < found && remaining != 0; ++i) {
        CUnit* u = units[i];
        // The callback stands last in the condition, so it only sees units that passed elevation,
        // owner and type. Riders aren't looked at; a callback that wants them has to visit the
        // cargo itself.
        if (!unit_excluded_by_elevation(u, location->flags) && unit_owner_in_group(group, u) &&
            unit_matches_trigger_type(u, unit) && fn(u, value)) {
            --remaining;
        }
    }
}

void kill_units_of(uint32_t group, uint32_t unit, int location_index, uint32_t count, bool remove) {
    counted_group_walk(group, count, [&](uint32_t slot, uint32_t left) {
        if (!player_slot_in_counters(slot)) {
            log_trigger_refusal("kill or remove for player %u refused: no such slot", slot);
            // A refused slot treats nothing, so its share of the count stays for the next member.
            // The literal is unsigned because both returns of the lambda must have the same type.
            return 0u;
        }
        return kill_units_of_slot(static_cast<int>(slot), unit, location_index, left, remove);
    });
}

// Gives one unit the order if it passes the filters, can move and isn't one of the excluded types.
// The answer is 0 on every path, so it doesn't tell whether an order was given.
int order_unit_for_trigger(CUnit* u, uint32_t group, uint32_t unit_match, uint16_t location_flags, int32_t x,
                           int32_t y, int order) {
    if (unit_excluded_by_elevation(u, location_flags) || !unit_owner_in_group(group, u)) {
        return 0;
    }
    const uint32_t flags = units_dat.flags[u->unit_type];
    if (((flags & kTypeBuilding) != 0 && (u->order_id == 71 || u->order_id == 72)) ||
        (u->status & kUnitCanMove) == 0 || u->unit_type == 14 || u->unit_type == 73 || u->unit_type == 85 ||
        owner_type_3_or_4(u) || !unit_matches_trigger_type(u, unit_match)) {
        return 0;
    }
    // A burrowed unit gets two orders, the second queued behind the first, because giving the
    // trigger's order directly would replace the unburrowing. The order_allowed test belongs to
    // the direct order only.
    if ((u->status & kUnitBurrowed) != 0) {
        order_unit(u, 117);  // unburrow first; the trigger's order follows it
        queue_unit_order_at_point(u, order, x, y, false);
    } else if (order_allowed(order, u->owner, u) != 0) {
        order_unit_at_point(u, order, x, y);
    }
    return 0;
}

// Any kind other than 0, 1 or 2 falls through to kOrderDefaultKind, so an odd modifier still gives
// an order and isn't refused.
int trigger_order_of_kind(int kind) {
    return kind == 0   ? kOrderMove
           : kind == 1 ? kOrderPatrol
           : kind == 2 ? kOrderAttackMove
                       : kOrderDefaultKind;
}

int order_unit_with_kind(CUnit* u, int32_t x, int32_t y, int order) {
    // The group is built from the unit's own owner and the type match is open, so those two
    // filters let it pass; the tests on movement, type and current order still apply. The answer
    // is 1 even when they turn the unit away.
    order_unit_for_trigger(u, static_cast<uint32_t>(u->owner) | kConcreteSlotBit, kTriggerAnyUnit, 0, x, y,
                           order);
    return 1;
}

int create_trigger_unit(uint32_t group, uint32_t unit, uint32_t property_slot, int location_index) {
    const TriggerLocation* location = trigger_location(location_index);
    // The type is checked before it is used to create anything. The log shows the index plus 1,
    // which is the number the trigger record uses.
    if (location == nullptr || !unit_type_is_valid(static_cast<int>(unit))) {
        log_trigger_refusal("create_unit: unit type %u or location %d refused", unit, location_index + 1);
        return 0;
    }
    int32_t x = 0;
    int32_t y = 0;
    location_centre(*location, &x, &y);
    int made = 0;
    for_each_writable_slot(group, [&](int slot) {
        // Resource types go to the neutral player whichever slot asked, still once per writable
        // slot, so a group of two slots makes two of them at the same centre.
        const int owner = is_resource_type(static_cast<int>(unit)) ? kNeutralPlayer : slot;
        CUnit*    u     = create_unit(static_cast<int>(unit), x, y, owner);
        if (u == nullptr) {
            return;
        }
        ++made;
        // Slot 0, or a number past the last record, leaves the new unit with its default fields.
        if (property_slot >= 1 && property_slot <= static_cast<uint32_t>(kUnitPropertyRecords)) {
            apply_map_unit_properties(u, property_record(property_slot));
        }
    });
    return made;
}

int give_unit_to_slot(CUnit* u, int slot) {
    const int t = u->unit_type;
    // These units never change hands through a trigger, and neither does one that the slot already
    // owns. The 0 keeps them from using up the count of a give action.
    if ((u->status & kUnitHallucination) != 0 || is_resource_type(t) || t == 73 || t == 85 ||
        (units_dat.flags[t] & (kTypeAddon | kTypeSubunit)) != 0 || u->owner == slot) {
        return 0;
    }
    const bool grounded =
        (u->status & kUnitGroundedBuilding) != 0 && (units_dat.flags[t] & kTypeBuilding) != 0;
    // The attached units are gathered before the owner changes, so that whatever the transfer does
    // to this unit's links can't hide them. The building fields are read only for a grounded
    // building, because variant1 means something else for other types.
    CUnit* addon   = grounded ? u->variant1.building.addon : nullptr;
    CUnit* working = grounded ? u->current_build_unit : nullptr;
    CUnit* worker  = unit_is_gas_building(u) ? harvester_inside(u) : nullptr;
    CUnit* linked  = t == 134 ? u->variant2.link.linked : nullptr;
    give_unit_to_player(u, slot);
    for (CUnit* along : {worker, working, linked}) {
        // A companion that already belongs to the slot, perhaps through the transfer just made,
        // isn't given a second time.
        if (along != nullptr && along->owner != slot) {
            give_unit_to_player(along, slot);
        }
    }
    for (int n = 0; n < kCargoSlots; ++n) {
        if (CUnit* cargo = transport_cargo_unit(u, n)) {
            give_unit_to_player(cargo, slot);
        }
    }
    if (is_hangar_type(u)) {
        // The callback is a plain function without captures, so the slot reaches it through the
        // data pointer.
        hangar_for_each_child(
            u,
            [](CUnit* child, void* data) {
                give_unit_to_player(child, *static_cast<int*>(data));
                return false;
            },
            &slot);
    }
    if (addon != nullptr && addon->owner != slot) {
        give_unit_to_player(addon, slot);
    }
    return 1;
}

bool type_targets_to_attack(const CUnit* unit) {
    return unit_has_weapon(unit) || is_hangar_type(unit);
}

// Run after the alliances of a player change: that player's units drop order targets whose owner
// now counts as allied. The order itself stays.
void refresh_unit_targets(int player) {
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        const CUnit* target = u->order_target_unit;
        // Units with neither weapon nor hangar keep their target, since they don't target to
        // attack, and a target of the player's own is kept too.
        if (target != nullptr && type_targets_to_attack(u) && target->owner != player &&
            players_allied(player, target->owner)) {
            u->order_target_unit = nullptr;
            // The automatic target is cleared only when it is the same unit; a different one isn't
            // examined here.
            if (u->auto_target == target) {
                u->auto_target = nullptr;
            }
        }
    }
}

// --- the actions
// --------------------------------------------------------------------------------------------

int action_create_unit_with_properties(TriggerAction* a) {
    // The number picks the property record; outside the valid range the units are created without
    // one.
    return create_units(a, a->number);
}

int action_create_unit(TriggerAction* a) {
    return create_units(a, 0);
}

int action_kill_unit(TriggerAction* a) {
    return kill_action(a, false, false);
}

int action_kill_unit_at(TriggerAction* a) {
    return kill_action(a, true, false);
}

int action_remove_unit(TriggerAction* a) {
    return kill_action(a, false, true);
}

int action_remove_unit_at(TriggerAction* a) {
    return kill_action(a, true, true);
}

int action_set_resources(TriggerAction* a) {
    const uint32_t kind = a->unit;
    if (kind > 2) {
        return 1;
    }
    for_each_writable_slot(a->player, [&](int slot) {
        // Kind 0 is minerals, 1 is gas and 2 is both, so kind 2 applies the same change to each of
        // the two.
        const bool minerals = kind == 0 || kind == 2;
        const bool gas      = kind == 1 || kind == 2;
        // Setting and adding change the gathered totals too; subtracting only the amounts at hand.
        auto change = [&](int32_t* amount, int32_t* total) {
            *amount = modified_amount(*amount, a->modifier, a->number);
            // With 500 at hand and a total of 2000, adding 100 gives 600 and 2100, and subtracting
            // 100 gives 400 and leaves 2000. Setting 50 makes both 50.
            if (a->modifier == 7 || a->modifier == 8) {
                *total = modified_amount(*total, a->modifier, a->number);
            }
        };
        if (minerals) {
            change(player_minerals_entry(player_minerals, slot),
                   player_minerals_total_entry(player_minerals_total, slot));
        }
        if (gas) {
            change(player_gas_entry(player_gas, slot), player_gas_total_entry(player_gas_total, slot));
        }
    });
    return 1;
}

int action_set_score(TriggerAction* a) {
    const uint32_t n = a->number;
    for_each_writable_slot(a->player, [&](int slot) {
        auto change = [&](int row, uint32_t amount) { score_change(slot, row, a->modifier, amount); };
        switch (a->unit) {
            case 0:
                // The amount is split over four rows and rounded up: 10 puts 3 on each, 12 in all.
                // The sum is made in 64 bits so that adding 3 to a number near the 32-bit limit
                // doesn't wrap. A subtraction stops at 0 in each row separately.
                for (int row : {kScoreUnitScore, kScoreBuildingScore, kScoreKillScore, kScoreRazingScore}) {
                    change(row, static_cast<uint32_t>((static_cast<uint64_t>(n) + 3) / 4));
                }
                break;
            case 1:
                change(kScoreUnitScore, n);
                break;
            case 2:
                change(kScoreBuildingScore, n);
                break;
            case 3:
                // Halves are rounded up in the same way, so 5 changes both rows by 3.
                change(kScoreUnitScore, static_cast<uint32_t>((static_cast<uint64_t>(n) + 1) / 2));
                change(kScoreBuildingScore, static_cast<uint32_t>((static_cast<uint64_t>(n) + 1) / 2));
                break;
            case 4:
                change(kScoreKillScore, n);
                break;
            case 5:
                change(kScoreRazingScore, n);
                break;
            case 6:
                change(kScoreKillScore, static_cast<uint32_t>((static_cast<uint64_t>(n) + 1) / 2));
                change(kScoreRazingScore, static_cast<uint32_t>((static_cast<uint64_t>(n) + 1) / 2));
                break;
            case 7:
                change(kScoreCustom, n);
                break;
            default:
                break;
        }
    });
    return 1;
}

int action_set_deaths(TriggerAction* a) {
    const uint32_t unit = a->unit;
    if (eud_mode()) {
        // Other modifiers have to be turned away first, because the choice below treats whatever
        // isn't 7 or 8 as a subtraction. In this mode the player counters further down aren't
        // touched here.
        if (a->modifier < 7 || a->modifier > 9) {
            return 1;
        }
        // A memory-address game writes the dword the numbers name in the classic memory, under the mask.
        eud_deaths_set.raise({a, a->modifier == 7 ? 0 : a->modifier == 8 ? 1 : -1});
        return 1;
    }
    for_each_writable_slot(a->player, [&](int slot) {
        uint32_t* entry = nullptr;
        // The range test comes first because the unit number is used as a row index. The three
        // group values each have one score row of their own, so setting them doesn't change the
        // rows of single types. Any other number leaves entry null and writes nothing.
        if (unit < static_cast<uint32_t>(kClassicUnitTypes)) {
            entry = player_row_entry(
                player_unit_count_row(count_table_ref(kCountLost), static_cast<int>(unit)), slot);
        } else if (unit == kTriggerMen) {
            entry = player_stat_entry(score_row_ref(kScoreUnitsLost), slot);
        } else if (unit == kTriggerBuildings) {
            entry = player_stat_entry(score_row_ref(kScoreBuildingsLost), slot);
        } else if (unit == kTriggerFactories) {
            entry = player_stat_entry(score_row_ref(kScoreFactoriesLost), slot);
        }
        if (entry != nullptr) {
            *entry = modified(*entry, a->modifier, a->number);
        }
    });
    return 1;
}

int action_move_location(TriggerAction* a) {
    const int source = trigger_location_index(a->location);
    if (source < 0) {
        return 1;
    }
    if (a->number == 0 || a->number > 255) {
        log_trigger_refusal("move_location: destination %u refused", a->number);
        return 1;
    }
    TriggerLocation* destination = trigger_location(static_cast<int>(a->number) - 1);
    int32_t          x           = 0;
    int32_t          y           = 0;
    // The destination is centred on the first matching unit in the source location, or on the
    // source's own centre when nobody matches, so the location moves in either case.
    if (const CUnit* u = find_unit_in_location(a->unit, a->player, source)) {
        x = u->position_x;
        y = u->position_y;
    } else {
        location_centre(*trigger_location(source), &x, &y);
    }
    // The size is taken before the edges are written and kept through the move. The sums are made
    // in 64 bits so that extreme edges don't overflow.
    const int64_t width      = static_cast<int64_t>(destination->right) - destination->left;
    const int64_t height     = static_cast<int64_t>(destination->bottom) - destination->top;
    const int64_t map_width  = static_cast<int64_t>(map_size.width_tiles) * 32;
    const int64_t map_height = static_cast<int64_t>(map_size.height_tiles) * 32;
    int64_t       left       = x - width / 2;
    int64_t       top        = y - height / 2;
    left                     = left < 0 ? 0 : left;
    top                      = top < 0 ? 0 : top;
    // The far edge may reach the last map pixel at most. On a map 4096 wide, a location 64 wide
    // centred on 4090 starts at 4058, would end at 4122, and is moved back to 4031, ending at
    // 4095.
    if (left + width >= map_width) {
        left = map_width - 1 - width;
    }
    if (top + height >= map_height) {
        top = map_height - 1 - height;
    }
    destination->left   = static_cast<int32_t>(left);
    destination->top    = static_cast<int32_t>(top);
    destination->right  = static_cast<int32_t>(left + width);
    destination->bottom = static_cast<int32_t>(top + height);
    return 1;
}

int action_set_doodad_state(TriggerAction* a) {
    const int index = trigger_location_index(a->location);
    if (index < 0) {
        return 1;
    }
    // Only the first matching unit is switched, even when several stand in the location.
    CUnit* u = find_unit_in_location(a->unit, a->player, index);
    if (u == nullptr) {
        return 1;
    }
    // The current state is read once and decides the order: 0 and 6 always switch to the opposite,
    // while 4 and 5 give no order to a doodad already in the wanted state.
    const bool disabled = doodad_disabled(u);
    switch (a->modifier) {
        case 0:
        case 6:
            order_unit(u, disabled ? kOrderEnableDoodad : kOrderDisableDoodad);
            break;
        case 4:
            if (disabled) {
                order_unit(u, kOrderEnableDoodad);
            }
            break;
        case 5:
            if (!disabled) {
                order_unit(u, kOrderDisableDoodad);
            }
            break;
        default:
            break;
    }
    return 1;
}

int action_set_invincibility(TriggerAction* a) {
    const int index = trigger_location_index(a->location);
    if (index < 0) {
        return 1;
    }
    // The walk passes the state and the unit value together: state in the high half.
    const uint32_t value = (static_cast<uint32_t>(a->modifier) << 16) | a->unit;
    // The walk is asked for any type, because a carrier of another type may hold cargo that
    // matches; the callback does the type test itself. The owner group is tested on the carrier
    // only. Modifier 4 with unit 7 is packed as 0x00040007.
    walk_units_in_location(index, a->player, kTriggerAnyUnit, 0, value, [](CUnit* u, uint32_t packed) {
        const uint8_t  state = static_cast<uint8_t>(packed >> 16);
        const uint32_t unit  = packed & 0xFFFF;
        for (int n = 0; n < kCargoSlots; ++n) {
            CUnit* cargo = transport_cargo_unit(u, n);
            if (cargo != nullptr && unit_matches_trigger_type(cargo, unit)) {
                set_invincible(cargo, state);
            }
        }
        if (unit_matches_trigger_type(u, unit)) {
            set_invincible(u, state);
        }
        // Answering false keeps the count from running down, so every unit in the location is
        // visited.
        return false;
    });
    return 1;
}

int action_order(TriggerAction* a) {
    const int source = trigger_location_index(a->location);
    if (source < 0) {
        return 1;
    }
    // Destinations are numbered from 1, so 0 names none and 255 is the last one accepted.
    if (a->number == 0 || a->number >= 256) {
        log_trigger_refusal("order: destination %u refused", a->number);
        return 1;
    }
    int32_t x = 0;
    int32_t y = 0;
    location_centre(*trigger_location(static_cast<int>(a->number) - 1), &x, &y);
    const int              order    = trigger_order_of_kind(a->modifier);
    const TriggerLocation* location = trigger_location(source);
    int                    room     = 0;
    CUnit**                units    = location_scratch(&room);
    const int              found    = units_in_location(*location, units, room);
    for (int i = 0; i < found; ++i) {
        // The units are passed on unfiltered, since order_unit_for_trigger tests group, type and
        // elevation itself. The flags are those of the source location, not of the destination,
        // and there is no count.
        order_unit_for_trigger(units[i], a->player, a->unit, location->flags, x, y, order);
    }
    return 1;
}

int action_give_units_to_player(TriggerAction* a) {
    const int index = trigger_location_index(a->location);
    if (index < 0) {
        return 1;
    }
    uint32_t to = a->number;
    // The current-player group has to be recognised before the bit is stripped. Otherwise a plain
    // slot number and one marked with the concrete-slot bit lead to the same slot, and other group
    // numbers fail the range test below.
    if (to == kGroupCurrentPlayer) {
        to = static_cast<uint32_t>(trigger_current_player());
    } else {
        to &= ~kConcreteSlotBit;
    }
    const uint32_t owners = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    if (to >= owners) {
        log_trigger_refusal("give_units_to_player: player %u refused", a->number);
        return 1;
    }
    walk_units_in_location(index, a->player, a->unit, a->modifier, to, give_in_walk);
    invalidate_unit_count_snapshot();
    return 1;
}

int action_modify_unit_hit_points(TriggerAction* a) {
    return modify_walk(a, a->unit, set_hit_points_percent);
}

int action_modify_unit_energy(TriggerAction* a) {
    return modify_walk(a, a->unit, set_energy_percent);
}

int action_modify_unit_shield_points(TriggerAction* a) {
    return modify_walk(a, a->unit, set_shields_percent);
}

int action_modify_unit_resource_amount(TriggerAction* a) {
    // The unit operand isn't read here; set_resource_amount itself turns away everything that
    // isn't a resource container, and those units don't use up the count.
    return modify_walk(a, kTriggerAnyUnit, set_resource_amount);
}

int action_modify_unit_hangar_count(TriggerAction* a) {
    return modify_walk(a, a->unit, fill_hangar);
}
