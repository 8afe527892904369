/*
 * Puts units into transports and takes them out again, and runs the orders that bring passenger
 * and transport together. A ride is recorded at both ends: the passenger has kUnitInTransport and
 * connected_unit, the transport has the passenger's id in a slot, and loading and leaving must
 * change both. The passenger's orders (92, 96) and the transport's (93, 94, 95) give each other
 * orders until the two are in range and unit_load_into runs. Orders 112 and 111 then carry the
 * cargo and let it out through unload_unit. A listener at the end keeps the slots right when a
 * passenger or a transport is removed.
 */
#include "units/orders/CUnitCargo.h"

#include "base/play_shown_changes.h"
#include "base/player_slot.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOwner.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

namespace {

inline constexpr int kNoWeapon = 130;
inline constexpr int kBunker   = 125;

bool grounded_building(const CUnit* u) {
    return (u->status & kUnitGroundedBuilding) != 0;
}

// A subunit pointer alone is not enough: the linked unit's type must also carry the subunit flag
// before its status is changed along with its owner's.
bool subunit_of_subunit_type(const CUnit* u) {
    return u->subunit != nullptr && (units_dat.flags[u->subunit->unit_type] & kTypeSubunit);
}

// What a passenger gets back on leaving: free to move again as its type says, on its own movement layer.
void restore_after_cargo(CUnit* u) {
    u->status &= ~(kUnitInTransport | kUnitInBuilding);
    refresh_status_from_type(u);
    unit_update_movement_layer(u);
    if (subunit_of_subunit_type(u)) {
        u->subunit->status &= ~kUnitInBuilding;
        refresh_status_from_type(u->subunit);
        unit_update_movement_layer(u->subunit);
    }
}

void play_cargo_sound(int base, const CUnit* transport) {
    // The two bases in use, 40 for boarding and 43 for leaving, lie three apart to leave room for
    // the race: race 1 gives 41 and 44.
    unit_sounded.raise({base + unit_type_race(transport->unit_type), transport});
}

}  // namespace

void unit_load_into(CUnit* u, CUnit* t) {
    int slot = -1;
    for (int n = 0; n < transport_loading_slots(t); ++n) {
        if (transport_cargo_unit(t, n) == nullptr) {
            slot = n;
            break;
        }
    }
    // A full transport is no error: the call returns with nothing changed, and the unit stays on
    // the map.
    if (slot < 0) {
        return;
    }
    play_cargo_sound(40, t);
    unit_boarding.raise({u, t});
    // Both ends of the link are set together. unit_leave_transport starts from connected_unit and
    // looks for the unit's id in the slots, so one without the other would leave a stale entry.
    u->connected_unit     = t;
    t->loaded_units[slot] = unit_to_id(u);
    u->status |= kUnitInTransport;
    unit_hide(u);
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, 12, false);
    }
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    // In a carrier the work ends here: the hidden passenger keeps its old position, and it is
    // placed at the transport when it leaves.
    if (!grounded_building(t)) {
        return;
    }
    // Inside a building the passenger stands where the building stands and cannot move by itself.
    u->status = (u->status & ~kUnitCanMove) | kUnitInBuilding;
    unit_update_movement_layer(u);
    const int32_t x = t->sprite != nullptr ? t->sprite->x : t->position_x;
    const int32_t y = t->sprite != nullptr ? t->sprite->y : t->position_y;
    if (subunit_of_subunit_type(u)) {
        CUnit* s  = u->subunit;
        s->status = (s->status & ~kUnitCanMove) | kUnitInBuilding;
        unit_update_movement_layer(s);
    }
    move_unit_to(u, x, y);
}

void unit_leave_transport(CUnit* u, bool move_to_transport) {
    if (!(u->status & kUnitInTransport)) {
        return;
    }
    CUnit* t = u->connected_unit;
    // With the transport already gone there is no slot to clear. A removed passenger still gets
    // its status back, while a normal unload leaves it as it is.
    if (t == nullptr) {
        if (move_to_transport) {
            restore_after_cargo(u);
        }
        return;
    }
    const UnitId id = unit_to_id(u);
    for (int n = 0; n < transport_loading_slots(t); ++n) {
        if (t->loaded_units[n] != id) {
            continue;
        }
        // Showing the unit does not move it, so a caller that passes false must first have put it
        // on its new spot, as unload_unit and transport_release_cargo do through
        // place_beside_transport.
        if (!move_to_transport) {
            play_cargo_sound(43, t);
            unit_unhide(u);
        } else if (t->sprite != nullptr) {
            move_unit_to(u, t->sprite->x, t->sprite->y);
        }
        // Zero marks the slot as empty for the next unit_load_into.
        t->loaded_units[n] = 0;
        break;
    }
    u->connected_unit = nullptr;
    restore_after_cargo(u);
}

namespace {

// The passenger (and its turret) moved to a free spot found from the transport's position; false, with the
// passenger left at that position, when there is none.
bool place_beside_transport(CUnit* u, const CUnit* t) {
    const int32_t tx = t->sprite != nullptr ? t->sprite->x : t->position_x;
    const int32_t ty = t->sprite != nullptr ? t->sprite->y : t->position_y;
    move_unit_to(u, tx, ty);
    int32_t x = 0;
    int32_t y = 0;
    if (!find_free_spot_for_unit(u, tx, ty, &x, &y, nullptr, 1, 0)) {
        return false;
    }
    move_unit_to(u, x, y);
    return true;
}

}  // namespace

bool unload_unit(CUnit* u) {
    // connected_unit also serves other links, such as the one between a missile and its caller, so
    // it is read as a transport only while kUnitInTransport is set.
    CUnit* t = (u->status & kUnitInTransport) ? u->connected_unit : nullptr;
    // The order timer spaces the exits from a carrier. A grounded building ignores it, which lets
    // order_unload_all empty it in one run.
    if (t == nullptr || (t->order_timer != 0 && !grounded_building(t)) || !unit_can_act(t)) {
        return false;
    }
    // The spot comes first: on failure the passenger is still in its slot and hidden, though its
    // position is now the transport's.
    if (!place_beside_transport(u, t)) {
        return false;
    }
    // Until this has run down, the next unload_unit on the same carrier returns false.
    t->order_timer = 15;
    unit_script_resume(u);
    unit_leave_transport(u, false);
    order_unit(u, unit_computer_controlled(u) ? 156 : units_dat.return_to_idle_order[u->unit_type]);
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    if (!grounded_building(t)) {
        // A passenger does not fire or cast the moment it leaves a carrier.
        if (u->unit_type == 83) {
            u->order_timer = 30;
        } else {
            const int ground = unit_ground_weapon(u);
            const int air    = units_dat.air_weapon[u->unit_type];
            if (ground != kNoWeapon) {
                // The weapon starts with its full cooldown, as if it had just fired. The test for
                // kNoWeapon keeps that id from being looked up as a real weapon.
                u->ground_cooldown = static_cast<uint8_t>(unit_weapon_cooldown(u, ground));
            }
            if (air != kNoWeapon) {
                u->air_cooldown = static_cast<uint8_t>(unit_weapon_cooldown(u, air));
            }
            u->spell_cooldown = 30;
        }
    }
    return true;
}

void transport_release_cargo(CUnit* t) {
    for (int n = 0; n < kCargoSlots; ++n) {
        CUnit* c = transport_cargo_unit(t, n);
        // The tests run left to right, so a passenger is moved only when its transport is a bunker
        // on the ground. One that finds no free spot stays in its slot and falls to the loop
        // below.
        if (c != nullptr && t->unit_type == kBunker && grounded_building(t) && place_beside_transport(c, t)) {
            unit_leave_transport(c, false);
            unit_return_to_idle(c);
        }
    }
    // Passengers that got out have already had their slots zeroed by unit_leave_transport, so this
    // loop meets only those left behind.
    for (uint32_t& id : t->loaded_units) {
        if (CUnit* c = unit_from_id(id)) {
            kill_unit(c);
        }
        id = 0;
    }
}

bool find_transport_for_unit(const CUnit* u, CUnit** out) {
    *out         = nullptr;
    bool    some = false;
    int32_t best = 99999999;
    for (CUnit* c = first_player_unit(u->owner); c != nullptr; c = c->player_next) {
        // Both bits must be set, so transports still being built and buildings that cannot move
        // are passed over.
        if (!unit_is_transport(c) ||
            (c->status & (kUnitCompleted | kUnitCanMove)) != (kUnitCompleted | kUnitCanMove)) {
            continue;
        }
        // A transport already on its way to this unit wins at once, before the damage, load and
        // distance tests. The caller must therefore ask unit_can_load_into itself.
        if (c->order_target_unit == u) {
            *out = c;
            return true;
        }
        // A badly damaged transport is only trusted while its shields are full.
        const int32_t max_hp = unit_max_hit_points(c);
        const int32_t hp     = (c->hit_points + 255) >> 8;
        // Hit points are kept in 256ths. A maximum of 38400 gives a limit of 150, and three
        // quarters of that is 112, so 111 hit points fail and 112 pass. A maximum below 256 would
        // shift down to zero, so the current value stands in for it and the test always passes.
        const int32_t limit  = max_hp < 256 ? (hp > 1 ? hp : 1) : (max_hp >> 8);
        if (hp < limit * 3 / 4) {
            const bool full_shields =
                units_dat.shields_enabled[c->unit_type] && (c->shields >> 8) == unit_max_shields(c);
            if (!full_shields) {
                continue;
            }
        }
        // Set before the load and order tests, so that a caller can tell "none fit for use" from
        // "one exists but is busy", where waiting makes sense.
        some = true;
        // A transport that is fetching another unit (94) or unloading (111) is busy and is not
        // drawn away.
        if (!unit_can_load_into(u, c) || c->order_id == 94 || c->order_id == 111) {
            continue;
        }
        // One that already carries cargo to a point (112) is taken only if that point lies in the
        // same region as the place this unit wants to reach.
        if (c->order_id == 112 && region_at(c->order_target_x, c->order_target_y) !=
                                      region_at(u->order_target_x, u->order_target_y)) {
            continue;
        }
        if (c->sprite == nullptr) {
            continue;
        }
        // halt_x and halt_y are in 256ths of a pixel, so 25600 is pixel 100. Of two transports
        // equally far away, the first in the player's list is kept.
        const int32_t d = approx_distance(u->halt_x >> 8, c->sprite->x, u->halt_y >> 8, c->sprite->y);
        if (d < best) {
            best = d;
            *out = c;
        }
    }
    return some;
}

//======================================================================================================
// order handlers
//======================================================================================================
namespace {

bool is_human(const CUnit* u) {
    const PlayerSlot* slot = get_player_slot(player_slots, u->owner);
    return slot != nullptr && slot->type == 2;
}

}  // namespace

// 92: the passenger walks into its target transport.
void order_enter_transport(CUnit* u) {
    CUnit* t = u->order_target_unit;
    // Asked again on every run, since the transport may fill up or be lost while the passenger
    // walks.
    if (t == nullptr || !unit_is_transport(t) || !unit_can_load_into(u, t)) {
        unit_return_to_idle(u);
        return;
    }
    if (u->order_state == 0) {
        // On the first run a transport that can move is told to come as well, so the two meet on
        // the way. State 1 keeps this from being repeated, and a building is simply walked to.
        if (t->order_id != 94 && (t->status & kUnitCanMove)) {
            push_order_front_at_unit(t, 94, u);
            start_next_order(t);
        }
        u->order_state = 1;
    }
    approach_target_unit(u, t);
    if (unit_in_range_of_unit(u, 1, t)) {
        unit_load_into(u, t);
    }
}

// 93: the transport goes to fetch its target.
void order_pick_up_unit(CUnit* t) {
    CUnit* u = t->order_target_unit;
    if (u != nullptr && unit_can_load_into(u, t)) {
        // The driving is left to order 94, which pushes 93 again once it has arrived. The chain
        // ends when the passenger can no longer be loaded, whether it is aboard or the transport
        // is full.
        push_order_front_at_unit(t, 94, u);
        start_next_order(t);
    } else if (unit_computer_controlled(t)) {
        order_unit(t, 156);
    } else {
        unit_return_to_idle(t);
    }
}

// 94: the transport drives to the passenger.
void order_go_pick_up(CUnit* t) {
    CUnit* u = t->order_target_unit;
    // A passenger that is not a human player's must still be waiting in order 96. If it has turned
    // to something else, the transport gives up the trip.
    if (u == nullptr || (!is_human(u) && u->order_id != 96)) {
        unit_return_to_idle(t);
        return;
    }
    // State 1 is a computer player's transport that has arrived. It stands still while the
    // passenger's own order 96 does the loading and gives it its next order.
    if (t->order_state != 0) {
        return;
    }
    if (!unit_can_load_into(u, t)) {
        unit_return_to_idle(t);
        return;
    }
    if (t->order_timer != 0) {
        return;
    }
    // The way to a moving passenger is worked out again only when this timer has run down, not on
    // every run.
    t->order_timer = 7;
    if (!unit_in_range_of_unit(t, 1, u)) {
        move_toward_unit(t, u);
        return;
    }
    stop_unit_here(t);
    // A passenger already walking in (92) or waiting (96) keeps its order, for a new 92 would
    // start again at state 0.
    if (u->order_id != 92 && u->order_id != 96) {
        order_unit_at_unit(u, 92, t);
    }
    if (unit_computer_controlled(t)) {
        t->order_state = 1;
    } else {
        push_order_front_at_unit(t, 93, u);
        start_next_order(t);
    }
}

// 95: the transport calls its target aboard.
void order_call_unit_aboard(CUnit* t) {
    CUnit* u = t->order_target_unit;
    if (u != nullptr && unit_can_load_into(u, t)) {
        order_unit_at_unit(u, 92, t);
    }
    // The transport goes idle either way. Order 92 makes the passenger walk, and that order calls
    // the transport with 94 if it can move.
    unit_return_to_idle(t);
}

// 96: a stranded passenger waits for a transport to fetch it.
void order_wait_for_transport(CUnit* u) {
    if (u->owner == kNeutralPlayer) {
        order_unit(
            u, (u->status & kUnitInTransport) ? kOrderNothing : units_dat.return_to_idle_order[u->unit_type]);
        return;
    }
    if (u->status & kUnitInTransport) {
        return;
    }
    if (ai_unit_pick_target(u, false, false, true)) {
        return;
    }
    CUnit* t = u->order_target_unit;
    if (t == nullptr) {
        CUnit* found = nullptr;
        // False means that no transport is fit for use, and the unit gives up waiting. True with
        // nothing found means that those there are busy or unsuitable, so it stays in this order
        // and searches again on the next run.
        if (!find_transport_for_unit(u, &found)) {
            unit_return_to_idle(u);
            return;
        }
        if (found == nullptr) {
            return;
        }
        u->order_target_unit = found;
        t                    = found;
    }
    if (!unit_is_transport(t) || t->order_target_unit != u || !unit_can_load_into(u, t)) {
        u->order_target_unit = nullptr;
        return;
    }
    if (unit_in_range_of_unit(u, 1, t)) {
        // The passenger's own destination becomes the transport's drop point. It is read before
        // loading, along with the rest of the order still intact.
        const int32_t x = u->order_target_x;
        const int32_t y = u->order_target_y;
        unit_load_into(u, t);
        const int32_t back_x = t->sprite != nullptr ? t->sprite->x : t->position_x;
        const int32_t back_y = t->sprite != nullptr ? t->sprite->y : t->position_y;
        order_unit_at_point(t, 112, x, y);
        // A computer player's transport also gets an order back to the place where it took the
        // unit aboard, queued behind the delivery.
        if (unit_computer_controlled(t)) {
            queue_unit_order_at_point(t, 6, back_x, back_y, false);
        }
        return;
    }
    push_order_front_at_unit(t, 94, u);
    start_next_order(t);
}

// 111: unload: one passenger per run from a carrier, every passenger at once from a building.
void order_unload_all(CUnit* t) {
    const bool building = grounded_building(t);
    // unload_unit sets this timer to 15 after each passenger, which gives the pause between two
    // exits from a carrier.
    if (!building && t->order_timer != 0) {
        return;
    }
    bool found = false;
    bool last  = false;
    for (int n = 0; n < kCargoSlots; ++n) {
        CUnit* c = transport_cargo_unit(t, n);
        if (c == nullptr) {
            continue;
        }
        found = true;
        // Only the latest attempt is kept. That is enough: a carrier makes just one per run, and a
        // building goes idle whatever the result.
        last  = unload_unit(c);
        if (!building) {
            break;
        }
    }
    if (!found) {
        unit_return_to_idle(t);
        return;
    }
    if (!last) {
        // A computer player's carrier stays in this order and reports the failure through the
        // event, while others give up and keep their cargo.
        if (unit_computer_controlled(t) && !building) {
            cargo_found_no_drop_spot.raise({t});
            return;
        }
        unit_return_to_idle(t);
        return;
    }
    // A carrier that still has cargo keeps the order, and the next passenger leaves once the timer
    // has run down.
    if (building || !transport_has_cargo(t)) {
        unit_return_to_idle(t);
    }
}

// 112: carry the cargo to a point, then unload there.
void order_carry_to_point(CUnit* t) {
    // A target unit is turned into a point once, on the first run, so the transport heads for
    // where the target stood then and does not follow it.
    if (t->order_state == 0 && t->order_target_unit != nullptr) {
        CUnit* target        = t->order_target_unit;
        t->order_target_x    = target->sprite != nullptr ? target->sprite->x : target->position_x;
        t->order_target_y    = target->sprite != nullptr ? target->sprite->y : target->position_y;
        t->order_target_unit = nullptr;
        t->order_state       = 1;
    }
    if (flingy_in_range_of_point(unit_flingy(t), 16, t->order_target_x, t->order_target_y)) {
        push_order_front(t, 111);
        start_next_order(t);
        return;
    }
    move_to_point(t, t->order_target_x, t->order_target_y);
}

namespace {

// The constant exists for its initialiser: the comma expression registers the listener at program
// start and yields true. A removed unit that was riding leaves its slot, and one that was not lets
// go of whatever it carried.
[[maybe_unused]] const bool kRemovalHeard =
    (unit_removed.listen(UnitRemovedPlace::transport,
                         [](const UnitRemoved& removed, void*) {
                             if (removed.stage != UnitRemoved::Stage::detaching) {
                                 return;
                             }
                             if (removed.unit->status & kUnitInTransport) {
                                 unit_leave_transport(removed.unit, true);
                             } else {
                                 transport_release_cargo(removed.unit);
                             }
                         }),
     true);

}  // namespace
