/*
 * Carries out the orders by which units guard, attack, patrol, hold position and blow themselves
 * up, one step per call. Each order function keeps its phase in order_state, its aim in the order
 * target unit and point, and the pause between target searches in order_timer. Two shared steps do
 * most of the work: unit_attack_unit_step walks a unit into range, and unit_turret_attack_step
 * fires from where the unit stands. Orders that meet an enemy on the way push themselves back to
 * the front of the queue behind the attack, so they resume afterwards. Units with an ai record
 * choose targets through ai_unit_pick_target in most of these orders, while others use their auto
 * target or a search.
 */
#include "units/combat/CUnitAttackOrders.h"

#include <cstring>

#include "base/game_random.h"
#include "base/local_player.h"
#include "motion/CFlingy.h"
#include "motion/COrder.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/iscript.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/AiUnitRecord.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitStatus.h"
#include "units/events/unit_ai_notices.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

namespace {

// Type 47 heads for the lead point of what it chases, and so does a unit whose weapon launches nothing; a
// suicide attacker leads a moving target within this reach.
constexpr int      kTypeLeadChaser = 47;
constexpr uint32_t kLeadChaseReach = 256;

// The validity test comes first because the weapon number indexes the table. A flingy entry of 0
// means that nothing is launched.
bool weapon_launches_projectile(int weapon) {
    return weapon_is_valid(weapon) && weapons_dat.flingy[weapon] != 0;
}

constexpr int     kOrderMove              = 6;
constexpr int     kOrderGuard             = 3;
constexpr int     kOrderAttackMove        = 14;
constexpr int     kOrderTowerAttack       = 19;
constexpr int     kOrderSubunitGuard      = 4;
constexpr int     kOrderPatrol            = 152;
constexpr int     kOrderComputerGuardPost = 160;
// Put into order_timer before each search, so a search that finds nothing waits just as long as
// one that succeeds.
constexpr uint8_t kSearchWait             = 15;

// Asks about the unit's ai record, not its owner. A unit of a computer player without a record
// counts as false here, which is why some orders also ask player_is_computer.
bool is_computer(const CUnit* u) {
    return u->ai != nullptr;
}

// The sprite test must stay ahead of the visibility test, which is handed the sprite.
bool enemy_auto_target_usable(const CUnit* u) {
    const CUnit* t = u->auto_target;
    return t != nullptr && unit_is_enemy_of_unit(u, t) && t->sprite != nullptr &&
           sprite_visible_to(t->sprite, u->owner) && !(t->status & kUnitInvincible) &&
           unit_detected_by(t, u->owner);
}

// Puts the current order back at the front with its target, and the attack on the given unit before it.
void interrupt_with_attack(CUnit* u, int order, CUnit* target) {
    // Copied before the queue is touched, so the interrupted order gets back the target it had.
    const OrderTarget here = {u->order_target_x, u->order_target_y, u->order_target_unit};
    push_order_front_with_target(u, order, here, kNoUnitType);
    // Pushed last, so it stands first. An interrupted patrol leaves the queue as attack, patrol,
    // then whatever was queued before.
    push_order_front_at_unit(u, units_dat.attack_unit_order[u->unit_type], target);
    start_next_order(u);
    // Marks the attack as the unit's own choice. unit_attack_unit_step then stops when the target
    // can't be attacked, instead of walking to where it stands.
    u->status |= kUnitSelfStarted;
}

// The subunit field links both ways: on a turret it leads to the base, on a base to the turret.
// The turret looks where the base is heading.
void turret_faces_base(CUnit* turret) {
    CUnit* base = turret->subunit;
    if (base != nullptr) {
        face_point(turret, base->next_target_waypoint_x, base->next_target_waypoint_y);
    }
}

void guard_search(CUnit* u) {
    if (u->order_timer != 0) {
        return;
    }
    u->order_timer = kSearchWait;
    if (unit_type_is_subunit(u)) {
        turret_faces_base(u);
    }
    if (unit_seek_range(u) != 0) {
        if (CUnit* t = find_attack_target(u)) {
            unit_attack_target(u, t, true, false);
        }
    }
}

// Stores the result even when it is null, so a failed search also drops the old target.
void random_search(CUnit* u) {
    if (u->order_timer != 0) {
        return;
    }
    u->order_timer       = kSearchWait;
    u->order_target_unit = find_random_attack_target(u);
    if (u->order_target_unit != nullptr) {
        // Overwrites the cooldown wait that unit_turret_attack_step may have stored, so it doesn't
        // hold up the new target.
        u->order_process_timer = 0;
    }
}

}  // namespace

void face_point(CUnit* u, int32_t x, int32_t y) {
    if (u->sprite != nullptr) {
        flingy_set_target_waypoint(unit_flingy(u), x, y);
    }
}

// Without a target sprite the order point stays as it was, which leaves the last known position to
// aim at or walk to.
void follow_target(CUnit* u) {
    if (u->order_target_unit != nullptr && u->order_target_unit->sprite != nullptr) {
        u->order_target_x = u->order_target_unit->sprite->x;
        u->order_target_y = u->order_target_unit->sprite->y;
    }
}

// Returns 0 while away from the move target, 1 on arrival, and 2 when the unit stands on it with
// the walk given up. The position must match exactly. Callers that only test for nonzero treat
// both endings alike.
int unit_at_move_target(const CUnit* u) {
    if (u->sprite == nullptr || u->sprite->x != u->move_target_x || u->sprite->y != u->move_target_y) {
        return 0;
    }
    return (u->status & kUnitMoveGaveUp) ? 2 : 1;
}

// The unit belongs to the neutral player; the player passed in is only told when creation fails.
// Returns null in that case.
CUnit* create_effect_unit(int type, int32_t x, int32_t y, int player, uint16_t life) {
    clamp_point_for_type(type, &x, &y);
    CUnit* u = create_unit_with_subunit(type, x, y, kNeutralPlayer);
    if (u == nullptr) {
        report_unit_error(player);
        return nullptr;
    }
    u->status |= kUnitNeverObstacle;
    if (u->sprite != nullptr) {
        u->sprite->elevation = 11;
    }
    finish_unit(u);
    // The given life is an upper limit, and a timer of 0 counts as none set. With a life of 100,
    // timers of 0 and 300 become 100, while 40 stays 40.
    if (u->death_timer == 0 || u->death_timer > life) {
        u->death_timer = life;
    }
    return u;
}

// True lets the caller go on to unit_attack_step; false means that the unit is still closing in or
// that the attack has ended. State 0 sets up the walk, and later calls check the range each time.
bool unit_attack_unit_step(CUnit* u) {
    CUnit* t = u->order_target_unit;
    if (!unit_can_attack_unit(u, t, true)) {
        // A lost target ends the order in one of three ways. A missing target or a self-started
        // attack stops the unit, an attack ordered on a unit without an ai record becomes a move
        // to the target's place, and a computer's unit just goes idle.
        if (t == nullptr || (u->status & kUnitSelfStarted)) {
            stop_unit(u);
        } else if (!is_computer(u)) {
            push_order_front_at_point(u, kOrderMove, t->sprite != nullptr ? t->sprite->x : u->order_target_x,
                                      t->sprite != nullptr ? t->sprite->y : u->order_target_y);
        }
        unit_return_to_idle(u);
        return false;
    }
    follow_target(u);
    face_point(u, u->order_target_x, u->order_target_y);
    if (u->order_state == 0) {
        if (unit_in_weapon_range(u, t) || set_move_target_unit(u, t) != 0) {
            u->order_state = 1;
            return true;
        }
        return false;
    }
    if (!unit_in_weapon_range(u, t)) {
        // A computer's unit that can't get there looks for another target and goes idle only if it
        // finds none. Other units give up when their walk does. A self-started ground unit also
        // drops a target that is in the air, unless kUnitSelfTargeted, set by order_guard, is on.
        if (is_computer(u)) {
            if (unit_target_unreachable(u, t) || (u->status & kUnitMoveGaveUp)) {
                if (!ai_unit_pick_target(u, false, true, false)) {
                    stop_unit_here(u);
                    unit_return_to_idle(u);
                }
                return false;
            }
        } else if ((u->status & kUnitMoveGaveUp) ||
                   ((u->status & kUnitSelfStarted) && !(u->status & kUnitInAir) &&
                    !(u->status & kUnitSelfTargeted) && (t->status & kUnitInAir))) {
            if ((u->status & kUnitMoveGaveUp) && player_is_computer(u->owner)) {
                // A computer's unit its computer let go (a charging soldier) marks the target its walk gave
                // up on, as a chase its computer gives up does, so that the next charge picks another:
                // unmarked, every charge sent the soldiers at it again, and they gave it up again a frame
                // later.
                t->status |= kUnitChaseGivenUp;
            }
            stop_unit_here(u);
            unit_return_to_idle(u);
            return false;
        }
        if (u->unit_type == kTypeLeadChaser || !weapon_launches_projectile(unit_ground_weapon(u))) {
            unit_lead_chase(u, t);
        } else {
            approach_target_unit(u, t);
        }
        return false;
    }
    // This type keeps moving with its target while in range; the others stand still to attack.
    if (u->unit_type == kTypeLeadChaser) {
        unit_lead_chase(u, t);
    } else {
        stop_unit(u);
    }
    return true;
}

// True means that the target is worth keeping, not that a shot was fired: waiting for the cooldown
// or turning also gives true. On false the callers search for another target or go idle. The unit
// is never sent walking from here.
bool unit_turret_attack_step(CUnit* u) {
    if (u->order_target_unit == nullptr) {
        return false;
    }
    unit_choose_attack_target(u);
    // Read only after unit_choose_attack_target, since the choice may differ from the target the
    // order came with.
    CUnit* t = u->order_target_unit;
    if (t == nullptr || t->sprite == nullptr || !sprite_visible_to(t->sprite, u->owner) ||
        !unit_can_attack_unit(u, t, true)) {
        return false;
    }
    follow_target(u);
    // A base with a turret only keeps its target here; the checks and the shot below are for units
    // that fire themselves.
    if (u->subunit != nullptr && unit_type_is_subunit(u->subunit)) {
        return true;
    }
    const bool air      = (t->status & kUnitInAir) != 0;
    const int  weapon   = air ? units_dat.air_weapon[u->unit_type] : unit_ground_weapon(u);
    uint8_t&   cooldown = air ? u->air_cooldown : u->ground_cooldown;
    if (!weapon_is_valid(weapon)) {
        return false;
    }
    if (cooldown != 0) {
        // Sets the wait to match the cooldown: 12 left gives 11.
        u->order_process_timer = static_cast<uint8_t>(cooldown - 1);
        return true;
    }
    // The flag is set when a shot starts and blocks a second one until it is cleared.
    if (u->movement_flags & kUnitAttackedThisCycle) {
        return true;
    }
    const int32_t  distance = unit_box_distance(u, t);
    const uint32_t min      = weapons_dat.min_range[weapon];
    // A minimum of 0 means no minimum. Both limits are inclusive: with 64 and 384, distances of 64
    // and 384 pass, while 63 and 385 fail.
    if ((min != 0 && static_cast<uint32_t>(distance) < min) || distance > unit_weapon_range(u, weapon)) {
        return false;
    }
    if (!unit_facing_allows_weapon(u, weapon, t->sprite->x, t->sprite->y)) {
        // A unit that can turn keeps its target and lets the caller face it. One that can't turn
        // returns false, so that another target can be tried.
        if (u->status & kUnitCanTurn) {
            u->order_process_timer = 0;
            return true;
        }
        return false;
    }
    if (u->status & kUnitInAreaEffect) {
        return false;
    }
    u->movement_flags |= kUnitAttackedThisCycle;
    // Adds 0 to 3 at random to the cooldown less one, so 22 gives 21 to 24. Both weapons get the
    // value, so a shot at an air unit delays the ground weapon too.
    const int value    = unit_weapon_cooldown(u, weapon) - 1 + (game_random(13) & 3);
    u->ground_cooldown = static_cast<uint8_t>(value);
    u->air_cooldown    = static_cast<uint8_t>(value);
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, air ? kAnimationAirAttkRpt : kAnimationGndAttkRpt, false);
    }
    return true;
}

// True means that the walk is under way and nothing was engaged, so the caller may go on with its
// arrival test and search. False means that the walk could not start or that a target was taken.
// It looks at the auto target on every call, without waiting for the search timer.
bool attack_move_engage(CUnit* u, int order) {
    if (u->order_state == 0) {
        if (move_to_point(u, u->order_target_x, u->order_target_y) == 0) {
            return false;
        }
        u->order_state = 1;
    }
    if (!enemy_auto_target_usable(u)) {
        return true;
    }
    if (is_computer(u)) {
        return !ai_unit_pick_target(u, false, false, false);
    }
    CUnit* target = u->auto_target;
    stop_unit(u);
    // Cleared before the attack starts, so the resumed order doesn't engage the same unit again
    // from a stale entry.
    u->auto_target = nullptr;
    interrupt_with_attack(u, order, target);
    return false;
}

// The timed search behind attack_move_engage. A unit with a seek range of 0 just keeps walking.
void attack_move_acquire(CUnit* u, int order) {
    if (unit_seek_range(u) == 0) {
        return;
    }
    if (is_computer(u)) {
        ai_unit_pick_target(u, false, false, false);
        return;
    }
    if (CUnit* t = find_attack_target(u)) {
        stop_unit(u);
        interrupt_with_attack(u, order, t);
    }
}

void order_guard_start(CUnit* u) {
    // The random start, from 15 up, spreads out the first searches of units that begin guarding
    // together.
    u->order_timer = static_cast<uint8_t>(game_random_range(0, 15, 29));
    if (player_is_computer(u->owner)) {
        // A computer player's unit without an ai record stays in this order unless it is a hero,
        // which guards like a human player's unit.
        if (u->ai == nullptr && !(units_dat.flags[u->unit_type] & kTypeHero)) {
            return;
        }
        if (u->ai != nullptr) {
            order_unit(u, ai_link_kind(u->ai) == kAiLinkGuard ? kOrderComputerGuardPost : kOrderComputerIdle);
            return;
        }
    }
    order_unit(u, kOrderGuard);
}

// Answering the auto target comes before the timed search and doesn't wait for the timer. Units
// with an ai record skip it.
void order_guard(CUnit* u) {
    if (u->ai == nullptr && u->auto_target != nullptr) {
        if (unit_attack_auto_target(u)) {
            u->status |= kUnitSelfTargeted;
            return;
        }
    }
    guard_search(u);
}

void order_subunit_guard(CUnit* u) {
    turret_faces_base(u);
    order_guard(u);
}

void order_attack_unit(CUnit* u) {
    const CUnit* target = u->order_target_unit;
    // A computer's guard is called back to its post before it attacks, except when the target is a
    // building. guard_return_to_post has then already given the new order, so nothing more may be
    // done here.
    if (is_computer(u) && (target == nullptr || !(units_dat.flags[target->unit_type] & kTypeBuilding)) &&
        guard_return_to_post(u, false)) {
        return;
    }
    unit_choose_attack_target(u);
    if (is_computer(u)) {
        computer_unit_attacking.raise({u});
    }
    if (unit_attack_unit_step(u)) {
        unit_attack_step(u, kAnimationGndAttkRpt);
    }
}

// Never walks under this order: a computer's unit whose target is out of range switches to an
// attack move towards it, and any other unit goes idle.
void order_attack_in_place(CUnit* u) {
    if (is_computer(u)) {
        u->order_target_unit = find_attack_target(u);
    } else {
        unit_choose_attack_target(u);
    }
    follow_target(u);
    CUnit* t = u->order_target_unit;
    if (t != nullptr && unit_can_attack_unit(u, t, true)) {
        if (unit_in_weapon_range(u, t)) {
            face_point(u, u->order_target_x, u->order_target_y);
            unit_attack_step(u, kAnimationGndAttkRpt);
            return;
        }
        if (is_computer(u)) {
            order_unit_at_point(u, kOrderAttackMove, u->order_target_x, u->order_target_y);
            return;
        }
    }
    unit_return_to_idle(u);
}

void order_attack_move(CUnit* u) {
    if (!attack_move_engage(u, kOrderAttackMove)) {
        return;
    }
    if (u->order_timer != 0) {
        return;
    }
    u->order_timer = kSearchWait;
    // Giving up the walk ends the order just as arriving does.
    if (unit_at_move_target(u) != 0) {
        unit_return_to_idle(u);
        return;
    }
    attack_move_acquire(u, kOrderAttackMove);
}

void order_tower_guard(CUnit* u) {
    if (unit_is_disabled(u) || u->order_timer != 0) {
        return;
    }
    u->order_timer = kSearchWait;
    if (CUnit* t = find_random_attack_target(u)) {
        order_unit_at_unit(u, kOrderTowerAttack, t);
        u->status |= kUnitSelfStarted;
    }
}

void order_tower_attack(CUnit* u) {
    if (unit_is_disabled(u) || !unit_turret_attack_step(u)) {
        unit_return_to_idle(u);
        return;
    }
    if (u->sprite != nullptr) {
        // Pins the move target to the tower's own position, so that the facing set next is only a
        // turn.
        set_move_target_point(u, u->sprite->x, u->sprite->y);
    }
    face_point(u, u->order_target_x, u->order_target_y);
}

void order_subunit_attack(CUnit* u) {
    unit_choose_attack_target(u);
    follow_target(u);
    CUnit* t    = u->order_target_unit;
    CUnit* base = u->subunit;
    if (t == nullptr || t->sprite == nullptr || !unit_can_attack_unit(u, t, true) ||
        !sprite_visible_to(t->sprite, u->owner)) {
        order_unit(u, kOrderSubunitGuard);
        return;
    }
    // While the base carries out its own attack order, the turret stays on the target even out of
    // range, instead of waiting for the range test to pass.
    const bool base_attacks = base != nullptr &&
                              base->order_id == units_dat.attack_unit_order[base->unit_type] &&
                              units_dat.right_click[base->unit_type] != 3;
    if (unit_in_weapon_range(u, t) || base_attacks) {
        face_point(u, u->order_target_x, u->order_target_y);
        // The turret keeps turning towards the target while the base moves, but attacks only when
        // it has stopped.
        if (base == nullptr || !(base->movement_flags & kFlingyMoving)) {
            unit_attack_step(u, kAnimationGndAttkRpt);
        }
    }
}

void order_hold_position(CUnit* u) {
    if (u->order_state == 0) {
        stop_unit(u);
        u->status |= kUnitSelfStarted;
        u->order_state = 1;
    }
    if (unit_turret_attack_step(u)) {
        const bool turret = u->subunit != nullptr && unit_type_is_subunit(u->subunit);
        // A base leaves the aiming to its turret and keeps its own facing, except for types 3 and
        // 17.
        if (!turret || u->unit_type == 3 || u->unit_type == 17) {
            face_point(u, u->order_target_x, u->order_target_y);
        }
        return;
    }
    random_search(u);
}

void order_patrol(CUnit* u) {
    if (u->order_state == 0) {
        // The first call finds no patrol queued, so it restarts the order and queues the starting
        // place as the other end. A unit at 100 sent to 500 walks to 500 with 100 queued; the
        // restarted order sees that entry and goes on to the walk.
        if (first_queued_order(u) != kOrderPatrol) {
            const OrderTarget target = {u->order_target_x, u->order_target_y, u->order_target_unit};
            const int32_t     x      = u->sprite != nullptr ? u->sprite->x : u->position_x;
            const int32_t     y      = u->sprite != nullptr ? u->sprite->y : u->position_y;
            order_unit_with_target(u, kOrderPatrol, target);
            queue_unit_order_at_point(u, kOrderPatrol, x, y, false);
            return;
        }
        if (move_to_point(u, u->order_target_x, u->order_target_y) != 0) {
            u->order_state = 1;
        }
        return;
    }
    if (enemy_auto_target_usable(u)) {
        CUnit* target  = u->auto_target;
        u->auto_target = nullptr;
        interrupt_with_attack(u, kOrderPatrol, target);
        return;
    }
    if (u->order_timer != 0) {
        return;
    }
    u->order_timer = kSearchWait;
    if (unit_at_move_target(u) != 0) {
        // The leg is over: the other end was queued when the patrol started, this end goes behind it.
        if (u->status & kUnitMoveGaveUp) {
            // A walk given up short of its end queues the intended point, so the patrol doesn't
            // shrink to where the unit got stuck.
            queue_unit_order_at_point(u, kOrderPatrol, u->order_target_x, u->order_target_y, false);
        } else {
            queue_unit_order_at_point(u, kOrderPatrol, u->sprite->x, u->sprite->y, false);
        }
        start_next_order(u);
        return;
    }
    if (unit_seek_range(u) != 0) {
        if (CUnit* t = find_attack_target(u)) {
            interrupt_with_attack(u, kOrderPatrol, t);
        }
    }
}

namespace {

constexpr int kOrderComputerAttackMove = 157;
constexpr int kOrderReturnToGuard      = 163;
constexpr int kGuardPostReach          = 192;  // a guard this near its post is at it
constexpr int kSuicideSplashWeapon     = 54;
constexpr int kOrderUndeploy           = 99;
constexpr int kTypeGuardPostless       = 84;
constexpr int kTypeDeploying           = 30;

// The radius is always that of the fixed weapon 54, not of the unit's own weapon.
bool inside_suicide_splash(CUnit* u, int32_t x, int32_t y) {
    return flingy_in_range_of_point(unit_flingy(u), weapons_dat.outer_splash[kSuicideSplashWeapon], x, y);
}

// The end of both suicide attacks: the unit aims at itself and its animation decides the moment.
void start_suicide(CUnit* u) {
    // Aiming at itself frees the order from the target: state 2 needs a target that isn't null,
    // and the victim may be gone before the signal comes.
    u->order_target_unit = u;
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, kAnimationSpecialState1, false);
    }
    u->status |= kUnitUninterruptible;
    u->order_state = 2;
}

void suicide_on_signal(CUnit* u) {
    if (u->order_signal & 0x1) {
        // Set before the kill so that the flag is already on while kill_unit runs.
        u->status |= kUnitSuicideAttacker;
        kill_unit(u);
    }
}

}  // namespace

// Gives 0 for every point on a map without regions, so callers that compare two points check
// region_count themselves.
uint16_t region_of_point(int32_t x, int32_t y) {
    return region_count() == 0 ? 0 : region_at(x, y);
}

// Only the listed types fire; for others the order does nothing. The rest works like holding
// position, with a random search whenever the current target fails.
void order_fire_from_container(CUnit* u) {
    static const int kTypes[] = {0, 1, 10, 16, 20, 32, 99, 100, 104};
    bool             allowed  = false;
    for (int t : kTypes) {
        allowed = allowed || u->unit_type == t;
    }
    if (!allowed) {
        return;
    }
    mark_self_started(u);
    if (unit_turret_attack_step(u)) {
        face_point(u, u->order_target_x, u->order_target_y);
    } else {
        random_search(u);
    }
}

void order_suicide_attack_unit(CUnit* u) {
    CUnit* t = u->order_target_unit;
    if (t == nullptr) {
        unit_return_to_idle(u);
        return;
    }
    // Comes before the attack and range tests, because by now the unit is its own target and only
    // waits for its animation's signal.
    if (u->order_state == 2) {
        suicide_on_signal(u);
        return;
    }
    if (t != u && !unit_can_attack_unit(u, t, true)) {
        order_unit_at_point(u, kOrderMove, unit_sprite_x(t), unit_sprite_y(t));
        return;
    }
    if (u->order_state == 0) {
        if (set_move_target_unit(u, t) != 0) {
            u->order_state = 1;
        }
        return;
    }
    if (!unit_in_range_of_unit(u, 4, t) && !(u->status & kUnitMoveGaveUp)) {
        // A moving target within 256 is led; one that stands still or is farther off is approached
        // directly.
        if ((t->movement_flags & kFlingyMoving) && unit_in_range_of_unit(u, kLeadChaseReach, t)) {
            unit_lead_chase(u, t);
        } else {
            approach_target_unit(u, t);
        }
        return;
    }
    stop_unit(u);
    // The chase also ends here when the walk was given up, perhaps far away. The unit then goes
    // idle instead of dying out of reach of its target.
    if (!inside_suicide_splash(u, unit_sprite_x(t), unit_sprite_y(t))) {
        unit_return_to_idle(u);
        return;
    }
    start_suicide(u);
}

void order_suicide_attack_point(CUnit* u) {
    switch (u->order_state) {
        case 0:
            if (move_to_point(u, u->order_target_x, u->order_target_y) != 0) {
                u->order_state = 1;
            }
            return;
        case 1: {
            const int arrived = unit_at_move_target(u);
            if (arrived == 0) {
                return;
            }
            // Only a walk given up needs the splash test; a normal arrival is at the point itself.
            if (arrived == 2 && !inside_suicide_splash(u, u->order_target_x, u->order_target_y)) {
                unit_return_to_idle(u);
                return;
            }
            start_suicide(u);
            return;
        }
        default:
            suicide_on_signal(u);
            return;
    }
}

void order_computer_attack_move(CUnit* u) {
    if (!attack_move_engage(u, kOrderComputerAttackMove) || u->order_timer != 0) {
        return;
    }
    u->order_timer  = kSearchWait;
    const int32_t x = u->order_target_x;
    const int32_t y = u->order_target_y;
    // Reaching the goal's region is enough. Without the region_count test, a map without regions
    // would end the order at once, since both points would give region 0.
    if (region_count() != 0 && region_of_point(x, y) == region_of_point(unit_sprite_x(u), unit_sprite_y(u))) {
        stop_unit(u);
        unit_return_to_idle(u);
        return;
    }
    // The walk ended short of the goal and can't be started again. A flyer tries again after the
    // next wait. A ground unit goes on only if the goal is in the same region group and a safe
    // route is found; otherwise it stops.
    if (unit_at_move_target(u) != 0 && (unit_sprite_x(u) != x || unit_sprite_y(u) != y) &&
        move_to_point(u, x, y) == 0) {
        if (u->status & kUnitInAir) {
            return;
        }
        const bool same_group =
            region_count() == 0 || region_group(region_of_point(x, y)) ==
                                       region_group(region_of_point(unit_sprite_x(u), unit_sprite_y(u)));
        if (same_group && unit_ai_notices.unit_safe_route_to(u, x, y)) {
            return;
        }
        stop_unit(u);
        return;
    }
    attack_move_acquire(u, kOrderComputerAttackMove);
}

// Returns whether the unit should go back to its post. With test_only it only answers; otherwise
// it also gives the order, replacing the current one.
bool guard_return_to_post(CUnit* unit, bool test_only) {
    int32_t post_x = 0;
    int32_t post_y = 0;
    if (unit == nullptr || !ai_guard_post(unit->ai, &post_x, &post_y)) {
        return false;
    }
    // A damaged mechanical unit of the human race waits where it is for its repair.
    if (unit_race(unit) == 1 && (units_dat.flags[unit->unit_type] & kTypeMechanical) != 0 &&
        (unit->hit_points + 255) >> 8 < unit_max_whole_hit_points(unit)) {
        // Hit points are kept in 256ths and rounded up. With a maximum of 40, a value of 9985
        // counts as 40 and so as undamaged, while 9984 counts as 39.
        return false;
    }
    // A unit with an auto target stays to deal with it. Sharing the post's region or being within
    // 192 of it counts as being there.
    if (unit->auto_target != nullptr || unit_region(unit) == region_at(post_x, post_y) ||
        approx_distance(unit->position_x, post_x, unit->position_y, post_y) <= kGuardPostReach) {
        return false;
    }
    if (unit->order_target_unit != nullptr && unit_in_weapon_range(unit, unit->order_target_unit)) {
        return false;
    }
    if (first_queued_order(unit) == kOrderPatrol) {
        return false;
    }
    if (!test_only) {
        order_unit_at_point(unit, kOrderReturnToGuard, post_x, post_y);
    }
    return true;
}

void order_computer_guard_post(CUnit* u) {
    if (u->order_timer != 0) {
        return;
    }
    u->order_timer = kSearchWait;
    if (unit_ai_notices.ai_unit_has_work(u) || ai_unit_pick_target(u, false, true, false) ||
        u->unit_type == kTypeGuardPostless) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    if (ai_guard_post(u->ai, &x, &y) && (unit_sprite_x(u) != x || unit_sprite_y(u) != y)) {
        // Queued ahead of the walk, since this type has to undeploy before it can move.
        if (u->unit_type == kTypeDeploying) {
            queue_unit_order_plain(u, kOrderUndeploy, false);
        }
        queue_unit_order_at_point(u, kOrderReturnToGuard, x, y, false);
        unit_return_to_idle(u);
        return;
    }
    // Reached when the unit stands exactly on its post or has none.
    order_unit(u, kOrderComputerIdle);
}

// Looks for a target on every call, without the search timer, so an enemy can interrupt the way
// back at any moment.
void order_computer_return_to_guard(CUnit* u) {
    if (ai_unit_pick_target(u, false, true, false)) {
        return;
    }
    if (u->order_state == 0) {
        if (move_to_point(u, u->order_target_x, u->order_target_y) != 0) {
            u->order_state = 1;
        }
        return;
    }
    if (u->ai == nullptr) {
        return;
    }
    // The unit may have lost its guard role while walking; the post then no longer matters.
    if (ai_link_kind(u->ai) != kAiLinkGuard) {
        order_unit(u, kOrderComputerIdle);
        return;
    }
    if (unit_at_move_target(u) != 0) {
        // Reports where the unit actually stands, not the ordered point, because a walk given up
        // also counts as arrival here.
        guard_post_chosen.raise({u, unit_sprite_x(u), unit_sprite_y(u)});
        order_unit(u, 2);
    }
}
