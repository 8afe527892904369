/*
 * Moves orders through a unit: each unit has one current order and a linked queue of records taken
 * from a shared pool, and the queue's head becomes the next current order. Requests build a
 * target, trim or extend the queue, and then usually call start_next_order, which frees the head
 * record, sets the current order and may hand a matching order to the unit's turret. A request
 * made while the unit is locked stays queued with kUserOrderWaits set, and release_order_lock
 * starts it later. Links, the count of orders with an icon and the noted unit references must
 * change together, so the queue is edited through the helpers here. The checks at the end decide
 * whether an order may have a given target and supply the number of the refusal text.
 */
#include "units/core/CUnitOrders.h"

#include <cstring>

#include "base/engine_capacities.h"
#include "base/player_messages.h"
#include "port/svc/svc_modes.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitCargoSlots.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/record/CUnit.h"
#include "units/record/UnitRefIndex.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kTextQueueFull  = 871;
constexpr int kTextNoRecord   = 872;
constexpr int kTextPoolNearly = 873;
// Compared with order_queue_count, which leaves out orders without an icon, so a queue can hold
// more than eight records. Player appends are refused at 8, while ai_queue_full needs 9.
constexpr int kQueueLimit     = 8;
constexpr int kOrderInterrupt = 109;

// The result is a copy of the head and tail pointers. A list call that changes them has no effect
// on the unit until store_queue writes them back.
RecordList<COrder> queue_of(const CUnit* u) {
    return {u->order_queue_head, u->order_queue_tail};
}

void store_queue(CUnit* u, const RecordList<COrder>& q) {
    u->order_queue_head = q.head;
    u->order_queue_tail = q.tail;
}

// Adding and removing apply the same icon test to the entry's order id, so that id must not change
// while the entry is queued or the count drifts.
void count_added(CUnit* u, int order) {
    if (order_has_icon(order)) {
        ++u->order_queue_count;
    }
}

void count_removed(CUnit* u, int order) {
    if (order_has_icon(order)) {
        --u->order_queue_count;
        // Taking one from a byte count of 0 gives 255, which would read as a full queue; it is put
        // back to 0.
        if (u->order_queue_count == 255) {
            u->order_queue_count = 0;
        }
    }
}

// Unlinks an entry from the unit's queue without returning it to the pool.
void unlink_entry(CUnit* u, COrder* e) {
    RecordList<COrder> q = queue_of(u);
    list_unlink(q, e);
    store_queue(u, q);
    count_removed(u, e->order_id);
}

// The entry before must be non-null and already in this unit's queue. When it has no predecessor
// it was the head, so the new entry becomes the head; the tail can't change here.
void insert_before(CUnit* u, COrder* before, COrder* e) {
    e->next = before;
    e->prev = before->prev;
    if (before->prev != nullptr) {
        before->prev->next = e;
    } else {
        u->order_queue_head = e;
    }
    before->prev = e;
    note_queued_unit_reference(u, e);
    count_added(u, e->order_id);
}

// Mirror of insert_before: the entry after must be in this unit's queue, and the unit's tail moves
// only when that entry was the last one.
void insert_after(CUnit* u, COrder* after, COrder* e) {
    e->prev = after;
    e->next = after->next;
    if (after->next != nullptr) {
        after->next->prev = e;
    } else {
        u->order_queue_tail = e;
    }
    after->next = e;
    note_queued_unit_reference(u, e);
    count_added(u, e->order_id);
}

// Returns a record that is not yet linked, so the caller must put it into a queue or it is lost to
// the pool. When none can be had, the owner gets the status text and the result is null, which
// callers take as "nothing queued".
COrder* take_entry(CUnit* u, int order, const OrderTarget& target, int type) {
    COrder* e = alloc_order(static_cast<uint16_t>(order), static_cast<uint16_t>(type), target);
    if (e == nullptr) {
        player_message_given.raise(
            {.kind = PlayerMessageGiven::Kind::status_text, .player = u->owner, .stat_txt = kTextNoRecord});
    }
    return e;
}

// Applies to computer-controlled units only; a unit without ai never counts as full here, whatever
// its count. With the limit at 8, a count of 8 still passes and 9 is full.
bool ai_queue_full(const CUnit* u) {
    return u->ai != nullptr && u->order_queue_count > kQueueLimit;
}

int wrap(int32_t v) {
    return normalise_coordinate(v);
}

}  // namespace

// An id outside the table gives false, so start_next_order treats such an order as
// uninterruptible.
bool order_is_interruptible(int order) {
    return order >= 0 && order < kOrderRoom && orders_dat.interruptible[order] != 0;
}

// The highlight value 0xFFFF means no icon. Ids outside the table count as having none, which
// keeps them out of the queue count.
bool order_has_icon(int order) {
    return order >= 0 && order < kOrderRoom && orders_dat.highlight[order] != 0xFFFF;
}

// The position is a snapshot taken now. A target without a sprite keeps its pointer but gets
// position 0,0, so those coordinates mean nothing on their own.
OrderTarget order_target_at_unit(CUnit* target) {
    if (target == nullptr || target->sprite == nullptr) {
        return {0, 0, target};
    }
    return {target->sprite->x, target->sprite->y, target};
}

// Coordinates are kept as given; they are normalised only when set_unit_order_at_point makes them
// the current order.
OrderTarget order_target_at_point(int32_t x, int32_t y) {
    return {x, y, nullptr};
}

//======================================================================================================
// current order
//======================================================================================================
void set_unit_order(CUnit* u, int order) {
    u->order_id          = static_cast<uint16_t>(order);
    u->order_target_unit = nullptr;
    u->order_target_x    = 0;
    u->order_target_y    = 0;
    u->order_state       = 0;
    u->order_target_type = kNoTargetType;
}

// The position is read from the target's sprite at this moment, so an order that waited in the
// queue starts with where the target is now, not where it was when queued.
void set_unit_order_at_unit(CUnit* u, int order, CUnit* target) {
    const OrderTarget t = order_target_at_unit(target);
    set_unit_order(u, order);
    u->order_target_unit = target;
    u->order_target_x    = t.x;
    u->order_target_y    = t.y;
}

void set_unit_order_at_point(CUnit* u, int order, int32_t x, int32_t y) {
    set_unit_order(u, order);
    u->order_target_x = wrap(x);
    u->order_target_y = wrap(y);
}

void set_unit_order_with_type_at_point(CUnit* u, int order, int type, int32_t x, int32_t y) {
    set_unit_order_at_point(u, order, x, y);
    u->order_target_type = static_cast<uint16_t>(type);
}

//======================================================================================================
// queueing
//======================================================================================================
void order_queue_append(CUnit* u, COrder* e) {
    RecordList<COrder> q = queue_of(u);
    list_append(q, e);
    store_queue(u, q);
    note_queued_unit_reference(u, e);
    count_added(u, e->order_id);
}

// Trims the end of the queue, then adds the order behind what is left. It does not start the
// order, except for 109, which takes over at once. A dying unit accepts nothing, so no later order
// can replace Die.
void queue_unit_order(CUnit* u, int order, const OrderTarget& target, int type, bool drop) {
    if (u->order_id == kOrderDie) {
        return;
    }
    // Works backwards from the tail and stops at the first entry that must stay. With drop set, a
    // queue of uninterruptible A then interruptible B and C loses C and B and keeps A. Without
    // drop, only trailing repeats of the same order go, so repeated requests don't pile up.
    while (COrder* e = u->order_queue_tail) {
        if (!((drop && order_is_interruptible(e->order_id)) || e->order_id == order)) {
            break;
        }
        remove_queue_entry(u, e);
    }
    // The limits are tested after the trim, so the entries removed above make room first, and they
    // stay removed even when the new order is then turned away.
    if ((program_rules_apply() || game_is_extended()) && (rules_flags() & 0x20)) {
        // With order 33 running, order 150 is still appended at a count of 8 or more, where the
        // next test would turn it away. Below that count it goes through the normal path.
        if (u->order_id == 33 && order == 150 && u->order_queue_count >= kQueueLimit) {
            if (COrder* e = take_entry(u, 150, target, type)) {
                order_queue_append(u, e);
            }
            return;
        }
        // Returns without a message, unlike append_checked. A unit whose current order is 151 is
        // exempt from both limits.
        if ((orders_nearly_full() || u->order_queue_count >= kQueueLimit) && u->order_id != 151) {
            return;
        }
    }
    if (order != kOrderInterrupt) {
        if (COrder* e = take_entry(u, order, target, type)) {
            order_queue_append(u, e);
        }
        return;
    }
    // Order 109 interrupts the current order and resumes it afterwards.
    const OrderTarget current = {u->order_target_x, u->order_target_y, u->order_target_unit};
    // The running order is copied with its target and type to the front of the queue before 109
    // goes in ahead of it. With order 6 running and 10 queued, the queue becomes 6, 10 and then
    // 109, 6, 10; 109 starts and 6 follows it.
    if (u->order_queue_head == nullptr) {
        if (COrder* e = take_entry(u, u->order_id, current, u->order_target_type)) {
            order_queue_append(u, e);
        }
    } else if (!ai_queue_full(u)) {
        if (COrder* e = take_entry(u, u->order_id, current, u->order_target_type)) {
            insert_before(u, u->order_queue_head, e);
        }
    }
    // Tested again because the copy may have raised the count. For a computer unit at 8 the copy
    // is let in, and if it has an icon the count becomes 9 and 109 is left out.
    if (!ai_queue_full(u) && u->order_queue_head != nullptr) {
        if (COrder* e = take_entry(u, kOrderInterrupt, target, kNoTargetType)) {
            insert_before(u, u->order_queue_head, e);
        }
    }
    end_uninterruptible_order(u);
}

void queue_unit_order_plain(CUnit* u, int order, bool drop) {
    queue_unit_order(u, order, order_target_at_point(0, 0), kNoTargetType, drop);
}
void queue_unit_order_at_point(CUnit* u, int order, int32_t x, int32_t y, bool drop) {
    queue_unit_order(u, order, order_target_at_point(x, y), kNoTargetType, drop);
}
void queue_unit_order_at_unit(CUnit* u, int order, CUnit* target, bool drop) {
    queue_unit_order(u, order, order_target_at_unit(target), kNoTargetType, drop);
}
void queue_unit_order_with_target(CUnit* u, int order, const OrderTarget& target, bool drop) {
    queue_unit_order(u, order, target, kNoTargetType, drop);
}

// The flag is set before starting because start_next_order clears it once an order begins. If the
// unit is locked, the flag survives and tells release_order_lock that an order is waiting. The
// other order_unit functions follow the same three steps.
void order_unit(CUnit* u, int order) {
    u->user_action_flags |= kUserOrderWaits;
    queue_unit_order_plain(u, order, true);
    start_next_order(u);
}
void order_unit_at_unit(CUnit* u, int order, CUnit* target) {
    u->user_action_flags |= kUserOrderWaits;
    queue_unit_order_at_unit(u, order, target, true);
    start_next_order(u);
}
void order_unit_at_point(CUnit* u, int order, int32_t x, int32_t y) {
    u->user_action_flags |= kUserOrderWaits;
    queue_unit_order_at_point(u, order, x, y, true);
    start_next_order(u);
}
void order_unit_with_target(CUnit* u, int order, const OrderTarget& target) {
    u->user_action_flags |= kUserOrderWaits;
    queue_unit_order_with_target(u, order, target, true);
    start_next_order(u);
}
void order_unit_with_type_at_point(CUnit* u, int order, int type, int32_t x, int32_t y) {
    u->user_action_flags |= kUserOrderWaits;
    queue_unit_order(u, order, order_target_at_point(x, y), type, true);
    start_next_order(u);
}

namespace {

// A false result does not reject the command: callers then issue it as an immediate order, which
// drops the interruptible end of the queue. This happens when queueing was not asked for, when the
// order can't be queued, or while one of the listed orders is running.
bool queued_append_allowed(const CUnit* u, bool queued, int order) {
    if (!queued || order < 0 || order >= kOrderRoom || orders_dat.can_be_queued[order] == 0) {
        return false;
    }
    const int c = u->order_id;
    return c != 2 && c != 3 && c != 23 && c != 93 && c != 152 && c != 175;
}

// The queued command's append: the limits, then an entry at the end.
void append_checked(CUnit* u, int order, const OrderTarget& target, int type) {
    // At a count of 7 the order is still accepted and can bring the count to 8; at 8 the owner
    // gets the queue-full text instead. The queue limit is tested before the pool, so only one
    // message appears.
    if (u->order_queue_count >= kQueueLimit) {
        player_message_given.raise(
            {.kind = PlayerMessageGiven::Kind::status_text, .player = u->owner, .stat_txt = kTextQueueFull});
    } else if (orders_nearly_full()) {
        player_message_given.raise(
            {.kind = PlayerMessageGiven::Kind::status_text, .player = u->owner, .stat_txt = kTextPoolNearly});
    } else if (COrder* e = take_entry(u, order, target, type)) {
        order_queue_append(u, e);
    }
}

// Kind 1 takes the unit, 2 and 3 the point, and 4 a ready-made target. Anything else, including 0,
// gives point 0,0 with no unit. Kind 2 differs from 3 only in that callers also pass the unit type
// along.
OrderTarget target_by_kind(int kind, CUnit* target, int32_t x, int32_t y, const OrderTarget& value) {
    switch (kind) {
        case 1:
            return order_target_at_unit(target);
        case 2:
        case 3:
            return order_target_at_point(x, y);
        case 4:
            return value;
        default:
            return order_target_at_point(0, 0);
    }
}

}  // namespace

void order_unit_at_point_queued(CUnit* u, bool queued, int order, int type, int32_t x, int32_t y) {
    if (queued_append_allowed(u, queued, order)) {
        append_checked(u, order, order_target_at_point(x, y), type);
        return;
    }
    order_unit_with_type_at_point(u, order, type, x, y);
}

// An appended order only joins the end of the queue and leaves the current order running; the
// fallback tries to start it at once.
void order_unit_at_unit_queued(CUnit* u, bool queued, int order, CUnit* target) {
    if (queued_append_allowed(u, queued, order)) {
        append_checked(u, order, order_target_at_unit(target), kNoTargetType);
        return;
    }
    order_unit_at_unit(u, order, target);
}

// Does not check the range of kind: an unknown kind is appended with an empty target.
// order_unit_by_kind_queued filters kinds outside 0 to 4 before calling it.
void append_order_by_kind(CUnit* u, int kind, int order, CUnit* target, int type, int32_t x, int32_t y,
                          const OrderTarget& value) {
    append_checked(u, order, target_by_kind(kind, target, x, y, value), kind == 2 ? type : kNoTargetType);
}

void order_unit_by_kind_queued(CUnit* u, int kind, bool queued, int order, CUnit* target, int type, int32_t x,
                               int32_t y, const OrderTarget& value) {
    if (kind < 0 || kind > 4) {
        return;
    }
    if (queued_append_allowed(u, queued, order)) {
        append_order_by_kind(u, kind, order, target, type, x, y, value);
        return;
    }
    // Kind 2 is the only one whose type must reach the queue entry, so it takes its own path; the
    // rest are queued with kNoTargetType.
    if (kind == 2) {
        order_unit_with_type_at_point(u, order, type, x, y);
        return;
    }
    u->user_action_flags |= kUserOrderWaits;
    queue_unit_order(u, order, target_by_kind(kind, target, x, y, value), kNoTargetType, true);
    start_next_order(u);
}

// A null entry means append at the end. No queue limit applies, so only an empty pool prevents the
// insertion.
void queue_order_after_entry(CUnit* u, int order, const OrderTarget& target, int type, COrder* entry) {
    COrder* e = take_entry(u, order, target, type);
    if (e == nullptr) {
        return;
    }
    if (entry != nullptr) {
        insert_after(u, entry, e);
    } else {
        order_queue_append(u, e);
    }
}

// Unlike queue_order_after_entry, a null entry means nothing is done, and a full computer queue
// refuses the order silently.
void queue_order_before(CUnit* u, int order, const OrderTarget& target, int type, COrder* entry) {
    if (entry == nullptr || ai_queue_full(u)) {
        return;
    }
    if (COrder* e = take_entry(u, order, target, type)) {
        insert_before(u, entry, e);
    }
}

// queue_order_before needs an entry to stand in front of, so an empty queue goes through the
// append path, where first and last are the same place. The order is only queued; the caller must
// start it.
void push_order_front_with_target(CUnit* u, int order, const OrderTarget& target, int type) {
    if (u->order_queue_head != nullptr) {
        queue_order_before(u, order, target, type, u->order_queue_head);
    } else {
        queue_order_after_entry(u, order, target, type, nullptr);
    }
}

void push_order_front(CUnit* u, int order) {
    push_order_front_with_target(u, order, order_target_at_point(0, 0), kNoTargetType);
}
void push_order_front_at_unit(CUnit* u, int order, CUnit* target) {
    push_order_front_with_target(u, order, order_target_at_unit(target), kNoTargetType);
}
void push_order_front_at_point(CUnit* u, int order, int32_t x, int32_t y) {
    push_order_front_with_target(u, order, order_target_at_point(x, y), kNoTargetType);
}

// Unlinking comes first because it reads the record's links and order id, which can't be relied on
// once the record is back in the pool. The pointer must not be used after this call.
void remove_queue_entry(CUnit* u, COrder* e) {
    unlink_entry(u, e);
    free_order(e);
}

void clear_order_queue(CUnit* u) {
    while (COrder* e = u->order_queue_tail) {
        remove_queue_entry(u, e);
    }
}

// Removes only the match nearest the head; later repeats stay. The return must directly follow the
// removal, since the loop step would otherwise read next from a freed record.
void remove_queued_order(CUnit* u, int order) {
    for (COrder* e = u->order_queue_head; e != nullptr; e = e->next) {
        if (e->order_id == order) {
            remove_queue_entry(u, e);
            return;
        }
    }
}

void remove_first_queued_order(CUnit* u) {
    if (u->order_queue_head != nullptr) {
        remove_queue_entry(u, u->order_queue_head);
    }
}

//======================================================================================================
// starting and ending
//======================================================================================================
void unit_script_resume(CUnit* u) {
    u->status &= ~kUnitAnimationHold;
    if (u->sprite != nullptr) {
        u->sprite->flags &= static_cast<uint8_t>(~kSpriteUninterruptible);
        // The step runs with u as the active unit. The previous one is restored because this can
        // be called while another unit is being processed.
        CUnit* const saved = active_unit;
        set_active_unit(u);
        if (!sprite_step_images(u->sprite)) {
            u->sprite = nullptr;
        }
        set_active_unit(saved);
    }
}

namespace {

// The turret's form of a base's order, or -1 when the order does not pass to turrets.
int turret_order_for(const CUnit* base, const CUnit* turret, int order) {
    const int b = base->unit_type;
    const int t = turret->unit_type;
    if (order == units_dat.return_to_idle_order[b]) {
        return units_dat.return_to_idle_order[t];
    }
    if (order == units_dat.attack_unit_order[b]) {
        return units_dat.attack_unit_order[t];
    }
    if (order == units_dat.attack_move_order[b]) {
        return units_dat.attack_move_order[t];
    }
    if (order >= 0 && order < kOrderRoom && orders_dat.subunit_inheritance[order] != 0) {
        return order;
    }
    return -1;
}

}  // namespace

// Makes the head of the queue the current order. The loop's second pass does the same for the
// turret when the order was aimed at a unit.
void start_next_order(CUnit* u) {
    while (u != nullptr) {
        COrder* head = u->order_queue_head;
        if (u->ai != nullptr && head != nullptr && (u->status & kUnitBurrowed) && head->order_id != 0 &&
            head->order_id != 117 && head->order_id != 118 && head->order_id != 156 && u->unit_type != 13 &&
            !(u->unit_type == 103 && (head->order_id == 2 || head->order_id == 11))) {
            const int32_t x = u->sprite != nullptr ? u->sprite->x : 0;
            const int32_t y = u->sprite != nullptr ? u->sprite->y : 0;
            queue_order_before(u, 118, order_target_at_point(x, y), kNoTargetType, head);
            u->status &= ~kUnitUninterruptible;
            unit_return_to_idle(u);
            return;
        }
        // A locked unit keeps its queue untouched until the lock ends. Die alone gets through, so
        // a lock cannot keep a killed unit alive.
        if (head == nullptr || ((u->status & kUnitOrderLock) && head->order_id != kOrderDie)) {
            return;
        }
        // Everything needed is copied out first, because the next step returns the record to the
        // pool.
        const int         order  = head->order_id;
        const int         type   = head->unit_type;
        const OrderTarget target = {head->target_x, head->target_y, head->target_unit};
        remove_queue_entry(u, head);
        u->order_process_timer = 0;
        u->user_action_flags &= static_cast<uint8_t>(~kUserOrderWaits);
        u->recent_order_timer = 0;
        u->status &= ~(kUnitSelfTargeted | kUnitUninterruptible | kUnitSelfStarted);
        // The flag was just cleared along with the previous order's others and is set again only
        // if the new order needs it.
        if (!order_is_interruptible(order)) {
            u->status |= kUnitUninterruptible;
        }
        // A target unit takes precedence: the entry's type is dropped and its stored position
        // replaced by the unit's present one.
        if (target.unit != nullptr) {
            set_unit_order_at_unit(u, order, target.unit);
        } else if (type == kNoTargetType) {
            set_unit_order_at_point(u, order, target.x, target.y);
        } else {
            set_unit_order_with_type_at_point(u, order, type, target.x, target.y);
        }
        // Units without ai forget the automatically chosen target when an order starts; computer
        // units keep theirs.
        if (u->ai == nullptr) {
            u->auto_target = nullptr;
        }
        unit_script_resume(u);
        CUnit* turret = u->subunit;
        // A unit whose own type is a subunit passes nothing on, which also ends the loop after
        // such a turret has started its order.
        if (turret == nullptr || (units_dat.flags[u->unit_type] & kTypeSubunit)) {
            return;
        }
        const int passed = turret_order_for(u, turret, order);
        if (passed < 0) {
            return;
        }
        if (target.unit == nullptr) {
            order_unit_with_type_at_point(turret, passed, type, target.x, target.y);
            return;
        }
        // The turret gets the same preparation as in order_unit, but the start is left to the next
        // pass of the loop.
        turret->user_action_flags |= kUserOrderWaits;
        queue_unit_order(turret, passed, target, kNoTargetType, true);
        u = turret;
    }
}

int unit_idle_order(const CUnit* u) {
    return u->ai != nullptr ? kOrderComputerIdle : units_dat.return_to_idle_order[u->unit_type];
}

// Idling is the last resort: if orders are queued, the next of them starts instead. For a dying
// unit with an empty queue nothing is added and nothing starts.
void unit_return_to_idle(CUnit* u) {
    if (u->order_queue_head != nullptr) {
        u->user_action_flags |= kUserOrderWaits;
    } else {
        queue_unit_order_plain(u, unit_idle_order(u), true);
        u->user_action_flags |= kUserOrderWaits;
    }
    start_next_order(u);
}

// The point reaches only the idle order of a unit without ai; the computer idle order takes none.
// With orders already queued, the point is ignored and kUserOrderWaits is left as it was.
void unit_return_to_idle_at(CUnit* u, int32_t x, int32_t y) {
    if (u->order_queue_head == nullptr) {
        if (u->ai != nullptr) {
            queue_unit_order_plain(u, kOrderComputerIdle, true);
        } else {
            queue_unit_order_at_point(u, units_dat.return_to_idle_order[u->unit_type], x, y, true);
        }
        u->user_action_flags |= kUserOrderWaits;
    }
    start_next_order(u);
}

void end_uninterruptible_order(CUnit* u) {
    u->status &= ~kUnitUninterruptible;
    unit_return_to_idle(u);
}

// Resumes the script and starts the next order only if a request was left waiting. Queued orders
// without that flag stay queued, and the images are not stepped.
void release_order_lock(CUnit* u) {
    u->status &= ~kUnitAnimationHold;
    if (u->sprite != nullptr) {
        u->sprite->flags &= static_cast<uint8_t>(~kSpriteUninterruptible);
    }
    if (u->order_queue_head != nullptr && (u->user_action_flags & kUserOrderWaits)) {
        unit_script_resume(u);
        start_next_order(u);
    }
}

// Gives kOrderNothing for an empty queue, so callers need no null test.
int first_queued_order(const CUnit* u) {
    return u->order_queue_head != nullptr ? u->order_queue_head->order_id : kOrderNothing;
}

bool unit_can_take_orders(const CUnit* u) {
    return (u->status & kUnitOrderLock) == 0;
}

bool unit_order_locked(const CUnit* u) {
    return !unit_can_take_orders(u);
}

bool building_constructing_unfinished(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeBuilding) && u->order_id == 31 &&
           u->order_target_unit != nullptr && (u->order_target_unit->status & kUnitCompleted) == 0;
}

// Restarts the secondary order from its first state even if it is the same one, and drops the link
// to the unit being built.
void unit_force_secondary_order(CUnit* u, int order) {
    u->secondary_order_id       = static_cast<uint16_t>(order);
    u->secondary_order_position = 0;
    u->current_build_unit       = nullptr;
    u->secondary_order_state    = 0;
}

// Repeating the running secondary order changes nothing, so its state and current_build_unit
// survive.
void unit_set_secondary_order(CUnit* u, int order) {
    if (u->secondary_order_id != order) {
        unit_force_secondary_order(u, order);
    }
}

void play_subunit_animation(CUnit* u, int animation) {
    CUnit* t = u->subunit;
    if (t == nullptr || t->sprite == nullptr) {
        return;
    }
    // The animation is played with the turret as the active unit, and the caller's active unit is
    // restored afterwards.
    CUnit* const saved = active_unit;
    set_active_unit(t);
    sprite_play_animation(t->sprite, animation, false);
    set_active_unit(saved);
}

//======================================================================================================
// target checks
//======================================================================================================
namespace {

// The gas building type of a race by the mod mapping (the type itself without mods).
int gas_building_of_race(int race) {
    // For a race other than 0 to 2 the result is -1, which equals no unit type, so the comparison
    // in check_order_target_type fails.
    switch (race) {
        case 0:
            return 149;
        case 1:
            return 110;
        case 2:
            return 157;
        default:
            return -1;
    }
}

// Stores the text number and returns false, so a check can refuse in a single return statement.
bool refuse(int* text, int value) {
    *text = value;
    return false;
}

}  // namespace

// Judges a target known only by its type, so ownership can't be tested here. Orders other than 35
// and 80 accept any type, and an accepted target leaves the text at 0.
bool check_order_target_type(const CUnit* u, int order, int type, int* text) {
    *text = 0;
    if (order == 35) {
        return type >= 106 && type <= 127 ? true : refuse(text, 884);
    }
    if (order == 80) {
        const int race = unit_race(u) & 0xFF;
        if (type == 188) {
            // The text depends on the race of the ordered unit: 893 for race 0, 894 for race 1 and
            // 895 for race 2.
            return refuse(text, 893 + race);
        }
        if (type >= 176 && type <= 178) {
            return true;
        }
        if (is_gas_building_type(type) && type == gas_building_of_race(race)) {
            return true;
        }
        return refuse(text, 892);
    }
    return true;
}

// The result, not the text, tells whether the target is refused: order 177 can return false with
// the text still 0. Orders without a case accept any target, including null.
bool check_order_target_unit(const CUnit* u, int order, const CUnit* t, int* text) {
    *text = 0;
    switch (order) {
        case 34:
            if (t == nullptr) {
                return refuse(text, 884);
            }
            // All four conditions must hold: completed, mechanical, race 1 and below maximum hit
            // points. An undamaged unit is therefore refused with the same text as one of the
            // wrong kind.
            if ((t->status & kUnitCompleted) && (units_dat.flags[t->unit_type] & kTypeMechanical) &&
                (unit_race(t) & 0xFF) == 1 && t->hit_points < unit_max_hit_points(t)) {
                return true;
            }
            return refuse(text, 883);
        case 79: {
            // A missing target is accepted for this order, whereas 34, 94 and 177 refuse it.
            if (t == nullptr) {
                return true;
            }
            if (t->unit_type == 188) {
                return refuse(text, 893 + (unit_race(u) & 0xFF));
            }
            if (t->unit_type >= 176 && t->unit_type <= 178) {
                return true;
            }
            // Ownership decides here, not race: a container of the same owner passes, and another
            // player's gets its own text.
            if (units_dat.flags[t->unit_type] & kTypeResourceContainer) {
                return t->owner == u->owner ? true : refuse(text, 896);
            }
            return refuse(text, 892);
        }
        case 94:
            if (t == nullptr || t->owner != u->owner) {
                return refuse(text, 890);
            }
            if (unit_can_load_into(u, t)) {
                return true;
            }
            // Text 891 is for a unit the transport could carry but can't load now; 890 is for one
            // it can never carry, and also for a missing or foreign target.
            return refuse(text, transport_can_ever_carry(u, t) ? 891 : 890);
        case 177:
            // The permission test comes before the target is looked at, so a disallowed use never
            // yields text 1325.
            if (tech_use_allowed(34, u->owner, u) != 1) {
                return false;
            }
            if (t != nullptr && (t->status & kUnitCompleted) &&
                (units_dat.flags[t->unit_type] & kTypeOrganic) && !(t->status & kUnitInAir) &&
                t->hit_points < unit_max_hit_points(t)) {
                return true;
            }
            return refuse(text, 1325);
        default:
            return true;
    }
}
