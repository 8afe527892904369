/*
 * Runs the doors and traps of the map, which can be switched on and off, and the units that wander
 * by themselves. A request gives a unit the enable or disable order, which starts an animation; a
 * door then goes on to its open or close order and waits there for the animation's signal. A trap
 * waits hidden, and on finding a target it queues reveal, attack and hide as one chain. The
 * handlers run again and again, keeping their place in order_state and their pauses in
 * order_timer. Bit 0x1 of order_signal marks the end of an animation and must be cleared once
 * used.
 */
#include "units/orders/CUnitDoodads.h"

#include <cstring>

#include "base/game_random.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/Bullets.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitTargeting.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitStatus.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int     kOrderDoorOpen       = 168;
constexpr int     kOrderDoorClose      = 169;
constexpr int     kOrderTrapHide       = 170;
constexpr int     kOrderTrapReveal     = 171;
constexpr int     kOrderEnableDoodad   = 172;
constexpr int     kOrderDisableDoodad  = 173;
constexpr int     kOrderWanderAttack   = 187;
constexpr int     kAnimationReveal     = 13;
constexpr int     kAnimationHide       = 14;
constexpr int     kAnimationDisableNow = 15;
constexpr int     kAnimationDisable    = 24;
constexpr int     kAnimationEnable     = 27;
constexpr uint8_t kSearchWait          = 15;
constexpr uint8_t kWanderRandom        = 48;
constexpr uint8_t kRestRandom          = 47;
constexpr int     kCritterLongWalker   = 94;

// Doors and the pieces that open like them lie flat (elevation 1) while open or disabled.
bool lies_flat_when_open(const CUnit* u) {
    return u->unit_type == 203 || (u->unit_type >= 205 && u->unit_type <= 209);
}

// These two types also sink to elevation 0 while they wait as traps, and order_trap_wait gives
// them their type's elevation back before the reveal.
bool hides_when_waiting(const CUnit* u) {
    return u->unit_type == 203 || u->unit_type == 209;
}

void set_elevation(CUnit* u, int elevation) {
    if (u->sprite != nullptr) {
        u->sprite->elevation = static_cast<uint8_t>(elevation);
    }
}

void play_animation(CUnit* u, int animation) {
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, animation, false);
    }
}

// Hidden the way traps hide: nobody sees it until its detection is evaluated again.
void hide_as_trap(CUnit* u) {
    unit_set_cloak_bits(u, 3);
    u->visibility      = 0x80000000;
    u->detection_timer = 0;
}

void idle_when_queue_empty(CUnit* u) {
    // A queued order is left to run next. The idle order is given only when nothing would follow,
    // so the attack behind a reveal is not lost.
    if (u->order_queue_head == nullptr) {
        order_unit(u, units_dat.return_to_idle_order[u->unit_type]);
    }
}

// The end of a trap's reveal or hide animation: the trap goes back to what it was doing.
void trap_animation_end(CUnit* u) {
    if (!(u->order_signal & 0x1)) {
        return;
    }
    // The bit is cleared on use, or the next order that waits for a signal would end on its first
    // run.
    u->order_signal &= static_cast<uint8_t>(~0x1);
    idle_when_queue_empty(u);
    end_uninterruptible_order(u);
}

}  // namespace

void request_doodad_disable(CUnit* u) {
    // A unit that cannot act is left alone, so a second request on a disabled doodad does not
    // start the animation again.
    if (unit_can_act(u)) {
        order_unit(u, kOrderDisableDoodad);
    }
}

void request_doodad_enable(CUnit* u) {
    if (u->status & kUnitDisabled) {
        // The flag goes before the order is given, because the enable handler drops its work for a
        // unit that cannot act.
        u->status &= ~kUnitDisabled;
        order_unit(u, kOrderEnableDoodad);
    }
}

void request_doodad_toggle(CUnit* u) {
    if (!(u->status & kUnitDisabled)) {
        order_unit(u, kOrderDisableDoodad);
    } else {
        u->status &= ~kUnitDisabled;
        order_unit(u, kOrderEnableDoodad);
    }
}

void disable_doodad_now(CUnit* u) {
    if (!unit_can_act(u)) {
        return;
    }
    // Here the end state is set directly, with no order and no wait for a signal: the unit is
    // disabled and stops blocking others at once.
    u->status |= kUnitDisabled | kUnitNeverObstacle;
    play_animation(u, kAnimationDisableNow);
    if (lies_flat_when_open(u)) {
        set_elevation(u, 1);
    }
    if (unit_is_trap(u)) {
        hide_as_trap(u);
    }
}

void random_walk_point(const CUnit* u, int32_t distance, int32_t* x, int32_t* y) {
    const int              direction = game_random_range(0, 255, kWanderRandom);
    // The table holds steps in 256ths. With a distance of 32, a step of 256 moves 32 pixels and
    // one of 181 moves 22, as the fraction is dropped. The sprite must exist, for its position is
    // the start.
    const DirectionVector& step      = kDirectionTable[direction];
    *x                               = u->sprite->x + distance * step.x / 256;
    *y                               = u->sprite->y + distance * step.y / 256;
    // A point past the edge is pulled back, so a walk begun near the border can be much shorter
    // than the distance asked for.
    clamp_point_for_type(u->unit_type, x, y);
}

// The start of a switch on or off: false when this run ends here (a unit that cannot act goes idle; one
// that an animation holds tries again next run); otherwise the switch animation plays and the flat pieces
// take their elevation.
static bool doodad_switch_begins(CUnit* u, int animation, int elevation) {
    if (!unit_can_act(u)) {
        idle_when_queue_empty(u);
        end_uninterruptible_order(u);
        return false;
    }
    // The order is not ended here, so the same switch is tried again on the next run until the
    // hold is over.
    if (u->status & kUnitAnimationHold) {
        return false;
    }
    play_animation(u, animation);
    if (lies_flat_when_open(u)) {
        set_elevation(u, elevation);
    }
    return true;
}

void order_disable_doodad(CUnit* u) {
    if (!doodad_switch_begins(u, kAnimationDisable, 1)) {
        return;
    }
    // Disabling a door means opening it. The door becomes disabled only when order_door_open sees
    // its animation end, while other doodads are hidden and disabled right here.
    if (unit_is_door(u)) {
        unit_sounded.raise({units_dat.what_sound_first[u->unit_type], u});
        push_order_front(u, kOrderDoorOpen);
    } else {
        hide_as_trap(u);
        u->status |= kUnitDisabled;
        idle_when_queue_empty(u);
    }
    end_uninterruptible_order(u);
}

void order_enable_doodad(CUnit* u) {
    if (!doodad_switch_begins(u, kAnimationEnable, units_dat.elevation[u->unit_type])) {
        return;
    }
    // Enabling a door closes it, and order_door_close finishes the work when the animation ends.
    if (unit_is_door(u)) {
        unit_sounded.raise({units_dat.what_sound_last[u->unit_type], u});
        push_order_front(u, kOrderDoorClose);
    } else {
        idle_when_queue_empty(u);
    }
    end_uninterruptible_order(u);
}

void order_door_open(CUnit* u) {
    if (!(u->order_signal & 0x1)) {
        return;
    }
    u->order_signal &= static_cast<uint8_t>(~0x1);
    // The door stops being an obstacle only now, at the end of the animation, so nothing passes
    // through while it is still opening.
    u->status |= kUnitNeverObstacle;
    set_elevation(u, 1);
    order_unit(u, units_dat.return_to_idle_order[u->unit_type]);
    u->status |= kUnitDisabled;
    end_uninterruptible_order(u);
    // Raised last, when the door is already passable, flat and disabled, so listeners see its
    // final state.
    passage_opened.raise({u});
}

void order_door_close(CUnit* u) {
    if (!(u->order_signal & 0x1)) {
        return;
    }
    // The mirror of opening. kUnitDisabled needs no clearing here, since the enable and toggle
    // requests removed it before giving the order.
    u->status &= ~kUnitNeverObstacle;
    u->order_signal &= static_cast<uint8_t>(~0x1);
    set_elevation(u, units_dat.elevation[u->unit_type]);
    order_unit(u, units_dat.return_to_idle_order[u->unit_type]);
    end_uninterruptible_order(u);
    // Units that stood in the open doorway now overlap the door and must step out.
    flag_units_under(u);
}

void order_trap_wait(CUnit* u) {
    // The first run only sets the trap up: it blocks nobody and is hidden. The search for targets
    // begins on later runs, in state 1.
    if (u->order_state == 0) {
        u->status |= kUnitNeverObstacle;
        if (hides_when_waiting(u)) {
            set_elevation(u, 0);
        }
        hide_as_trap(u);
        u->order_state = 1;
        return;
    }
    if (!unit_can_act(u) || u->order_timer != 0) {
        return;
    }
    // Set before the search, so a search that finds nothing also costs a full wait and idle traps
    // do not look around on every run.
    u->order_timer = kSearchWait;
    CUnit* target  = find_attack_target(u);
    if (target == nullptr) {
        return;
    }
    // The setup of state 0 is undone before the reveal starts: the trap blocks again, regains its
    // elevation and drops its cloak.
    u->status &= ~kUnitNeverObstacle;
    if (hides_when_waiting(u)) {
        set_elevation(u, units_dat.elevation[u->unit_type]);
    }
    unit_set_cloak_bits(u, 0);
    u->detection_timer = 0;
    // The reveal replaces the waiting order, and the attack and the hiding queue behind it. As the
    // queue is not empty, the end of the reveal leads to the attack instead of the idle order.
    order_unit(u, kOrderTrapReveal);
    queue_unit_order_at_unit(u, units_dat.attack_unit_order[u->unit_type], target, false);
    queue_unit_order_plain(u, kOrderTrapHide, false);
}

void order_trap_hide(CUnit* u) {
    if (u->order_state == 0) {
        // One last look before going under: with a target in reach the trap attacks at once, still
        // revealed, and queues this order again for afterwards.
        CUnit* target = unit_can_act(u) ? find_attack_target(u) : nullptr;
        if (target != nullptr) {
            order_unit_at_unit(u, units_dat.attack_unit_order[u->unit_type], target);
            queue_unit_order_plain(u, kOrderTrapHide, false);
            end_uninterruptible_order(u);
            return;
        }
        play_animation(u, kAnimationHide);
        // Cleared as the animation starts, so that a signal left from an earlier one cannot end
        // state 1 too soon.
        u->order_signal &= static_cast<uint8_t>(~0x1);
        u->order_state = 1;
        return;
    }
    trap_animation_end(u);
}

void order_trap_reveal(CUnit* u) {
    if (u->order_state == 0) {
        play_animation(u, kAnimationReveal);
        u->order_signal &= static_cast<uint8_t>(~0x1);
        u->order_state = 1;
        return;
    }
    trap_animation_end(u);
}

void order_critter_wander(CUnit* u) {
    switch (u->order_state) {
        case 0: {
            // The long walker goes 160 to 640 pixels at a time, the other critters a short 32.
            const int32_t distance =
                u->unit_type == kCritterLongWalker ? game_random_range(160, 640, kWanderRandom) : 32;
            int32_t x = 0;
            int32_t y = 0;
            random_walk_point(u, distance, &x, &y);
            set_move_target_point(u, x, y);
            u->order_state = 1;
            return;
        }
        case 1: {
            const int arrived = unit_at_move_target(u);
            if (arrived == 0) {
                return;
            }
            // The long walker picks its next point on the following run, without a rest.
            if (u->unit_type == kCritterLongWalker) {
                u->order_state = 0;
                return;
            }
            // Result 2 gives the full rest of 75. For other arrivals the rest is random, and
            // values below 16 count as none: 15 becomes 0 and the critter moves on at the next
            // run, while 16 stays 16.
            if (arrived == 2) {
                u->order_timer = 75;
            } else {
                const int rest = game_random_range(0, 75, kRestRandom);
                u->order_timer = static_cast<uint8_t>(rest < 16 ? 0 : rest);
            }
            u->order_state = 2;
            return;
        }
        default:
            if (u->order_timer == 0) {
                u->order_state = 0;
            }
            return;
    }
}

void order_wander_and_attack(CUnit* u) {
    if (u->order_state == 0) {
        const int32_t distance = game_random_range(1024, 2048, kWanderRandom);
        int32_t       x        = 0;
        int32_t       y        = 0;
        random_walk_point(u, distance, &x, &y);
        set_move_target_point(u, x, y);
        u->order_state    = 1;
        // The spell cooldown serves as the time limit of this walk: a ground unit that has not
        // arrived when it reaches zero picks a new point.
        u->spell_cooldown = 255;
    }
    // A target already noted is checked before the timer, so the unit can answer it without
    // waiting for the next search. It must still be an enemy, shown on the map, open to damage and
    // visible to the unit's owner.
    CUnit* t = u->auto_target;
    if (t != nullptr && unit_is_enemy_of_unit(u, t) && t->sprite != nullptr && !unit_sprite_hidden(t) &&
        !(t->status & kUnitInvincible) && !unit_is_hidden_from(t, u->owner)) {
        order_unit_at_unit(u, units_dat.attack_unit_order[u->unit_type], t);
        // Wandering is queued behind the attack, so the unit takes it up again when the fight is
        // over.
        queue_unit_order_plain(u, kOrderWanderAttack, false);
        // Forgotten once used, or the unit would turn to the same target again as soon as it
        // wanders on.
        u->auto_target = nullptr;
        mark_self_started(u);
        return;
    }
    if (u->order_timer != 0) {
        return;
    }
    u->order_timer = kSearchWait;
    // The walk ends on arrival or, for ground units, when its time is up. Units in the air are
    // exempt from the time limit and fly on until they arrive.
    if (unit_at_move_target(u) != 0 || (u->spell_cooldown == 0 && !(u->status & kUnitInAir))) {
        u->order_state = 0;
        return;
    }
    if (CUnit* target = find_attack_target(u)) {
        order_unit_at_unit(u, units_dat.attack_unit_order[u->unit_type], target);
        queue_unit_order_plain(u, kOrderWanderAttack, false);
        mark_self_started(u);
    }
}
