/*
 * Runs units that carry child units: builds, stores, launches, recalls and repairs the children
 * and steers both sides in a fight. A parent keeps an inside and an outside list, each with a
 * count, and a child's `outside` flag tells which list its links belong to, so flag, links and
 * counts must change together. The parents' attack orders call hangar_parent_step to choose and
 * approach a target and launch only when it returns true; the child then follows its own orders
 * until stored again or dead. Training runs on the secondary order state.
 */
#include "units/combat/CUnitHangar.h"

#include <cstring>

#include "base/cheat_flags.h"
#include "base/game_random.h"
#include "base/play_shown_changes.h"
#include "motion/CFlingy.h"
#include "pathing/Sai_path.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/iscript.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/finder/UnitSearch.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

namespace {

constexpr int     kCarrierChild        = 73;
constexpr int     kLauncherChild       = 85;
constexpr int     kOrderMove           = 6;
constexpr int     kOrderNothingNow     = 23;
constexpr int     kOrderCarrierIdle    = 50;
constexpr int     kOrderCarrierAttack  = 56;
constexpr int     kOrderCarrierHold    = 57;
constexpr int     kOrderHangarMove     = 55;
constexpr int     kOrderLauncherIdle   = 58;
constexpr int     kOrderLauncherAttack = 61;
constexpr int     kOrderLauncherHold   = 62;
constexpr int     kOrderChildReturn    = 69;
constexpr int     kOrderChildDie       = 165;
constexpr int     kCarrierUpgrade      = 43;
constexpr int     kLauncherUpgrade     = 36;
constexpr uint8_t kRandomChildRelease  = 39;
constexpr uint8_t kRandomChildPoint    = 11;
constexpr int     kChildLaunchSound    = 616;

bool has_type(const CUnit* u, int a, int b) {
    return u->unit_type == a || u->unit_type == b;
}

void set_elevation_from(CUnit* child, const CUnit* parent, int below) {
    if (child->sprite != nullptr && parent->sprite != nullptr) {
        child->sprite->elevation = static_cast<uint8_t>(parent->sprite->elevation - below);
    }
}

bool is_computer(const CUnit* u) {
    return u->ai != nullptr;
}

CUnit*& list_head(CUnit* parent, bool outside) {
    return outside ? parent->variant1.hangar.outside_head : parent->variant1.hangar.inside_head;
}

uint8_t& list_count(CUnit* parent, bool outside) {
    return outside ? parent->variant1.hangar.outside_count : parent->variant1.hangar.inside_count;
}

// The child must be in neither list when it comes here, since its links are overwritten. Its
// parent pointer is left to the caller, and the `outside` flag set here is what unlink_from_list
// goes by later.
void push_child(CUnit* parent, CUnit* child, bool outside) {
    CUnit*& head                         = list_head(parent, outside);
    child->variant1.hangar_child.next    = head;
    child->variant1.hangar_child.prev    = nullptr;
    child->variant1.hangar_child.outside = outside ? 1 : 0;
    if (head != nullptr) {
        head->variant1.hangar_child.prev = child;
    }
    head = child;
    ++list_count(parent, outside);
}

// The child's flag picks the list, so it must still tell the old list when this runs. A child
// without a previous link replaces the head only if it really is the head. Its parent and flag
// stay as they are, ready for push_child.
void unlink_from_list(CUnit* parent, CUnit* child) {
    const bool outside = child->variant1.hangar_child.outside != 0;
    CUnit*     next    = child->variant1.hangar_child.next;
    CUnit*     prev    = child->variant1.hangar_child.prev;
    if (prev != nullptr) {
        prev->variant1.hangar_child.next = next;
    } else if (list_head(parent, outside) == child) {
        list_head(parent, outside) = next;
    }
    if (next != nullptr) {
        next->variant1.hangar_child.prev = prev;
    }
    uint8_t& count = list_count(parent, outside);
    if (count != 0) {
        --count;
    }
    child->variant1.hangar_child.next = nullptr;
    child->variant1.hangar_child.prev = nullptr;
}

// The parent's hold orders keep their place; the others may move toward the target.
bool is_hold_order(int order) {
    return order == kOrderCarrierHold || order == kOrderLauncherHold;
}

// Ranges are in pixels. A `max_distance` of 0 switches the path test off; otherwise the path is
// measured to the order target position, not to `t`, which is why hangar_parent_step calls
// follow_target first.
bool target_in_reach(CUnit* u, CUnit* t, int32_t range, int32_t max_distance) {
    if (t->sprite == nullptr || !sprite_visible_to(t->sprite, u->owner) ||
        !unit_in_range_with_lead(u, range, t)) {
        return false;
    }
    return max_distance == 0 || unit_path_distance(u, u->order_target_x, u->order_target_y) < max_distance;
}

void drop_order_target(CUnit* u) {
    if (u->auto_target == u->order_target_unit) {
        u->auto_target = nullptr;
    }
    u->order_target_unit = nullptr;
}

// A point up to 127 x scale pixels from the order target, mirrored back inside the playable area.
void child_random_point_near(CUnit* child, int scale) {
    const UnitBounds& b  = units_dat.bounds[kCarrierChild];
    int32_t           dx = game_random_range(-127, 128, kRandomChildPoint) * scale;
    int32_t           dy = game_random_range(-127, 128, kRandomChildPoint) * scale;
    const int32_t     tx = child->order_target_x;
    const int32_t     ty = child->order_target_y;
    // An offset that would leave the map is turned round: target x 100 with a draw of -70 at scale
    // 3 gives -110, so dx becomes +210 and the point lands at 310.
    if (tx + dx < b.left || tx + dx > map_size.width_pixels - b.right - 1) {
        dx = -dx;
    }
    if (ty + dy < b.up || ty + dy > map_size.height_pixels - b.down - 1) {
        dy = -dy;
    }
    int32_t x = tx + dx;
    int32_t y = ty + dy;
    clamp_to_map_for_type(kCarrierChild, &x, &y);
    set_move_target_point(child, x, y);
}

// A computer's parent whose step brought nothing goes to its idle order, but not while
// `order_timer` runs, as that is the wait between launches or searches.
void computer_parent_rest(CUnit* u, bool stepped) {
    if (!stepped && is_computer(u) && u->order_timer == 0) {
        order_unit(u, kOrderComputerIdle);
    }
}

// Orders 53 and 59: the attack order of the hangar on the target, the self-started mark unchanged.
void hangar_attack_unit(CUnit* u, bool send_children) {
    CUnit* t = u->order_target_unit;
    if (t == nullptr) {
        unit_return_to_idle(u);
        return;
    }
    if (!unit_can_attack_unit(u, t, true)) {
        order_unit_at_point(u, kOrderMove, unit_sprite_x(t), unit_sprite_y(t));
        return;
    }
    if (send_children) {
        hangar_send_children(u);
    }
    const uint32_t kept = u->status & (kUnitSelfStarted | kUnitSelfTargeted);
    // The order goes to the front, so queued orders stay behind it. Its number depends on the
    // current order id, so it has to be worked out before start_next_order replaces that.
    push_order_front_at_unit(u, hangar_attack_order(u), t);
    start_next_order(u);
    u->status = (u->status & ~(kUnitSelfStarted | kUnitSelfTargeted)) | kept;
}

// Children outside are given `child_order`; the target is copied just before the parent's new
// order, so the idle order starts with whatever target the stop left in place.
void hangar_stop(CUnit* u, int child_order, int parent_order) {
    stop_unit(u);
    for (CUnit* c = u->variant1.hangar.outside_head; c != nullptr; c = c->variant1.hangar_child.next) {
        order_unit(c, child_order);
    }
    const OrderTarget target = {u->order_target_x, u->order_target_y, u->order_target_unit};
    order_unit_with_target(u, parent_order, target);
}

// One construction step of a child in the making, at its own gain.
bool child_build_step(CUnit* child) {
    const int32_t boost = (cheat_flags() & 0x2) ? 16 : 1;
    unit_add_hit_points(child, child->hp_gain * boost);
    if (!unit_build_time_step(child)) {
        return false;
    }
    finish_unit(child);
    return true;
}

bool type_may_queue_children(const CUnit* u) {
    return (u->status & kUnitGroundedBuilding) || u->unit_type == 36 || is_hangar_type(u);
}

}  // namespace

bool is_carrier_type(const CUnit* u) {
    return has_type(u, 72, 82);
}

bool is_launcher_type(const CUnit* u) {
    return has_type(u, 81, 83);
}

bool is_hangar_type(const CUnit* u) {
    return is_carrier_type(u) || is_launcher_type(u);
}

bool is_hangar_child_type(const CUnit* u) {
    return has_type(u, kCarrierChild, kLauncherChild);
}

int hangar_child_type(const CUnit* u) {
    if (is_carrier_type(u)) {
        return kCarrierChild;
    }
    return is_launcher_type(u) ? kLauncherChild : 0;
}

int hangar_capacity(const CUnit* u) {
    const bool big = (units_dat.flags[u->unit_type] & kTypeHero) != 0;
    if (is_carrier_type(u)) {
        return big || get_upgrade_level(u->owner, kCarrierUpgrade) != 0 ? 8 : 4;
    }
    if (is_launcher_type(u)) {
        return big || get_upgrade_level(u->owner, kLauncherUpgrade) != 0 ? 10 : 5;
    }
    return 0;
}

// A parent on hold keeps its hold order while it attacks. Types that are no launchers get the
// carrier numbers, so callers have to pass a hangar type.
int hangar_attack_order(const CUnit* u) {
    if (is_launcher_type(u)) {
        return u->order_id == kOrderLauncherHold ? kOrderLauncherHold : kOrderLauncherAttack;
    }
    return u->order_id == kOrderCarrierHold ? kOrderCarrierHold : kOrderCarrierAttack;
}

bool hangar_is_training(const CUnit* u) {
    return is_hangar_type(u) && u->secondary_order_state == 2;
}

void hangar_add_child(CUnit* parent, CUnit* child) {
    unit_hide(child);
    child->variant1.hangar_child.parent = parent;
    push_child(parent, child, false);
}

// With no parent there is no list to repair, so just the links are cleared;
// hangar_release_children leaves children without a parent in this way.
void hangar_unlink_child(CUnit* child) {
    CUnit* parent = child->variant1.hangar_child.parent;
    if (parent == nullptr) {
        child->variant1.hangar_child.next = nullptr;
        child->variant1.hangar_child.prev = nullptr;
        return;
    }
    unlink_from_list(parent, child);
}

void hangar_release_children(CUnit* parent) {
    for (CUnit* c = parent->variant1.hangar.inside_head; c != nullptr;) {
        CUnit* next                     = c->variant1.hangar_child.next;
        // The parent is cleared before the kill so that the child's own removal, through
        // hangar_unlink_child, does not touch the list being walked.
        c->variant1.hangar_child.parent = nullptr;
        kill_unit(c);
        c = next;
    }
    for (CUnit* c = parent->variant1.hangar.outside_head; c != nullptr;) {
        CUnit* next                     = c->variant1.hangar_child.next;
        c->variant1.hangar_child.parent = nullptr;
        c->variant1.hangar_child.next   = nullptr;
        c->variant1.hangar_child.prev   = nullptr;
        if (c->unit_type != kLauncherChild) {
            const int t = game_random_range(15, 45, kRandomChildRelease);
            // Zero means no timer runs. With a draw of 30, a timer of 0 or 40 becomes 30, and one
            // of 10 stays.
            if (c->death_timer == 0 || c->death_timer > t) {
                c->death_timer = static_cast<uint16_t>(t);
            }
        }
        c = next;
    }
    parent->variant1.hangar.outside_head  = nullptr;
    parent->variant1.hangar.outside_count = 0;
}

CUnit* hangar_launch_child(CUnit* parent) {
    CUnit*  chosen   = nullptr;
    int32_t first_hp = 0;
    int     left     = parent->variant1.hangar.inside_count;
    for (CUnit* c = parent->variant1.hangar.inside_head; c != nullptr && left > 0;
         c        = c->variant1.hangar_child.next, --left) {
        if (!(c->status & kUnitCompleted)) {
            continue;
        }
        if (chosen == nullptr) {
            chosen   = c;
            first_hp = c->hit_points;
        } else if (c->hit_points > first_hp) {
            // Compared with the first candidate, not the current one: the last healthier child wins.
            chosen = c;
        }
    }
    if (chosen == nullptr) {
        return nullptr;
    }
    // Below half its health a chosen carrier child is held back and the launch gives null; the
    // repair in hangar_train_step works on children left inside.
    if (chosen->unit_type == kCarrierChild && chosen->hit_points < unit_max_hit_points(chosen) / 2) {
        return nullptr;
    }
    int32_t x = unit_sprite_x(parent);
    int32_t y = unit_sprite_y(parent);
    if (chosen->unit_type == kLauncherChild) {
        // Direction vectors are in 256ths: a component of 256 moves the start 25 pixels ahead, one
        // of 128 moves it 12 (3200 / 256, cut off).
        const DirectionVector& step = kDirectionTable[parent->facing];
        x += 25 * step.x / 256;
        y += 25 * step.y / 256;
        chosen->facing = parent->facing;
        if (chosen->sprite != nullptr) {
            sprite_set_facing(chosen->sprite, parent->facing);
        }
    }
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    // Unlinking reads the old flag and push_child then sets the new one; in the other order the
    // child would be taken out of the list it had just joined.
    unlink_from_list(parent, chosen);
    push_child(parent, chosen, true);
    move_unit_to(chosen, x, y);
    unit_unhide(chosen);
    chosen->variant1.hangar_child.outside = 1;
    return chosen;
}

void hangar_send_children(CUnit* parent) {
    for (CUnit* c = parent->variant1.hangar.outside_head; c != nullptr; c = c->variant1.hangar_child.next) {
        order_unit_at_unit(c, units_dat.attack_unit_order[c->unit_type], parent->order_target_unit);
        set_elevation_from(c, parent, 1);
    }
}

void hangar_recall_children(CUnit* parent) {
    for (CUnit* c = parent->variant1.hangar.outside_head; c != nullptr; c = c->variant1.hangar_child.next) {
        order_unit(c, kOrderChildReturn);
    }
}

// Goes through the children inside, then those outside, and stops at the first for which `test`
// gives true. The next link is read after the call, so `test` must leave the lists alone.
bool hangar_for_each_child(CUnit* parent, bool (*test)(CUnit* child, void* data), void* data) {
    int left = parent->variant1.hangar.inside_count;
    for (CUnit* c = parent->variant1.hangar.inside_head; c != nullptr && left > 0;
         c        = c->variant1.hangar_child.next, --left) {
        if (test(c, data)) {
            return true;
        }
    }
    for (CUnit* c = parent->variant1.hangar.outside_head; c != nullptr; c = c->variant1.hangar_child.next) {
        if (test(c, data)) {
            return true;
        }
    }
    return false;
}

// True means the target is in reach now and the caller may launch; false covers approaching,
// waiting, idling and giving up. Movement is handled on each call, while choosing targets waits
// for `order_timer`.
bool hangar_parent_step(CUnit* u, int32_t range, int32_t max_distance) {
    const bool hold = is_hold_order(u->order_id);
    if (hold && (u->movement_flags & kFlingyMoving)) {
        stop_unit(u);
    }
    if (CUnit* t = u->order_target_unit) {
        if ((t->status & kUnitInvincible) || !unit_can_attack_unit(u, t, true)) {
            drop_order_target(u);
        } else {
            follow_target(u);
            if (!target_in_reach(u, t, range, max_distance)) {
                // Out of reach, a parent on hold or one that started the fight itself gives up,
                // while an ordered attack is chased. The exception is a computer's parent with
                // kUnitSelfTargeted set, which goes on chasing.
                if ((hold || (u->status & kUnitSelfStarted)) &&
                    !(is_computer(u) && (u->status & kUnitSelfTargeted))) {
                    drop_order_target(u);
                    return false;
                }
                if (move_toward_unit(u, t) == 0) {
                    return false;
                }
            } else {
                stop_unit(u);
            }
        }
    }
    if (u->variant1.hangar.inside_count + u->variant1.hangar.outside_count == 0) {
        stop_unit(u);
        unit_return_to_idle(u);
        return false;
    }
    if (u->order_timer != 0) {
        return false;
    }
    if (u->order_target_unit == nullptr && u->order_queue_head != nullptr) {
        start_next_order(u);
        return false;
    }
    // A target the parent found itself is up for replacement each time; one given by an order is
    // kept.
    if (u->order_target_unit == nullptr || (u->status & kUnitSelfStarted)) {
        CUnit* before = u->order_target_unit;
        unit_choose_attack_target(u);
        // Carrier children already outside are redirected only when the target really changed, so
        // their attack is not restarted for the same one.
        if (is_carrier_type(u) && u->order_target_unit != before) {
            hangar_send_children(u);
        }
    }
    if (CUnit* t = u->order_target_unit) {
        if (!hold) {
            u->order_id = static_cast<uint16_t>(hangar_attack_order(u));
        }
        return target_in_reach(u, t, range, max_distance);
    }
    CUnit* proposal = find_random_attack_target(u);
    if (proposal == nullptr) {
        if (!hold) {
            const int order = u->order_id;
            // Order 55 keeps its id, because order_hangar_move_to_attack still compares with it
            // after the step.
            if (order != kOrderHangarMove) {
                u->order_id =
                    static_cast<uint16_t>(is_carrier_type(u) ? kOrderCarrierIdle : kOrderLauncherIdle);
            }
        }
        return false;
    }
    if (!hold) {
        u->order_id = static_cast<uint16_t>(hangar_attack_order(u));
    }
    // The point is set before the distance test because the path is measured to it. If the way is
    // too long, the point and the self-started mark remain but no target unit is taken.
    u->order_target_x = unit_sprite_x(proposal);
    u->order_target_y = unit_sprite_y(proposal);
    mark_self_started(u);
    if (max_distance != 0 && unit_path_distance(u, u->order_target_x, u->order_target_y) >= max_distance) {
        return false;
    }
    u->order_target_unit = proposal;
    return true;
}

void add_map_hangar_children(CUnit* u, int count) {
    const int type = hangar_child_type(u);
    if (type == 0) {
        return;
    }
    // Asking for 12 on a carrier type without hero flag or upgrade gives 4. A failed creation ends
    // the loop and keeps the children made so far.
    const int n = count < hangar_capacity(u) ? count : hangar_capacity(u);
    for (int i = 0; i < n; ++i) {
        CUnit* child = create_unit(type, unit_sprite_x(u), unit_sprite_y(u), u->owner);
        if (child == nullptr) {
            report_unit_error(u->owner);
            return;
        }
        finish_unit(child);
        hangar_add_child(u, child);
    }
}

// A state machine, one step per call: 0 takes the next queue entry, 1 tries again after a failure,
// 2 builds, 3 finds the queue empty and repairs, and 4 does nothing. Finishing a child leads back
// to 0.
void hangar_train_step(CUnit* u) {
    if (!is_hangar_type(u)) {
        return;
    }
    const uint8_t state = u->secondary_order_state;
    if (state <= 1) {
        const int entry = u->build_queue[u->build_queue_slot % kBuildQueueSize];
        if (entry == kNoUnitType) {
            u->current_build_unit    = nullptr;
            u->secondary_order_state = 3;
            return;
        }
        CUnit* child = nullptr;
        if (type_may_queue_children(u) && check_unit_supply(u->owner, entry, state == 0)) {
            child = create_unit(entry, unit_sprite_x(u), unit_sprite_y(u), u->owner);
            if (child == nullptr) {
                report_unit_error(u->owner);
            }
        }
        if (child == nullptr) {
            u->secondary_order_state = 1;
            return;
        }
        u->current_build_unit               = child;
        // The child knows its parent from here on but joins the inside list only when it is
        // finished.
        child->variant1.hangar_child.parent = u;
        u->secondary_order_state            = 2;
        return;
    }
    if (state == 2) {
        CUnit* child = u->current_build_unit;
        // If the child is gone, the queue slot is not advanced, so state 0 takes up the same entry
        // again.
        if (child != nullptr) {
            if (!child_build_step(child)) {
                return;
            }
            hangar_add_child(u, child);
            u->build_queue[u->build_queue_slot % kBuildQueueSize] = kNoUnitType;
            u->build_queue_slot                                   = static_cast<uint8_t>(
                u->build_queue_slot >= kBuildQueueSize - 1 ? 0 : u->build_queue_slot + 1);
        }
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
        u->current_build_unit    = nullptr;
        u->secondary_order_state = 0;
        return;
    }
    if (state == 3) {
        if (is_launcher_type(u)) {
            u->secondary_order_state = 4;
            return;
        }
        // The children are the carrier's owner's: their repair inside stops at that player's maximum.
        const int32_t max  = unit_type_max_hit_points(kCarrierChild, u->owner);
        int           left = u->variant1.hangar.inside_count;
        for (CUnit* c = u->variant1.hangar.inside_head; c != nullptr && left > 0;
             c        = c->variant1.hangar_child.next, --left) {
            // One child is repaired per call, by 128: the first damaged one in the list, so the
            // others wait until it is full.
            if (c->hit_points < max) {
                unit_add_hit_points(c, 128);
                return;
            }
        }
    }
}

// Launches at most one child, then waits 7 frames, also when no child could go. A seek range of 8
// gives a reach of 256 pixels, with no limit on the path.
void order_carrier_attack(CUnit* u) {
    const bool stepped = hangar_parent_step(u, unit_seek_range(u) * 32, 0);
    if (stepped) {
        if (CUnit* child = hangar_launch_child(u)) {
            child->shields = unit_max_shields(child) * 256;
            set_elevation_from(child, u, 1);
            order_unit_at_unit(child, units_dat.attack_unit_order[kCarrierChild], u->order_target_unit);
        }
        u->order_timer = 7;
    }
    computer_parent_rest(u, stepped);
}

void order_launcher_attack(CUnit* u) {
    const int32_t seek    = unit_seek_range(u);
    // A seek range of 8 asks for a target within 256 pixels and a path shorter than 512.
    const bool    stepped = hangar_parent_step(u, seek * 32, seek * 64);
    if (stepped) {
        face_point(u, u->order_target_x, u->order_target_y);
        const uint8_t wanted = direction_to_point(unit_sprite_x(u), unit_sprite_y(u),
                                                  u->next_target_waypoint_x, u->next_target_waypoint_y);
        // One step past the wanted direction is accepted too; the cast makes 255 + 1 wrap to 0, as
        // facings do.
        if (u->facing == wanted || u->facing == static_cast<uint8_t>(wanted + 1)) {
            // One child at a time: the next goes when the last has left the outside list and the
            // 60 frames are over.
            if (!(u->status & kUnitInAreaEffect) && u->variant1.hangar.outside_count == 0) {
                if (CUnit* child = hangar_launch_child(u)) {
                    order_unit_at_unit(child, units_dat.attack_unit_order[kLauncherChild],
                                       u->order_target_unit);
                    child->variant1.hangar_child.parent = u;
                    u->order_timer                      = 60;
                }
            }
        } else {
            // Clearing the timer has the order run again without its usual wait, so the turn
            // toward the target is followed closely.
            u->order_process_timer = 0;
        }
    }
    computer_parent_rest(u, stepped);
}

void order_hangar_move_to_attack(CUnit* u) {
    if (u->order_state == 0) {
        if (move_to_point(u, u->order_target_x, u->order_target_y) != 0) {
            u->order_state = 1;
        }
        return;
    }
    if (is_carrier_type(u)) {
        order_carrier_attack(u);
        return;
    }
    order_launcher_attack(u);
    if (u->order_target_unit != nullptr && u->order_id == kOrderHangarMove) {
        u->order_id = kOrderLauncherAttack;
    }
}

void order_carrier_attack_unit(CUnit* u) {
    hangar_attack_unit(u, true);
}

void order_launcher_attack_unit(CUnit* u) {
    hangar_attack_unit(u, false);
}

void order_carrier_stop(CUnit* u) {
    hangar_stop(u, kOrderChildReturn, kOrderCarrierIdle);
}

void order_launcher_stop(CUnit* u) {
    hangar_stop(u, kOrderChildDie, kOrderLauncherIdle);
}

// State 0 leaves the parent, 1 waits 15 frames, 3 flies at the target and fires, and 4 and 5 pass
// two random points before 3 comes round again. The checks above the switch run on every call and
// can send the child home from any state.
void order_child_attack(CUnit* u) {
    CUnit* parent = u->variant1.hangar_child.parent;
    // With a maximum of 40 the limit is 2560, or 10 points; a child below it goes back, and its
    // next launch by the carrier refills it.
    if (parent != nullptr && u->shields < unit_type_max_shields(kCarrierChild, u->owner) * 256 / 4) {
        order_unit(u, kOrderChildReturn);
        return;
    }
    CUnit* t = u->order_target_unit;
    if (t == nullptr || (t->status & kUnitInvincible)) {
        if (!unit_attack_auto_target(u)) {
            order_unit(u, kOrderChildReturn);
            return;
        }
        t = u->order_target_unit;
    }
    follow_target(u);
    const CUnit*  base  = parent != nullptr ? parent : u;
    // Reach is measured from the parent, not the child: seek range 8 gives 320 pixels, two tiles
    // more than the 256 at which the carrier launches, so a target at the edge does not send
    // children straight home.
    const int32_t reach = (unit_seek_range(base) + 2) * 32;
    if (t == nullptr || !unit_in_range_with_lead(base, reach, t)) {
        order_unit(u, kOrderChildReturn);
        return;
    }
    switch (u->order_state) {
        case 0:
            if (parent == nullptr) {
                kill_unit(u);
                return;
            }
            unit_sounded.raise({kChildLaunchSound, u});
            child_random_point_near(u, 3);
            u->order_timer = 15;
            u->order_state = 1;
            return;
        case 1:
            if (u->order_timer == 0) {
                if (u->sprite != nullptr) {
                    // Launched one level below the parent, the child rises to one above it: 11 to
                    // 13 for a parent at 12.
                    u->sprite->elevation = static_cast<uint8_t>(u->sprite->elevation + 2);
                }
                u->order_state = 3;
            }
            return;
        case 3:
            if (unit_in_weapon_range(u, t)) {
                unit_attack_step(u, kAnimationGndAttkRpt);
            }
            if (!unit_in_range_with_lead(u, 50, t)) {
                set_move_target_point(u, u->order_target_x, u->order_target_y);
                return;
            }
            child_random_point_near(u, 1);
            u->order_state = 4;
            return;
        case 4:
            if (flingy_in_range_of_point(unit_flingy(u), 50, u->move_target_x, u->move_target_y)) {
                child_random_point_near(u, 2);
                u->order_state = 5;
            }
            return;
        case 5:
            if (flingy_in_range_of_point(unit_flingy(u), 50, u->move_target_x, u->move_target_y) &&
                set_move_target_point(u, u->order_target_x, u->order_target_y) != 0) {
                u->order_state = 3;
            }
            return;
        default:
            return;
    }
}

void order_child_strike(CUnit* u) {
    CUnit* t = u->order_target_unit;
    switch (u->order_state) {
        case 0:
            if (u->death_timer == 0 || u->death_timer > 90) {
                u->death_timer = 90;
            }
            // For its first 7 frames the child is no obstacle, since it starts close to the parent
            // it has to fly clear of.
            u->status |= kUnitNeverObstacle;
            u->order_timer = 7;
            if (t != nullptr) {
                set_move_target_unit(u, t);
            } else {
                set_move_target_point(u, u->order_target_x, u->order_target_y);
            }
            u->order_state = 2;
            return;
        case 2:
            if (u->order_timer == 0) {
                u->status &= ~kUnitNeverObstacle;
                u->order_state = 3;
            }
            return;
        case 3: {
            bool strike = false;
            if (t != nullptr) {
                if ((t->movement_flags & kFlingyMoving) && unit_in_range_of_unit(u, 256, t)) {
                    unit_lead_chase(u, t);
                } else {
                    set_move_target_unit(u, t);
                }
                const int weapon = unit_ground_weapon(u);
                // An inner splash of 60 lets the child strike at 30 pixels from the target;
                // without a weapon the distance has to be 0.
                const int radius = weapon != kNoWeapon ? weapons_dat.inner_splash[weapon] / 2 : 0;
                strike           = unit_in_range_of_unit(u, static_cast<uint32_t>(radius), t);
            } else {
                strike = unit_at_move_target(u) != 0;
            }
            if (strike) {
                u->order_target_x = unit_sprite_x(u);
                u->order_target_y = unit_sprite_y(u);
                if (u->sprite != nullptr) {
                    sprite_play_animation(u->sprite, kAnimationSpecialState1, false);
                }
                u->order_state = 6;
            }
            return;
        }
        case 6:
            // The animation started in state 3 has until bit 0 of the signal is set to play. The
            // suicide mark is set before kill_unit so that it is there while the death is handled.
            if (u->order_signal & 0x1) {
                u->status |= kUnitSuicideAttacker;
                kill_unit(u);
            }
            return;
        default:
            return;
    }
}

void order_child_return(CUnit* u) {
    CUnit* parent = u->variant1.hangar_child.parent;
    if (parent == nullptr) {
        kill_unit(u);
        return;
    }
    if (u->order_state == 0 && unit_in_range_of_unit(u, 60, parent)) {
        u->order_state = 1;
        if (u->unit_type == kCarrierChild) {
            set_elevation_from(u, parent, 2);
        }
    }
    // Until it is within 10 pixels the child steers for where the parent is now, so it follows a
    // moving one.
    if (!unit_in_range_of_unit(u, 10, parent)) {
        set_move_target_point(u, unit_sprite_x(parent), unit_sprite_y(parent));
        return;
    }
    // The child leaves the outside list while its flag still says so; hangar_add_child then hides
    // it and files it inside.
    unlink_from_list(parent, u);
    hangar_add_child(parent, u);
    order_unit(u, kOrderNothingNow);
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}

namespace {

// The same event serves both ends: a hangar type going away releases its children, and a unit
// taken back leaves its parent's list.
[[maybe_unused]] const bool kRemovalHeard =
    (unit_removed.listen(UnitRemovedPlace::hangar_children,
                         [](const UnitRemoved& removed, void*) {
                             const int type = removed.unit->unit_type;
                             if (removed.stage == UnitRemoved::Stage::going &&
                                 (type == 72 || type == 81 || type == 82 || type == 83)) {
                                 hangar_release_children(removed.unit);
                             } else if (removed.stage == UnitRemoved::Stage::taken_back) {
                                 hangar_unlink_child(removed.unit);
                             }
                         }),
     true);

}  // namespace
