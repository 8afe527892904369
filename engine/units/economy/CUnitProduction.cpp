/*
 * Keeps a unit's circular build queue and turns its current entry into a finished unit. Entries
 * come in through `queue_type`, are started and finished by `unit_train_step`, and are taken out
 * by the cancel functions, which close the gap left behind. These paths share `build_queue_slot`,
 * `current_build_unit` and `secondary_order_state`, and a set `current_build_unit` belongs to the
 * current entry. A finished unit follows the rally point stored in its producer, and a change of
 * owner empties the queue.
 */
#include "units/economy/CUnitProduction.h"

#include "base/play_shown_changes.h"
#include "base/player_slot.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitResearch.h"
#include "units/economy/economy_events.h"
#include "units/events/unit_events.h"
#include "units/events/unit_work_events.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

namespace {

// Callers count entries by distance from the current one, while the array and the raised events
// use fixed indexes. With `build_queue_slot` at 3, distance 1 is index 4 and distance 2 wraps to
// index 0.
int slot_at(const CUnit* u, int n) {
    return (u->build_queue_slot + n) % kBuildQueueSize;
}

bool is_building_type(int type) {
    return type >= 0 && type < kUnitTypeRoom && (units_dat.flags[type] & kTypeBuilding) != 0;
}

bool is_shell(int type) {
    return type == 36 || type == 59 || type == 97;
}

// The first empty slot from the current one, as a distance from it; -1 when the queue is full.
int first_free_slot(const CUnit* u) {
    for (int n = 0; n < kBuildQueueSize; ++n) {
        if (u->build_queue[slot_at(u, n)] == kNoUnitType) {
            return n;
        }
    }
    return -1;
}

// Returns the array index that was filled, or -1 with the queue unchanged. `spend_pending_cost` is
// given no type, so it depends on the affordability test just before it having set the cost.
int queue_type(CUnit* u, int type) {
    const int n = first_free_slot(u);
    if (n < 0 || !can_afford_unit(u->owner, type, n == 0, true)) {
        return -1;
    }
    const int slot       = slot_at(u, n);
    u->build_queue[slot] = static_cast<uint16_t>(type);
    if (!is_building_type(type)) {
        spend_pending_cost(u->owner);
    }
    return slot;
}

void play(CUnit* u, int animation) {
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, animation, false);
    }
}

}  // namespace

bool unit_queue_production(CUnit* u, int type) {
    return queue_type(u, type) >= 0;
}

bool unit_queue_production_for(CUnit* u, int type, int kind, void* owner) {
    const int slot = queue_type(u, type);
    if (slot < 0) {
        return false;
    }
    production_slot_changed.raise({u, ProductionSlotChanged::Change::queued, slot, 0, kind, owner});
    return true;
}

void unit_cancel_queue_slot(CUnit* u, int n) {
    if (n < 0 || n >= kBuildQueueSize) {
        return;
    }
    const int slot = slot_at(u, n);
    const int type = u->build_queue[slot];
    if (type == kNoUnitType) {
        return;
    }
    // Once the current entry has a unit under construction, undoing it is left to
    // `unit_cancel_construction`; the refund below is for entries that have not started.
    if (n == 0 && u->current_build_unit != nullptr) {
        unit_cancel_construction(u->current_build_unit);
    } else if (!is_building_type(type)) {
        refund_unit_type_cost(u->owner, type);
    }
    if (n == kBuildQueueSize - 1) {
        u->build_queue[slot] = kNoUnitType;
        production_slot_changed.raise({u, ProductionSlotChanged::Change::closed, slot});
        return;
    }
    // The later entries move up one slot each, up to the first empty one.
    int last = slot;
    // With the current slot at 3 and entries in slots 3, 4 and 0, cancelling n = 1 copies slot 0
    // into slot 4, stops at the empty slot 1 and then clears slot 0, the last one copied from.
    for (int k = n; k < kBuildQueueSize - 1; ++k) {
        const int from = slot_at(u, k + 1);
        if (u->build_queue[from] == kNoUnitType) {
            break;
        }
        u->build_queue[slot_at(u, k)] = u->build_queue[from];
        production_slot_changed.raise({u, ProductionSlotChanged::Change::moved, from, slot_at(u, k)});
        last = from;
    }
    u->build_queue[last] = kNoUnitType;
    // Nothing moved, so no `moved` event has told listeners about this slot.
    if (last == slot) {
        production_slot_changed.raise({u, ProductionSlotChanged::Change::closed, slot});
    }
}

// The queue has no gaps from the current slot on, so the first filled entry met from the far end
// is the one queued last.
void unit_cancel_last_queue_entry(CUnit* u) {
    for (int n = kBuildQueueSize - 1; n >= 0; --n) {
        if (u->build_queue[slot_at(u, n)] != kNoUnitType) {
            unit_cancel_queue_slot(u, n);
            return;
        }
    }
}

// Pays back the waiting entries first, then deals with the current one, whose started unit is
// cancelled instead of refunded here. Unlike `unit_cancel_queue_slot`, it moves no entries and
// raises no slot events itself.
void unit_clear_queue(CUnit* u) {
    for (int n = kBuildQueueSize - 1; n >= 1; --n) {
        const int type = u->build_queue[slot_at(u, n)];
        if (type != kNoUnitType && !is_building_type(type)) {
            refund_unit_type_cost(u->owner, type);
        }
    }
    const int current = u->build_queue[u->build_queue_slot];
    if (current != kNoUnitType) {
        if (u->current_build_unit != nullptr) {
            unit_cancel_construction(u->current_build_unit);
        } else if (!is_building_type(current)) {
            refund_unit_type_cost(u->owner, current);
        }
    }
    for (uint16_t& slot : u->build_queue) {
        slot = kNoUnitType;
    }
    u->build_queue_slot = 0;
}

bool worker_on_build_order(const CUnit* unit) {
    const int order = unit->order_id;
    return order == 25 || order == 26 || order == 30 || order == 31 || order == 70;
}

int unit_queued_count(const CUnit* u, int type) {
    const int current = u->build_queue[u->build_queue_slot];
    // A worker's entry counts only until its building exists: from then on `unit_work_target`
    // returns that building and the count drops to 0.
    if (units_dat.flags[u->unit_type] & kTypeWorker) {
        return unit_work_target(u) == nullptr && current == type && worker_on_build_order(u) ? 1 : 0;
    }
    // For these units only the current slot is compared, so the answer is 0 or 1 whatever the
    // other slots hold.
    if (is_shell(u->unit_type) || u->order_id == 43 || u->order_id == 45) {
        return current == type ? 1 : 0;
    }
    int count = 0;
    for (uint16_t entry : u->build_queue) {
        count += entry == type ? 1 : 0;
    }
    return count;
}

int unit_hangar_children_queued(const CUnit* u) {
    int count = 0;
    for (uint16_t entry : u->build_queue) {
        count += entry == 73 || entry == 85 ? 1 : 0;
    }
    return count;
}

int unit_build_progress(const CUnit* u) {
    // A shell or a morphing building still has its old `unit_type`; the type it is turning into,
    // whose build time matters, is in the current queue slot.
    const int     type  = is_shell(u->unit_type) || unit_is_morphing_building(u)
                              ? u->build_queue[u->build_queue_slot]
                              : u->unit_type;
    const int32_t total = type >= 0 && type < kUnitTypeRoom ? units_dat.build_time[type] : 0;
    // A type that takes no time is done at once; a remaining time past the total counts as no progress.
    if (total == 0) {
        return 100;
    }
    // With a total of 600 and 450 left, 150 is done, which gives 25 percent, rounded down.
    const int32_t done = total - u->build_time_left;
    return done <= 0 ? 0 : done * 100 / total;
}

// The place to look depends on the order: worker orders keep the building in `order_target_unit`,
// while producers keep theirs in `current_build_unit`. The main order is tested before the
// secondary one.
CUnit* unit_work_target(const CUnit* u) {
    const int o = u->order_id;
    if (o == 30 || o == 33 || o == 34) {
        return u->order_target_unit;
    }
    // Under order 31 the target counts only while it is unfinished, so a completed one falls
    // through to the secondary order tests.
    if (o == 31 && (u->status & kUnitGroundedBuilding) && u->order_target_unit != nullptr &&
        !(u->order_target_unit->status & kUnitCompleted)) {
        return u->order_target_unit;
    }
    if (u->secondary_order_id == kOrderTrain || u->secondary_order_id == 63) {
        return u->current_build_unit;
    }
    if (u->variant1.building.addon != nullptr && (u->status & kUnitGroundedBuilding) &&
        u->secondary_order_id == 37) {
        return u->current_build_unit;
    }
    return nullptr;
}

// A producer that is its own rally unit, or whose rally x is 0, has no rally point, and the new
// unit stays where it came out.
void send_to_rally_point(CUnit* unit, CUnit* producer) {
    if (!type_has_rally_point(producer) || producer->variant3.rally.unit == producer ||
        producer->variant3.rally.x == 0) {
        return;
    }
    CUnit* rally = producer->variant3.rally.unit;
    // A rally unit of another owner is not followed; the unit goes to the coordinates stored when
    // that rally was set.
    if (rally != nullptr && rally->owner == unit->owner) {
        order_unit_at_unit(unit, 49, rally);
    } else {
        order_unit_at_point(unit, 6, producer->variant3.rally.x, producer->variant3.rally.y);
    }
}

// A null target stores the unit itself, which `send_to_rally_point` reads as no rally. The
// position is copied once and does not follow a target that moves later.
void set_rally_unit(CUnit* unit, CUnit* target) {
    CUnit* t                  = target != nullptr ? target : unit;
    unit->variant3.rally.unit = t;
    if (t->sprite != nullptr) {
        unit->variant3.rally.x = t->sprite->x;
        unit->variant3.rally.y = t->sprite->y;
    }
}

void set_rally_point(CUnit* unit, int32_t x, int32_t y) {
    unit->variant3.rally.unit = nullptr;
    unit->variant3.rally.x    = x;
    unit->variant3.rally.y    = y;
}

void show_rally_point(const CUnit* unit) {
    const int32_t x = unit->variant3.rally.x;
    const int32_t y = unit->variant3.rally.y;
    // A rally on the unit's own position, as `set_rally_unit` leaves it for a null target, raises
    // nothing.
    if ((x != 0 || y != 0) && unit->sprite != nullptr && (x != unit->sprite->x || y != unit->sprite->y)) {
        rally_point_shown.raise({unit, x, y});
    }
}

// Runs in three states: 0 starts an entry, 1 tries again after a failed start, and 2 builds the
// unit in `current_build_unit`. Finishing or failing returns to 0, where the next call takes the
// following entry or, with none left, ends the secondary order.
void unit_train_step(CUnit* u) {
    if (unit_type_race(u->unit_type) == 0 && u->unit_type != 130) {
        return;
    }
    const int state = u->secondary_order_state;
    if (state <= 1) {
        const int type = u->build_queue[u->build_queue_slot];
        if (type == kNoUnitType) {
            unit_set_secondary_order(u, kOrderNothing);
            play(u, 20);
            return;
        }
        const int t = u->unit_type;
        // Training needs a grounded building, except for these producer types, which do not have
        // to be one.
        if (!(u->status & kUnitGroundedBuilding) && t != 36 && t != 72 && t != 81 && t != 82 && t != 83) {
            return;
        }
        // The last argument is true only on the first try, which lets the supply check tell it
        // from the repeated tries in state 1.
        if (check_unit_supply(u->owner, type, state == 0) && u->sprite != nullptr) {
            CUnit* made = create_unit_with_subunit(type, u->sprite->x, u->sprite->y, u->owner);
            if (made != nullptr) {
                u->current_build_unit    = made;
                u->secondary_order_state = 2;
                play(u, 19);
                return;
            }
            report_unit_error(u->owner);
        }
        // The entry stays queued and paid for, so a later call tries it again.
        u->current_build_unit    = nullptr;
        u->secondary_order_state = 1;
        return;
    }
    if (state != 2) {
        return;
    }
    CUnit* made = u->current_build_unit;
    if (made != nullptr) {
        const bool placed = unit_build_step(made, unit_hit_point_gain(made), true);
        if (placed && !(made->status & kUnitCompleted)) {
            return;
        }
        if (!placed) {
            // `current_build_unit` must still be set here, so that the cancel goes through
            // `unit_cancel_construction` rather than the plain refund.
            unit_cancel_queue_slot(u, 0);
        } else {
            // Listeners hear this while the finished type is still in the current slot, which is
            // emptied only below.
            unit_trained.raise({u, made});
            if (made->unit_type == 14) {
                unit_take_off_map(made, true);
            } else if (type_has_rally_point(u)) {
                send_to_rally_point(made, u);
            }
            production_slot_changed.raise({u, ProductionSlotChanged::Change::closed, u->build_queue_slot});
            u->build_queue[u->build_queue_slot] = kNoUnitType;
            // Finishing moves the start of the queue instead of the entries: from slot 4 it goes
            // on to slot 0.
            u->build_queue_slot = static_cast<uint8_t>((u->build_queue_slot + 1) % kBuildQueueSize);
        }
    }
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    // Also reached when the unit in the making is gone; its entry is then still queued, and state
    // 0 starts it afresh.
    u->current_build_unit    = nullptr;
    u->secondary_order_state = 0;
}

namespace {

// A unit passing to another player stops what it makes for its old owner: a building's queue (played out
// with its cancel animation when it held a unit), research and upgrade, and a hangar's children in training.
void owner_changing_heard(const UnitOwnerChanging& changing, void*) {
    // Refunds go to `u->owner`, so this has to run while that field still names the old owner.
    CUnit* u = changing.unit;
    if (units_dat.flags[u->unit_type] & kTypeBuilding) {
        if (unit_queue_entry(u, 0) != kNoUnitType && unit_type_is_valid(unit_queue_entry(u, 0))) {
            unit_clear_queue(u);
            if (u->sprite != nullptr) {
                sprite_play_animation(u->sprite, 20, false);
            }
        }
        unit_cancel_research(u);
        unit_cancel_upgrade(u);
    }
    const int t = u->unit_type;
    if (t == 72 || (t >= 81 && t <= 83)) {
        unit_clear_queue(u);
    }
}

// The initializer exists for its side effect: it registers both listeners at program start, and
// the comma expression then yields true.
[[maybe_unused]] const bool kRallyHeard =
    (unit_owner_changing.listen(UnitOwnerChangingPlace::production, owner_changing_heard),
     rally_unit_chosen.listen(RallyUnitChosenPlace::rally_marker,
                              [](const RallyUnitChosen& chosen, void*) { show_rally_point(chosen.unit); }),
     true);

}  // namespace
