/*
 * Runs the worker's round trip: walk to a mineral field or gas building, wait for its single slot,
 * take a load, carry it to a depot, get paid and go back. The longer order functions are small
 * state machines on order_state that move the worker on by issuing the next order. A resource
 * keeps a busy mark and a linked list of waiting workers. A worker whose harvest_target is set
 * holds the slot if in_gather_queue is set, and stands in line if it is clear. Listeners at the
 * end release slots and lines when a worker or resource goes.
 */
#include "units/economy/CUnitHarvest.h"

#include "base/frame_counter.h"
#include "motion/COrder.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_rich_bases.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/combat_events.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/economy/CUnitResourceSearch.h"
#include "units/economy/CUnitWorkerCargo.h"
#include "units/economy/economy_events.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/mods/RaceRules.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr uint16_t kOrderGasReturnMove = 81;
// A gas building about to run dry tells its owner once per load taken: the status text with its notice sound.
constexpr int      kTextGasDepleted     = 875;
constexpr int      kGasDepletedSound    = 20;
constexpr uint16_t kOrderGasWait        = 82;
constexpr uint16_t kOrderGasInside      = 83;
constexpr uint16_t kOrderReturnGas      = 84;
constexpr uint16_t kOrderMineralsMove   = 85;
constexpr uint16_t kOrderMineralsWait   = 86;
constexpr uint16_t kOrderMine           = 87;
// Orders 88 and 89 are clean-up orders pushed to the front of the worker's queue: 88 follows
// mining and gives the slot back, 89 follows waiting and takes the worker out of the line. A
// worker torn from its task thus leaves no stale slot or link behind.
constexpr uint16_t kOrderReleaseSlot    = 88;
constexpr uint16_t kOrderLeaveQueue     = 89;
constexpr uint16_t kOrderReturnMinerals = 90;
constexpr uint16_t kOrderRestore        = 151;

bool worker_disabled(const CUnit* u) {
    return !unit_can_act(u);
}

void halt_and_idle(CUnit* u) {
    stop_unit(u);
    unit_return_to_idle(u);
}

// Harvesting workers pass through each other; order 151 in front of the rest gives the collision back.
void mark_harvesting(CUnit* u) {
    // The order functions call this again and again; the flag makes sure that only the first call
    // queues a restore order.
    if (u->status & kUnitHarvesting) {
        return;
    }
    u->status |= kUnitHarvesting;
    if (u->order_queue_head != nullptr) {
        queue_order_before(u, kOrderRestore, order_target_at_point(0, 0), kNoUnitType, u->order_queue_head);
    } else {
        queue_unit_order_plain(u, kOrderRestore, false);
    }
}

// Takes a worker out of the doubly linked line. A worker that is not in the line, with both links
// null and not the head, changes nothing. harvest_target is left alone, so callers that want the
// worker able to queue again clear it themselves.
void unlink_waiting(CUnit* resource, CUnit* w) {
    CUnit*& head = resource->variant2.resource.first_waiting;
    CUnit*  prev = w->variant2.worker.harvest_prev;
    CUnit*  next = w->variant2.worker.harvest_next;
    if (prev != nullptr) {
        prev->variant2.worker.harvest_next = next;
    } else if (head == w) {
        head = next;
    }
    if (next != nullptr) {
        next->variant2.worker.harvest_prev = prev;
    }
    w->variant2.worker.harvest_prev = nullptr;
    w->variant2.worker.harvest_next = nullptr;
}

// The slot goes back and the next waiting worker takes it.
void give_up_slot(CUnit* w) {
    CUnit* resource = w->variant2.worker.harvest_target;
    // A worker that only waits, or whose slot was already taken back, falls out here, which makes
    // a second call harmless.
    if (!w->variant1.worker.in_gather_queue || resource == nullptr) {
        return;
    }
    w->variant1.worker.in_gather_queue = 0;
    w->variant2.worker.harvest_target  = nullptr;
    // The busy mark must drop before the next worker is started, because start_harvesting_at
    // refuses a busy resource.
    if (resource->variant2.resource.busy != 0) {
        --resource->variant2.resource.busy;
    }
    if (CUnit* next = next_waiting_harvester(resource)) {
        start_harvesting_at(next, resource);
    }
}

// Keeps the field or gas building for the way back: order_return_cargo sends the worker to the
// unit, and the mineral move order searches around the point when the unit is no longer a mineral
// field.
void remember_target(CUnit* u) {
    u->variant1.worker.gather_target_unit = u->order_target_unit;
    u->variant1.worker.gather_target_x    = static_cast<int16_t>(u->order_target_x);
    u->variant1.worker.gather_target_y    = static_cast<int16_t>(u->order_target_y);
}

void walk_to_field(CUnit* u, CUnit* field) {
    u->order_target_unit = field;
    if (field->sprite != nullptr) {
        u->order_target_x = field->sprite->x;
        u->order_target_y = field->sprite->y;
    }
    // State 0 stays if no move target could be set, so the mineral move order tries again on its
    // next run; state 1 means the worker is on its way.
    u->order_state = 0;
    if (set_move_target_unit(u, field)) {
        remember_target(u);
        u->order_state = 1;
    }
}

// Picks the image for a small load; take_resource_load uses the number just below it for a large
// one. 0 means the type yields nothing, and no load is taken.
int cargo_image(int type) {
    if (is_mineral_field_type(type)) {
        return 398;
    }
    switch (mod_gas_building_type(type)) {
        case 110:
            return 404;
        case 149:
            return 402;
        case 157:
            return 400;
        default:
            return 0;
    }
}

}  // namespace

bool is_mineral_field_type(int type) {
    return type >= 176 && type <= 178;
}

bool is_mineral_field(const CUnit* u) {
    return u != nullptr && is_mineral_field_type(u->unit_type);
}

// Covers the mineral fields and type 188 only; gas buildings are tested by unit_is_gas_building.
bool is_resource_type(int type) {
    return is_mineral_field_type(type) || type == 188;
}

bool is_resource_unit(const CUnit* u) {
    return u != nullptr && is_resource_type(u->unit_type);
}

// An unfinished gas building does not count, so workers sent to one are turned away until it is
// complete.
bool unit_is_gas_building(const CUnit* u) {
    return u != nullptr && (u->status & kUnitCompleted) && is_gas_building_type(u->unit_type);
}

bool unit_is_own_gas_building(const CUnit* u, const CUnit* worker) {
    return unit_is_gas_building(u) && u->owner == worker->owner;
}

// Tells whether cargo can be delivered here. Most depots must be complete, but types 132 and 133
// count even when unfinished, and 131 counts unfinished only while it is a morphing building.
bool unit_is_resource_depot(const CUnit* u) {
    if (u == nullptr || !(u->status & kUnitGroundedBuilding) ||
        !(units_dat.flags[u->unit_type] & kTypeResourceDepot)) {
        return false;
    }
    const int t = u->unit_type;
    return (u->status & kUnitCompleted) || t == 132 || t == 133 || (t == 131 && unit_is_morphing_building(u));
}

bool next_order_is_harvesting(const CUnit* u) {
    if (u->order_queue_head == nullptr) {
        return false;
    }
    const int o = u->order_queue_head->order_id;
    // Takes in 79, 81 to 83 and 85 to 89. The two return orders, 84 and 90, are left out: they
    // carry cargo home and do not harvest.
    return o == 79 || o == 81 || (o >= 82 && o <= 89 && o != 84);
}

bool resource_is_busy(const CUnit* resource) {
    return resource->variant2.resource.busy != 0;
}

// Walks the owner's units for a hidden one with order 83 on this building. Order 83 alone is not
// enough, since a worker has it for a moment before it is taken off the map and until its order
// ends after coming out.
CUnit* harvester_inside(const CUnit* gas_building) {
    for (CUnit* u = first_player_unit(gas_building->owner); u != nullptr; u = u->player_next) {
        if (u->order_id == kOrderGasInside && u->order_target_unit == gas_building && u->sprite != nullptr &&
            (u->sprite->flags & kSpriteHidden)) {
            return u;
        }
    }
    return nullptr;
}

// Takes the slot if it is free, otherwise joins the line. State 2 marks the worker as settled, so
// the wait orders do not call this again, and it is the state retry_waiting_harvester looks for.
void harvest_or_wait(CUnit* w, CUnit* resource) {
    w->order_timer = 0;
    w->order_state = 2;
    if (!resource_is_busy(resource)) {
        start_harvesting_at(w, resource);
        return;
    }
    // A worker with a target is already linked; linking it twice would corrupt the list. New
    // workers go in at the head, so the one waiting longest is at the tail.
    if (w->variant2.worker.harvest_target == nullptr) {
        CUnit*& head                    = resource->variant2.resource.first_waiting;
        w->variant2.worker.harvest_prev = nullptr;
        w->variant2.worker.harvest_next = head;
        if (head != nullptr) {
            head->variant2.worker.harvest_prev = w;
        }
        head                              = w;
        w->variant2.worker.harvest_target = resource;
    }
    // If the wait is broken off, this order runs next and takes the worker out of the line.
    push_order_front(w, kOrderLeaveQueue);
}

// Gives the slot to the worker and issues the harvesting order; returns 0 and changes nothing if
// the resource is busy. The worker's current order decides the kind: from the gas wait it goes
// inside, from anything else it mines.
int start_harvesting_at(CUnit* w, CUnit* resource) {
    if (resource_is_busy(resource)) {
        return 0;
    }
    // A worker that still waits in a line (it came back to the resource and found it free) leaves that line
    // before it takes the slot: the slot's end clears its target without looking at the line, and the next
    // wait would link it into the line a second time, which then runs round in a circle.
    if (CUnit* waited = w->variant2.worker.harvest_target;
        waited != nullptr && !w->variant1.worker.in_gather_queue) {
        unlink_waiting(waited, w);
        // The line has been left by hand, so the queued order that would do it has no work any
        // more.
        remove_queued_order(w, kOrderLeaveQueue);
    }
    resource->variant2.resource.busy   = 1;
    w->variant1.worker.in_gather_queue = 1;
    w->variant2.worker.harvest_target  = resource;
    if (w->order_id == kOrderGasWait) {
        order_unit_at_unit(w, kOrderGasInside, resource);
    } else {
        order_unit_at_unit(w, kOrderMine, resource);
        // Mining gets a release order behind it, so an interrupted miner still gives the slot
        // back. The gas order has none and calls give_up_slot itself.
        push_order_front(w, kOrderReleaseSlot);
    }
    // With nothing queued behind the harvest, the worker would have no order to fall back on, so
    // the idle order of its type is added.
    if (w->order_queue_head == nullptr) {
        queue_unit_order_plain(w, units_dat.return_to_idle_order[w->unit_type], false);
    }
    return 1;
}

// Picks the next worker and takes it out of the line, but does not give it the slot; the caller
// does that with start_harvesting_at.
CUnit* next_waiting_harvester(CUnit* resource) {
    CUnit* last = nullptr;
    for (CUnit* w = resource->variant2.resource.first_waiting; w != nullptr;
         w        = w->variant2.worker.harvest_next) {
        if (!worker_disabled(w) && (w->order_id == kOrderGasWait || w->order_id == kOrderMineralsWait)) {
            // The walk goes on to the end and keeps the last match, which is the worker that
            // joined first. With C, B, A from the head and A disabled, B is chosen and A keeps its
            // place.
            last = w;
        }
    }
    if (last != nullptr) {
        unlink_waiting(resource, last);
        last->variant2.worker.harvest_target = nullptr;
        remove_queued_order(last, kOrderLeaveQueue);
    }
    return last;
}

// Breaks off a worker's tie to a resource, whether it waits or holds the slot. Only a holder's
// leaving frees the resource and lets the next worker start.
void stop_harvesting_at(CUnit* resource, CUnit* w) {
    if (w->variant2.worker.harvest_target != resource) {
        return;
    }
    if (!w->variant1.worker.in_gather_queue) {
        unlink_waiting(resource, w);
        w->variant2.worker.harvest_target = nullptr;
        return;
    }
    w->variant1.worker.in_gather_queue = 0;
    w->variant2.worker.harvest_target  = nullptr;
    resource->variant2.resource.busy   = 0;
    if (CUnit* next = next_waiting_harvester(resource)) {
        start_harvesting_at(next, resource);
    }
}

// A worker passed over while disabled stays in the line although the slot may since have become
// free. This gives it another chance, but only if it still waits in state 2, can act and the
// resource is free.
void retry_waiting_harvester(CUnit* w) {
    CUnit* resource = w->variant2.worker.harvest_target;
    if ((w->order_id != kOrderGasWait && w->order_id != kOrderMineralsWait) || w->order_state != 2 ||
        worker_disabled(w) || resource == nullptr || w->variant1.worker.in_gather_queue ||
        !(units_dat.flags[resource->unit_type] & kTypeResourceContainer) || resource_is_busy(resource)) {
        return;
    }
    unlink_waiting(resource, w);
    w->variant2.worker.harvest_target = nullptr;
    remove_queued_order(w, kOrderLeaveQueue);
    start_harvesting_at(w, resource);
}

void clear_harvest_queue(CUnit* resource) {
    CUnit* w = resource->variant2.resource.first_waiting;
    while (w != nullptr) {
        // The link is read before it is cleared, or the rest of the line would be lost.
        CUnit* next                       = w->variant2.worker.harvest_next;
        w->variant2.worker.harvest_prev   = nullptr;
        w->variant2.worker.harvest_next   = nullptr;
        w->variant2.worker.harvest_target = nullptr;
        w                                 = next;
    }
    resource->variant2.resource.first_waiting = nullptr;
    resource->variant2.resource.busy          = 0;
}

// Only unlinks. harvest_target stays set, and while it is set harvest_or_wait will not link the
// worker into a line again.
void leave_harvest_queue(CUnit* resource, CUnit* w) {
    unlink_waiting(resource, w);
}

void update_resource_look(CUnit* resource) {
    const uint16_t amount = resource->variant2.resource.resource_amount;
    // The look drops in steps of 250: 750 and more gives 20, 749 gives 15, 499 gives 14 and 249
    // gives 13. The animation is played only when the step changes, not after each load.
    const uint8_t  look   = amount >= 750 ? 20 : amount >= 500 ? 15 : amount >= 250 ? 14 : 13;
    if (resource->variant2.resource.look != look) {
        resource->variant2.resource.look = look;
        if (resource->sprite != nullptr) {
            sprite_play_animation(resource->sprite, look, false);
        }
    }
}

void leave_gather_queue(CUnit* w) {
    if (CUnit* resource = w->variant2.worker.harvest_target) {
        stop_harvesting_at(resource, w);
    }
}

// Called when a resource goes. Unlike give_up_slot it starts no other worker, since there is
// nothing left to harvest; holders are found by a walk over the unit lists because the resource
// links only its waiting workers.
void end_resource_bookkeeping(CUnit* resource) {
    // Every worker that waits for or holds the slot of a resource that goes lets it go.
    for (CUnit* list : {unit_table.visible_list.head, unit_table.hidden_list.head}) {
        for (CUnit* w = list; w != nullptr; w = w->next) {
            if ((units_dat.flags[w->unit_type] & kTypeWorker) &&
                w->variant2.worker.harvest_target == resource && w->variant1.worker.in_gather_queue) {
                w->variant1.worker.in_gather_queue = 0;
                w->variant2.worker.harvest_target  = nullptr;
            }
        }
    }
    clear_harvest_queue(resource);
}

// Moves one load from the resource to the worker and shows it. The worker may come away with
// nothing, so callers look at carried_kind afterwards to choose the next order.
void take_resource_load(CUnit* resource, CUnit* w) {
    const int image = cargo_image(resource->unit_type);
    if (image == 0) {
        return;
    }
    const bool mineral  = is_mineral_field(resource);
    int        load     = kResourceLoad;
    bool       depletes = true;
    // An endless field gives its load and keeps its amount; a rich one gives a larger load. A game without
    // mutators never asks either.
    if (game_mutators_on()) {
        load     = rich_gather_amount(unit_index(resource), !mineral);
        depletes = !resource_is_endless(!mineral);
        mark_rich_carrier(unit_index(w), unit_index(resource));
    }
    if (depletes) {
        uint16_t& amount = resource->variant2.resource.resource_amount;
        // The rest is smaller than a load. A mineral field gives what it has and dies: with 5 left
        // and a load of 8, the worker carries 5. A gas building stays and gives 2 on this and each
        // later trip.
        if (amount < load) {
            if (mineral) {
                load = amount & 0xFF;
                kill_unit(resource);
            } else {
                load = 2;
            }
            amount = 0;
        } else {
            amount = static_cast<uint16_t>(amount - load);
            if (mineral) {
                if (amount == 0) {
                    kill_unit(resource);
                } else {
                    update_resource_look(resource);
                }
            } else if (amount < kResourceLoad) {
                // Tested after the load is taken off, so the notice comes with the load that
                // leaves less than a normal one. Trips to a building that cannot fill the load
                // take the branch above and raise no notice.
                player_notice_due.raise({resource->owner, kGasDepletedSound, kTextGasDepleted});
            }
        }
    }
    if (load == 0) {
        return;
    }
    // An old load is replaced, not added to; its image has to go first or the worker would show
    // two.
    if (w->carried_kind == kCarryGas || w->carried_kind == kCarryMinerals) {
        remove_cargo_image(w);
        w->carried_kind = kCarryNothing;
    }
    // For minerals, a load of 8 shows image 397 and a load of 5 shows 398.
    show_cargo_image(w, load > 7 ? image - 1 : image);
    w->carried_kind = mineral ? kCarryMinerals : kCarryGas;
    // The classic delivery adds nothing of its own here; a cheater level adds its share of the load.
    w->variant1.worker.carried_amount =
        static_cast<uint8_t>(load + harvest_bonus(w, static_cast<uint32_t>(load), 0));
}

uint8_t player_income_ramp[kIncomeRampSlots] = {};

// Gives the extra amount a delivery earns under the owner's income ramp. An active ramp replaces
// classic_extra instead of adding to it; with ramp 0, no worker or an owner outside the table,
// classic_extra comes back unchanged.
uint8_t harvest_bonus(const CUnit* worker, uint32_t amount, uint8_t classic_extra) {
    if (worker == nullptr || worker->owner >= kIncomeRampSlots) {
        return classic_extra;
    }
    const int kind = player_income_ramp[worker->owner];
    if (kind == 0) {
        return classic_extra;
    }
    // d is the income in thousandths of the load and grows with game time. Kind 1 stays at 1000 up
    // to second 178, then climbs to 1500 at second 1786; other kinds start at 1200 and reach 2000
    // at the same second. At second 1000, kind 1 gives 1000 + 552000 / 2160 = 1255.
    const int64_t c = elapsed_game_seconds;
    int64_t       d = 0;
    if (kind == 1) {
        d = c <= 178 ? 1000 : c >= 1786 ? 1500 : 1000 + (672 * c - 120000) / 2160;
    } else {
        d = c < 1786 ? 1200 + 672 * c / 1500 : 2000;
    }
    const int64_t x = worker->sprite != nullptr ? worker->sprite->x : worker->position_x;
    const int64_t y = worker->sprite != nullptr ? worker->sprite->y : worker->position_y;
    // A spread value from 0 to 999 made from time and position. It decides how the fraction is
    // rounded without drawing on a random generator, so the same state gives the same result.
    int64_t       r = (97 * c + 31 * x + 17 * y) % 1000;
    // The remainder of a negative sum is negative in C++; this brings it back into range.
    if (r < 0) {
        r += 1000;
    }
    // With d at 1200 and a load of 8, the share is 1600 thousandths: r below 400 gives 1, r from
    // 400 gives 2, which averages out near 1.6.
    return static_cast<uint8_t>(((d - 1000) * static_cast<int64_t>(amount) + r) / 1000);
}

// Pays the load into the owner's stock and running total and announces it. Kind and amount are
// cleared at the end, so a second call pays nothing.
void deliver_cargo(CUnit* w) {
    remove_cargo_image(w);
    const int32_t amount = w->variant1.worker.carried_amount;
    if (w->carried_kind == kCarryGas) {
        *player_gas_entry(player_gas, w->owner) += amount;
        *player_gas_total_entry(player_gas_total, w->owner) += amount;
        resources_delivered.raise({w->owner, 0, amount});
    } else if (w->carried_kind == kCarryMinerals) {
        *player_minerals_entry(player_minerals, w->owner) += amount;
        *player_minerals_total_entry(player_minerals_total, w->owner) += amount;
        resources_delivered.raise({w->owner, amount, 0});
    }
    w->carried_kind                   = kCarryNothing;
    w->variant1.worker.carried_amount = 0;
}

// Finds where a worker comes out of a gas building, preferably on the side facing its depot, and
// which way it then faces. False means no free spot was found; the caller must not use x and y
// then.
bool gas_exit_spot(CUnit* w, CUnit* building, int32_t* x, int32_t* y, uint8_t* direction) {
    CUnit* depot = find_return_depot(w);
    // Without a depot or building to aim by, the search starts at the worker's own position and
    // its facing is kept.
    if (depot == nullptr || building == nullptr || building->sprite == nullptr || depot->sprite == nullptr) {
        *direction = w->facing;
        return find_free_spot_for_unit(w, w->sprite->x, w->sprite->y, x, y, nullptr, 1, 0);
    }
    const int32_t bx = building->sprite->x;
    const int32_t by = building->sprite->y;
    const uint8_t d  = direction_to_point(bx, by, depot->sprite->x, depot->sprite->y);
    // The box in which the worker's centre touches the building.
    const UnitBounds& b = units_dat.bounds[building->unit_type];
    // Each side of the box adds the worker's opposite extent and one pixel. For a building centred
    // at x 1000 with a right bound of 63 and a worker with a left bound of 11, the right side lies
    // at 1000 + 63 + 11 + 1 = 1075.
    const UnitBounds& e = units_dat.bounds[w->unit_type];
    const FinderRect  touch{bx - b.left - e.right - 1, by - b.up - e.down - 1, bx + b.right + e.left + 1,
                           by + b.down + e.up + 1};
    // The way to the depot, moved 32 pixels to its left, leaves the touch box at the wanted point.
    const DirectionVector side = direction_to_vector(static_cast<uint8_t>(d - 64), 32);
    ClipSegment           way{static_cast<int16_t>(bx + side.x), static_cast<int16_t>(by + side.y),
                    static_cast<int16_t>(depot->sprite->x + side.x),
                    static_cast<int16_t>(depot->sprite->y + side.y)};
    // If the shifted way misses the box, the building's centre remains the wanted point. After a
    // hit, the second end of the clipped way is the one towards the depot.
    int32_t               wx = bx;
    int32_t               wy = by;
    if (clip_segments(&way, 1, touch) == 1) {
        wx = way.x2;
        wy = way.y2;
    }
    *direction = d;
    // The box around the building is tried first, so the worker appears close to it; only when
    // that is full may the spot lie farther off.
    return find_free_spot_for_unit(w, wx, wy, x, y, &touch, 1, 0x8000) ||
           find_free_spot_for_unit(w, wx, wy, x, y, nullptr, 1, 0x8000);
}

//======================================================================================================
// the orders of the cycle
//======================================================================================================
void order_harvest_minerals_move(CUnit* u) {
    if (u->carried_kind == kCarryPowerup) {
        halt_and_idle(u);
        return;
    }
    mark_harvesting(u);
    // The target is gone or is no mineral field, so another is sought near the remembered point,
    // or near the worker if none is kept. The point is cleared once used; walk_to_field stores a
    // new one.
    if (!is_mineral_field(u->order_target_unit)) {
        int32_t x = u->sprite->x;
        int32_t y = u->sprite->y;
        if (u->variant1.worker.gather_target_x != 0 || u->variant1.worker.gather_target_y != 0) {
            x                                  = u->variant1.worker.gather_target_x;
            y                                  = u->variant1.worker.gather_target_y;
            u->variant1.worker.gather_target_x = 0;
            u->variant1.worker.gather_target_y = 0;
        }
        CUnit* field = find_mineral_field_near(u, x, y);
        if (field == nullptr) {
            halt_and_idle(u);
            return;
        }
        u->order_target_unit = field;
        u->order_target_x    = field->sprite->x;
        u->order_target_y    = field->sprite->y;
        u->order_state       = 0;
    }
    CUnit* field = u->order_target_unit;
    switch (u->order_state) {
        case 0:
            walk_to_field(u, field);
            return;
        case 1: {
            // Within 10 pixels the worker already looks at whether the field is taken, so it can
            // turn to a free one before it has fully arrived.
            if (unit_box_distance(u, field) > 10 && unit_at_move_target(u) == 0) {
                return;
            }
            if (resource_is_busy(field)) {
                CUnit* free_field = find_free_mineral_field_near(u, u->sprite->x, u->sprite->y, false);
                if (free_field != nullptr && free_field != field) {
                    walk_to_field(u, free_field);
                    return;
                }
            }
            // The field is free, or no other free one was found: the worker goes all the way and,
            // if need be, waits there.
            u->order_state = 3;
            return;
        }
        case 3: {
            if (unit_at_move_target(u) == 0) {
                return;
            }
            // The way was blocked for good, so any near field will do, busy or not; with none the
            // worker stops.
            if (u->status & kUnitMoveGaveUp) {
                CUnit* other = find_mineral_field_near(u, u->sprite->x, u->sprite->y);
                if (other == nullptr) {
                    halt_and_idle(u);
                } else {
                    walk_to_field(u, other);
                }
                return;
            }
            if (u->carried_kind == kCarryMinerals) {
                order_unit(u, kOrderReturnMinerals);
                return;
            }
            // order_mine_minerals starts only once the worker faces its waypoint, so the waypoint
            // is put on the field here.
            set_unit_waypoint(u, u->order_target_x, u->order_target_y);
            order_unit_at_unit(u, kOrderMineralsWait, field);
            return;
        }
        default:
            return;
    }
}

void order_harvest_minerals_wait(CUnit* u) {
    if (!is_mineral_field(u->order_target_unit)) {
        order_unit(u, kOrderMineralsMove);
        return;
    }
    // Runs once per wait, because harvest_or_wait leaves state 2. After that the worker is started
    // from outside, by a slot handed on or by retry_waiting_harvester.
    if (u->order_state == 0) {
        harvest_or_wait(u, u->order_target_unit);
    }
}

// State 0 turns the worker to the field, state 4 starts the mining animation and the timer of 75,
// and state 5 takes the load when the timer has run out.
void order_mine_minerals(CUnit* u) {
    CUnit* field = u->order_target_unit;
    if (!is_mineral_field(field)) {
        // The field vanished during mining. The slot is given up here, so the queued release order
        // is dropped, and the move order looks for another field.
        give_up_slot(u);
        remove_queued_order(u, kOrderReleaseSlot);
        order_unit(u, kOrderMineralsMove);
        return;
    }
    mark_harvesting(u);
    switch (u->order_state) {
        case 0:
            if (unit_faces_target_waypoint(u)) {
                u->order_target_x = u->next_target_waypoint_x;
                u->order_target_y = u->next_target_waypoint_y;
                u->order_state    = 4;
            }
            return;
        case 4:
            if (u->sprite != nullptr) {
                sprite_play_animation(u->sprite, 15, false);
            }
            u->order_timer = 75;
            u->order_state = 5;
            return;
        case 5:
            if (u->order_timer != 0) {
                return;
            }
            if (u->sprite != nullptr) {
                sprite_play_animation(u->sprite, 8, false);
            }
            take_resource_load(field, u);
            // Taking the load comes first, so the next worker starts on a field whose amount is up
            // to date. If the field's removal has already cleared the slot, give_up_slot simply
            // returns.
            give_up_slot(u);
            remove_queued_order(u, kOrderReleaseSlot);
            order_unit(u, u->carried_kind == kCarryMinerals ? kOrderReturnMinerals : kOrderMineralsMove);
            return;
        default:
            return;
    }
}

void order_release_harvest_slot(CUnit* u) {
    give_up_slot(u);
    end_uninterruptible_order(u);
}

void order_leave_harvest_queue(CUnit* u) {
    CUnit* resource = u->variant2.worker.harvest_target;
    // A worker that has won the slot meanwhile is no longer in the line and keeps its target.
    if (resource != nullptr && !u->variant1.worker.in_gather_queue) {
        unlink_waiting(resource, u);
        u->variant2.worker.harvest_target = nullptr;
    }
    end_uninterruptible_order(u);
}

void order_harvest_gas_move(CUnit* u) {
    if (u->carried_kind == kCarryPowerup) {
        halt_and_idle(u);
        return;
    }
    mark_harvesting(u);
    CUnit* target = u->order_target_unit;
    if (u->order_state == 0) {
        if (target == nullptr) {
            halt_and_idle(u);
            return;
        }
        // A mineral field as target is handed over to the mineral order instead of being refused.
        if (is_mineral_field(target)) {
            order_unit_at_unit(u, kOrderMineralsMove, target);
            return;
        }
        if (set_move_target_unit(u, target)) {
            u->order_state = 3;
            remember_target(u);
        }
        return;
    }
    const int arrived = unit_at_move_target(u);
    if (arrived == 0) {
        return;
    }
    if (!unit_is_own_gas_building(target, u)) {
        halt_and_idle(u);
    } else if (arrived == 2) {
        // Result 2 is a failed approach: the move is set up afresh from state 0.
        u->order_state = 0;
    } else if (u->carried_kind == kCarryGas) {
        order_unit(u, kOrderReturnGas);
    } else {
        // The wait order comes even if the building is free; it then lets the worker in through
        // harvest_or_wait.
        order_unit_at_unit(u, kOrderGasWait, target);
    }
}

void order_harvest_gas_wait(CUnit* u) {
    if (u->carried_kind == kCarryPowerup || !unit_is_own_gas_building(u->order_target_unit, u)) {
        halt_and_idle(u);
        return;
    }
    if (u->order_state == 0) {
        harvest_or_wait(u, u->order_target_unit);
    }
}

// Takes the worker off the map, holds it for a timer of 37 and brings it out with its load. The
// slot stays taken until it is out, so one worker at a time is inside.
void order_harvest_gas_inside(CUnit* u) {
    if (u->carried_kind == kCarryPowerup) {
        halt_and_idle(u);
        return;
    }
    CUnit*     building = u->order_target_unit;
    const bool visible  = u->sprite != nullptr && !(u->sprite->flags & kSpriteHidden);
    // Ownership is checked only while the worker is visible. A hidden one goes on to the exit code
    // even if the building is lost, or it would stay off the map.
    if (visible && !unit_is_own_gas_building(building, u)) {
        stop_unit(u);
        give_up_slot(u);
        end_uninterruptible_order(u);
        return;
    }
    mark_harvesting(u);
    if (u->order_state == 0) {
        unit_take_off_map(u, true);
        u->order_timer = 37;
        u->order_state = 5;
        return;
    }
    if (u->order_state != 5 || u->order_timer != 0) {
        return;
    }
    int32_t x;
    int32_t y;
    uint8_t direction;
    if (!gas_exit_spot(u, building, &x, &y, &direction)) {
        // No room outside: the worker stays hidden, keeps the slot and tries again when the timer
        // of 18 has run out.
        u->order_timer = 18;
        return;
    }
    // Direction and place are set before the unit is shown, so it does not appear at its old
    // position first.
    flingy_set_direction(unit_flingy(u), direction);
    move_unit_to(u, x, y);
    unit_show(u);
    if (building != nullptr) {
        take_resource_load(building, u);
    }
    give_up_slot(u);
    // The restore order is taken out and put back in front after the next order has been queued.
    // Collision thus returns as soon as the worker is out, before it sets off with the gas.
    remove_queued_order(u, kOrderRestore);
    if (u->carried_kind == kCarryGas) {
        queue_unit_order_plain(u, kOrderReturnGas, false);
    } else if (u->order_queue_head == nullptr) {
        queue_unit_order_plain(u, units_dat.return_to_idle_order[u->unit_type], false);
    }
    push_order_front(u, kOrderRestore);
    end_uninterruptible_order(u);
}

// Carries gas or minerals to a depot: state 0 chooses the depot and sets the move, state 1 waits
// for arrival. The cargo is kept until the worker arrives, so a lost depot costs only the detour.
void order_return_cargo(CUnit* u) {
    if (u->carried_kind != kCarryGas && u->carried_kind != kCarryMinerals) {
        unit_return_to_idle(u);
        return;
    }
    mark_harvesting(u);
    if (u->order_target_unit != nullptr && !unit_is_resource_depot(u->order_target_unit)) {
        u->order_state       = 0;
        u->order_target_unit = nullptr;
    }
    if (u->order_state == 0) {
        if (u->order_target_unit == nullptr) {
            CUnit* depot = find_return_depot(u);
            if (depot == nullptr) {
                if (u->ai != nullptr) {
                    order_unit(u, kOrderComputerIdle);
                } else {
                    // Without a depot a player's worker keeps its cargo and order and looks again
                    // after a wait of 75; a computer's worker goes back to its idle order.
                    u->order_process_timer = 75;
                }
                return;
            }
            u->order_target_unit = depot;
        }
        if (set_move_target_unit(u, u->order_target_unit)) {
            u->order_state = 1;
        }
        return;
    }
    const int arrived = unit_at_move_target(u);
    if (arrived == 2) {
        // The depot could not be reached, so the target is dropped and the next run searches
        // again.
        u->order_target_unit = nullptr;
        u->order_state       = 0;
        return;
    }
    if (arrived != 1) {
        return;
    }
    // Depot and cargo kind are read first, since the new order may replace the target and
    // deliver_cargo clears the kind.
    CUnit*     depot = u->order_target_unit;
    const bool gas   = u->carried_kind == kCarryGas;
    CUnit*     back  = u->variant1.worker.gather_target_unit;
    // A computer's worker goes to its idle order. Others return to the remembered unit, or get the
    // move order without a target if there is none.
    if (u->ai != nullptr) {
        order_unit(u, kOrderComputerIdle);
    } else if (back != nullptr) {
        order_unit_at_unit(u, gas ? kOrderGasReturnMove : kOrderMineralsMove, back);
    } else {
        order_unit(u, gas ? kOrderGasReturnMove : kOrderMineralsMove);
    }
    deliver_cargo(u);
    if (depot != nullptr && depot->unit_type >= 131 && depot->unit_type <= 133) {
        cargo_delivered_at_hall.raise({depot, u});
    }
}

namespace {

// The listeners are registered while this constant is initialised at program start; the comma
// expression only supplies a value for it.
[[maybe_unused]] const bool kRemovalHeard =
    (unit_forgotten.listen(UnitForgottenPlace::gather_queue,
                           [](const UnitForgotten& forgotten, void*) {
                               // Only worker types are looked at, because the gather fields belong
                               // to the worker part of the unit's variant data.
                               if (forgotten.hidden_too &&
                                   (units_dat.flags[forgotten.unit->unit_type] & kTypeWorker)) {
                                   leave_gather_queue(forgotten.unit);
                               }
                           }),
     unit_removed.listen(
         UnitRemovedPlace::resource,
         [](const UnitRemoved& removed, void*) {
             const int type = removed.unit->unit_type;
             // Acts only at the going stage and only for types that can have harvesters: mineral
             // fields, type 188 and gas buildings.
             if (removed.stage == UnitRemoved::Stage::going &&
                 ((type >= 176 && type <= 178) || type == 188 || is_gas_building_type(type))) {
                 end_resource_bookkeeping(removed.unit);
             }
         }),
     true);

}  // namespace

namespace {

// A worker's timed state ended: a worker that waits to harvest tries again.
void worker_back_to_harvest(const WorkerEffectEnded& ended, void*) {
    // Needed because next_waiting_harvester skips disabled workers; without this retry one could
    // stand at a free resource until another worker gave up the slot.
    retry_waiting_harvester(ended.worker);
}
[[maybe_unused]] const bool kWorkerEffectEndedHeard =
    (worker_effect_ended.listen(WorkerEffectEndedPlace::harvest, worker_back_to_harvest), true);

}  // namespace
