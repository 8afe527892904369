/*
 * Steps units through three kinds of order: morphing through an egg, walking through a linked pair
 * of tunnels, and taking over a building. A handler does a little on each run and keeps its place
 * in order_state, its countdown in build_time_left, and waits for an animation by watching bit 0x4
 * of order_signal. order_morph_unit passes types with a construction image on to order_hatch and
 * finishes the others itself. order_take_over puts order_get_taken_over on the building, after
 * which the two count down separately, the taker hidden while the building changes type and owner.
 */
#include "units/races/CUnitSwarmMorph.h"

#include <vector>

#include "base/play_shown_changes.h"
#include "map/CreepRecede.h"
#include "motion/CFlingy.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOwner.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitSelect.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/economy/CUnitAddon.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitProduction.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

namespace {

inline constexpr int      kOrderHatch        = 41;
inline constexpr int      kOrderGrow         = 45;
inline constexpr int      kOrderTakeOver     = 29;
inline constexpr int      kOrderGetTakenOver = 15;
inline constexpr int      kTakeOverTarget    = 106;
inline constexpr int      kTextSiteBlocked   = 856;
inline constexpr int      kTextNeedsWeakHall = 870;
inline constexpr int      kNoButtons         = 228;
inline constexpr int      kTunnelSound       = 19;
inline constexpr uint16_t kHiddenFrames      = 60;  // a taker stays inside the building this long
inline constexpr uint16_t kTakeOverRuns      = 3;   // the building's runs before it changes hands
inline constexpr int      kSpawnPointKind    = 3;
inline constexpr uint8_t  kLowFlyerMovement  = 0xC1;
inline constexpr int      kImageLimit        = 999;

bool own_and_done(const CUnit* u, int owner) {
    return u->owner == owner && (u->status & kUnitCompleted);
}

void play(CUnit* u, int animation) {
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, animation, false);
    }
}

// A hatch or a takeover may already have given the unit its next order (its idle order on completion, a
// rally move); the order ends only when it is still the one that ran.
void end_order_if_still(CUnit* u, int order) {
    if (u->order_id == order) {
        end_uninterruptible_order(u);
    }
}

// The idle order is added only when nothing is waiting, so orders already queued are what follows.
// It goes in before the running order is ended, so the queue is not empty at that moment.
void queue_idle_and_end(CUnit* u, int order) {
    if (u->order_queue_head == nullptr) {
        queue_unit_order_plain(u, units_dat.return_to_idle_order[u->unit_type], false);
    }
    end_order_if_still(u, order);
}

void rally_from_producer(CUnit* u) {
    if (u->connected_unit != nullptr) {
        send_to_rally_point(u, u->connected_unit);
    }
}

int32_t max_hit_points_of(const CUnit* u, int type) {
    return unit_type_max_hit_points(type, u->owner);
}

// The twin joins the local selection where the first one is selected.
void select_twin(CUnit* first, CUnit* twin) {
    if (!unit_locally_selected(first)) {
        return;
    }
    std::vector<CUnit*> list;
    for (int i = 0; i < local_selection_count(); ++i) {
        if (CUnit* u = local_selection_unit(i)) {
            list.push_back(u);
        }
    }
    // A full selection stays as it is: the twin is left out rather than pushing another unit out.
    if (static_cast<int>(list.size()) >= selection_maximum()) {
        return;
    }
    list.push_back(twin);
    select_units(static_cast<int>(list.size()), list.data(), false, false);
}

}  // namespace

bool unit_can_enter_tunnel(const CUnit* u, const CUnit* tunnel) {
    if (tunnel == nullptr || !own_and_done(tunnel, u->owner)) {
        return false;
    }
    // order_enter_tunnel repeats this whole test on each run and relies on it before it reads the
    // exit through the link.
    const CUnit* exit = tunnel->variant2.link.linked;
    if (exit == nullptr || !own_and_done(exit, u->owner)) {
        return false;
    }
    return !(u->status & kUnitInAir) && unit_race(u) == 0;
}

int egg_type_of(int type) {
    switch (type) {
        case 35:
            return 36;
        case 38:
            return 97;
        case 43:
            return 59;
        default:
            return 0;
    }
}

CUnit* spawn_twin_unit(CUnit* u) {
    if (u->sprite == nullptr || u->sprite->primary == nullptr) {
        return nullptr;
    }
    // Both points are worked out before the unit moves, because each is an offset from the
    // sprite's present position. When no twin can be made, the unit still stays at the first
    // point.
    const OverlayPoint a  = image_overlay_point(u->sprite->primary, kSpawnPointKind, 0);
    const OverlayPoint b  = image_overlay_point(u->sprite->primary, kSpawnPointKind, 1);
    int32_t            x1 = u->sprite->x + a.x;
    int32_t            y1 = u->sprite->y + a.y;
    int32_t            x2 = u->sprite->x + b.x;
    int32_t            y2 = u->sprite->y + b.y;
    clamp_point_for_type(u->unit_type, &x1, &y1);
    clamp_point_for_type(u->unit_type, &x2, &y2);
    move_unit_to(u, x1, y1);
    CUnit* twin = create_unit_with_subunit(u->unit_type, x2, y2, u->owner);
    if (twin == nullptr) {
        report_unit_error(u->owner);
        return nullptr;
    }
    const uint8_t facing = u->unit_type == 47 ? 16 : (u->unit_type == 37 ? 144 : 0);
    flingy_set_direction(unit_flingy(twin), facing);
    finish_unit(twin);
    copy_status_effects(twin, u);
    select_twin(u, twin);
    return twin;
}

//======================================================================================================
// eggs
//======================================================================================================
void order_morph_unit(CUnit* u) {
    // The type to hatch lives in this queue slot for the whole morph and is read again on each
    // run, so the slot must stay untouched until the hatching state empties it.
    const int queued = u->build_queue[u->build_queue_slot];
    switch (u->order_state) {
        case 0: {
            const int egg = egg_type_of(u->unit_type);
            if (egg == 0) {
                return;
            }
            // The empty slot is tested first, so the supply check is never asked about
            // kNoUnitType. Either refusal clears the queue and sends the unit to its idle order,
            // still in its old type.
            if (queued == kNoUnitType || !check_unit_supply(u->owner, queued, true)) {
                unit_clear_queue(u);
                order_unit(u, units_dat.return_to_idle_order[u->unit_type]);
                return;
            }
            // This must come before change_unit_type: the call is given only the unit, and
            // afterwards it would see the egg's type instead of the one that was completed.
            remove_completed_unit(u, false);
            u->status &= ~kUnitCompleted;
            change_unit_type(u, egg);
            unit_set_button_set(u, egg);
            // The time is that of the type being hatched, not the egg's own: type 35 with 37
            // queued becomes egg 36 but waits for the build time of 37.
            u->build_time_left = units_dat.build_time[queued];
            u->order_state     = 1;
            return;
        }
        case 1:
            if (unit_build_time_step(u)) {
                play(u, 13);
                u->order_state = 2;
            }
            return;
        default: {
            // Nothing happens until the signal bit is set. It is cleared at once because
            // order_hatch waits on the same bit, and a leftover signal would let it run before its
            // own animation had given one.
            if (!(u->order_signal & 0x4)) {
                return;
            }
            u->order_signal &= static_cast<uint8_t>(~0x4);
            // The egg's type is kept because change_unit_type overwrites it and the rally test at
            // the end still needs it.
            const int egg = u->unit_type;
            change_unit_type(u, queued);
            // These two types are announced here, and order_hatch leaves them out for the first
            // unit, so one hatching is not announced twice.
            if (queued == 41 || queued == 42) {
                unit_hatched.raise({u});
            }
            unit_completed.raise({u, UnitCompleted::Kind::unit});
            u->build_queue[u->build_queue_slot] = kNoUnitType;
            // A type with a construction image has a second animation to play, so finish_unit is
            // left to order_hatch. A type without one is finished on this same run.
            if (units_dat.construction_image[queued] != 0) {
                unit_replace_main_image(u, true);
                play(u, 13);
                order_unit(u, kOrderHatch);
                return;
            }
            finish_unit(u);
            // Only egg 36 sends its unit to the producer's rally point; units from eggs 97 and 59
            // stay where they hatched.
            if (egg == 36) {
                rally_from_producer(u);
            }
            return;
        }
    }
}

void order_hatch(CUnit* u) {
    if (!(u->order_signal & 0x4)) {
        return;
    }
    u->order_signal &= static_cast<uint8_t>(~0x4);
    const bool two_in_one = (units_dat.flags[u->unit_type] & kTypeTwoInEgg) != 0;
    CUnit*     twin       = nullptr;
    // If no twin can be made, the first unit hatches alone and the rest of the order goes on as
    // usual.
    if (two_in_one) {
        twin = spawn_twin_unit(u);
        if (twin != nullptr) {
            unit_hatched.raise({twin});
        }
    }
    if (u->unit_type != 41 && u->unit_type != 42) {
        unit_hatched.raise({u});
    }
    unit_replace_main_image(u, false);
    finish_unit(u);
    // A single flyer is shifted up from where its egg lay: from y 200 to 158, or to 193 with the
    // low flyer movement flags. A ground unit moves only if the clamp changes its point.
    // Two-in-one types are skipped because spawn_twin_unit has already placed them.
    if (!two_in_one && u->previous_type != 59 && u->sprite != nullptr) {
        int32_t x = u->sprite->x;
        int32_t y = u->sprite->y;
        if (units_dat.movement_flags[u->unit_type] == kLowFlyerMovement) {
            y -= 7;
        } else if (u->status & kUnitInAir) {
            y -= 42;
        }
        clamp_point_for_type(u->unit_type, &x, &y);
        if (x != u->sprite->x || y != u->sprite->y) {
            move_unit_to(u, x, y);
        }
    }
    if (u->previous_type != 59 && u->previous_type != 97) {
        rally_from_producer(u);
        if (twin != nullptr) {
            // rally_from_producer works through connected_unit, so the twin borrows the first
            // unit's link before it is sent after it.
            twin->connected_unit = u->connected_unit;
            rally_from_producer(twin);
        }
    }
    end_order_if_still(u, kOrderHatch);
}

//======================================================================================================
// tunnels
//======================================================================================================
void order_place_tunnel_exit(CUnit* u) {
    const int32_t          x   = u->order_target_x;
    const int32_t          y   = u->order_target_y;
    const UnitPlacementBox box = unit_placement_box(kTunnelExitType);
    // The target point is the middle of the building, while the site check wants its top left
    // tile. With a box 128 wide and x at 320, the column is (320 - 64) / 32 = 8.
    const int              col = (x - box.width / 2) / 32;
    const int              row = (y - box.height / 2) / 32;
    if (check_build_site(u, u->owner, col, row, kTunnelExitType, 0, false, true, false) != kSiteFine) {
        unit_action_refused.raise({UnitActionRefused::Why::site_blocked, u, kTextSiteBlocked});
    } else if (CUnit* exit = create_unit_with_subunit(kTunnelExitType, x, y, u->owner)) {
        unit_replace_main_image(exit, true);
        exit->hit_points = max_hit_points_of(exit, kTunnelExitType) / 10;
        order_unit(exit, kOrderGrow);
        unit_set_button_set(exit, kNoButtons);
        creep_unmark_footprint(exit);
        // Each end points at the other, so units can walk in at either one. The link exists while
        // the exit is still growing, but unit_can_enter_tunnel refuses both ends until the exit is
        // completed.
        u->variant2.link.linked    = exit;
        exit->variant2.link.linked = u;
    } else {
        report_unit_error(u->owner);
    }
    unit_return_to_idle(u);
}

void order_enter_tunnel(CUnit* u) {
    CUnit* tunnel = u->order_target_unit;
    // Tested on each run, not just the first: if either end is lost or changes owner during the
    // walk, the unit goes idle.
    if (!unit_can_enter_tunnel(u, tunnel)) {
        unit_return_to_idle(u);
        return;
    }
    switch (u->order_state) {
        case 0:
            if (move_toward_unit(u, tunnel) != 0) {
                u->order_state = 1;
            }
            return;
        case 1: {
            // 0 means still on the way and 2 ends the attempt; any other answer counts as arrival
            // and goes straight on to the passage. State 2 is stored first, so a later retry skips
            // the walk.
            const int at = unit_at_move_target(u);
            if (at == 0) {
                return;
            }
            if (at == 2) {
                unit_return_to_idle(u);
                return;
            }
            u->order_state = 2;
            [[fallthrough]];
        }
        default: {
            CUnit*        exit = tunnel->variant2.link.linked;
            // The old position is saved before the unit is moved to the exit, since it is needed
            // again if there is no room there.
            const int32_t ox   = u->sprite->x;
            const int32_t oy   = u->sprite->y;
            unit_take_off_map(u, false);
            move_unit_to(u, exit->sprite->x, exit->sprite->y);
            int32_t x = 0;
            int32_t y = 0;
            if (find_free_spot_for_unit(u, exit->sprite->x, exit->sprite->y, &x, &y, nullptr, 1, 0)) {
                unit_sounded.raise({kTunnelSound, tunnel});
                move_unit_to(u, x, y);
                unit_show(u);
                unit_sounded.raise({kTunnelSound, exit});
                unit_return_to_idle(u);
            } else {
                // No room at the far end: back where it stood, to try again on the next run.
                move_unit_to(u, ox, oy);
                unit_show(u);
            }
            return;
        }
    }
}

//======================================================================================================
// takeover
//======================================================================================================
void order_take_over_approach(CUnit* u) {
    CUnit* target = u->order_target_unit;
    if (u->order_state == 0) {
        if (target == nullptr || !unit_is_weak_type_106(target)) {
            unit_action_refused.raise({UnitActionRefused::Why::cannot, u, kTextNeedsWeakHall, u->owner});
            unit_return_to_idle(u);
            return;
        }
        if (move_toward_unit(u, target) != 0) {
            u->order_state = 1;
        }
        return;
    }
    if (u->sprite != nullptr && u->sprite->x == u->move_target_x && u->sprite->y == u->move_target_y) {
        // The target is tested again on arrival, because it may have recovered or gone during the
        // walk. A unit whose movement gave up goes idle even if it stands on its move target.
        if (target != nullptr && unit_is_weak_type_106(target) && !(u->status & kUnitMoveGaveUp)) {
            order_unit_at_unit(u, kOrderTakeOver, target);
        } else {
            unit_return_to_idle(u);
        }
        return;
    }
    if (target != nullptr) {
        approach_target_unit(u, target);
    }
}

void order_take_over(CUnit* u) {
    CUnit* target = u->order_target_unit;
    if (u->order_state == 0) {
        // A building already running the takeover order is refused, so a second taker stops and
        // goes idle instead of hiding as well.
        if (target != nullptr && unit_is_weak_type_106(target) && target->order_id != kOrderGetTakenOver) {
            unit_hide(u);
            order_unit_at_unit(target, kOrderGetTakenOver, u);
            u->order_state     = 3;
            u->build_time_left = kHiddenFrames;
            return;
        }
        stop_unit_here(u);
        queue_idle_and_end(u, kOrderTakeOver);
        return;
    }
    if (u->build_time_left != 0) {
        --u->build_time_left;
        return;
    }
    int32_t x = u->sprite != nullptr ? u->sprite->x : u->position_x;
    int32_t y = u->sprite != nullptr ? u->sprite->y : u->position_y;
    // The countdown stays at 0 when no spot is free, so the unit remains hidden and searches again
    // on each later run.
    if (!find_free_spot(u, &x, &y)) {
        return;
    }
    move_unit_to(u, x, y);
    stop_unit_here(u);
    unit_unhide(u);
    queue_idle_and_end(u, kOrderTakeOver);
}

void order_get_taken_over(CUnit* b) {
    CUnit* taker = b->order_target_unit;
    // Checked on each run, the last included: a building that is no longer weak enough calls the
    // change off. The taker keeps its own countdown and comes out regardless.
    if (taker == nullptr || !unit_is_weak_type_106(b)) {
        end_uninterruptible_order(b);
        return;
    }
    if (b->order_state == 0) {
        b->order_state     = 2;
        b->build_time_left = kTakeOverRuns;
        return;
    }
    // The old value decides, so a start of 3 gives waiting runs at 3, 2 and 1, and the change
    // happens on the run that finds 0. Counting the run that set it, that is the fifth.
    const uint16_t before = b->build_time_left;
    b->build_time_left    = static_cast<uint16_t>(before - 1);
    if (before != 0) {
        return;
    }
    const int old_type = b->unit_type;
    const int new_type = units_dat.infestation[old_type];
    unit_detach_addon(b);
    if (type_has_rally_point(b)) {
        set_rally_unit(b, b);
    }
    // The loss is recorded while the building still has its old type and owner; the taker's owner
    // is passed separately.
    record_unit_death(b, taker->owner);
    // Read once, so that the completed removal and the matching addition are either both made or
    // both skipped. Removal must see the old type and addition the new one, and both happen before
    // the owner changes.
    const bool completed = (b->status & kUnitCompleted) != 0;
    remove_existing_unit(b);
    if (completed) {
        remove_completed_unit(b, false);
    }
    b->unit_type = static_cast<uint16_t>(new_type);
    add_existing_unit(b);
    if (completed) {
        add_completed_unit(b, false);
    }
    set_unit_owner(b, taker->owner, true);
    set_sprite_colour_chain(b, taker->owner);
    // Secondary work, production and waiting orders belonged to the old type, so they are dropped
    // before the new building gets its buttons.
    unit_force_secondary_order(b, kOrderNothing);
    unit_clear_queue(b);
    clear_order_queue(b);
    if (b->status & kUnitGroundedBuilding) {
        play(b, 20);
    }
    const uint32_t image = units_dat.construction_image[new_type];
    if (b->sprite != nullptr && (image < kImageLimit || image < static_cast<uint32_t>(kClassicImageCount))) {
        sprite_add_image_above_primary(b->sprite, static_cast<int>(image), 0, 0, 0);
    }
    // The maximum is looked up by type and owner, so this has to follow set_unit_owner to give the
    // new owner's value.
    b->hit_points = max_hit_points_of(b, new_type);
    unit_set_button_set(b, new_type);
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    end_uninterruptible_order(b);
}
