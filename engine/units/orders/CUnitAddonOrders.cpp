/*
 * Runs the orders for building add-ons, lifting off, landing and changing the turret units between
 * mobile and stationary form. Each handler is called repeatedly and keeps its place in
 * order_state, returning early until a movement, a facing or an animation signal lets it go on.
 * They hand over to one another through the order queue: an add-on for a building in the wrong
 * place becomes lift-off, landing and then the build order again. Landing reserves its tiles
 * through the landing flag, and changes between air and ground are made while the unit is out of
 * the finder.
 */
#include "units/orders/CUnitAddonOrders.h"

#include <iterator>

#include "base/cheat_flags.h"
#include "base/local_player.h"
#include "base/play_shown_changes.h"
#include "map/CreepRecede.h"
#include "motion/CFlingy.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOwner.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/core/CUnitShow.h"
#include "units/economy/CUnitAddon.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitResourceSearch.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitFinder.h"
#include "units/finder/UnitSearch.h"
#include "units/mods/RaceRules.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

namespace {

constexpr int      kOrderBuildAddon      = 36;
constexpr int      kOrderConstructAddon  = 37;
constexpr int      kOrderUnderConstruct  = 44;
constexpr int      kOrderLand            = 71;
constexpr int      kOrderLiftOff         = 72;
constexpr int      kOrderRise            = 74;
constexpr int      kOrderTurretFollows   = 24;
constexpr int      kOrderStayOnTarget    = 100;
constexpr int      kTextAddonBlocked     = 856;
constexpr int      kAnimationLanding     = 17;
constexpr int      kAnimationLiftOff     = 18;
constexpr int      kAnimationTransform   = 13;
constexpr int      kAnimationUntransform = 14;
constexpr int      kFlightHeight         = 42;  // pixels the picture rises above its shadow
constexpr int      kWorkerFlightHeight   = 7;
constexpr int      kFlyingElevation      = 12;
constexpr int      kGroundElevation      = 4;
constexpr int32_t  kLiftSpeed            = 256;
constexpr int      kCreepLiftType        = 130;  // the creep-bearing building that can fly
constexpr uint8_t  kSignalTransformed    = 0x1;
constexpr uint8_t  kSignalLiftDone       = 0x10;
constexpr uint8_t  kMovementMoving       = 0x2;
constexpr int      kShadowDrawFunction   = 10;
constexpr int      kAddonGhostImage      = 581;
constexpr uint32_t kFastBuildFactor      = 16;

// The two turret units in their mobile and stationary forms.
constexpr int kMobileTank       = 5;
constexpr int kMobileWalker     = 23;
constexpr int kStationaryTank   = 30;
constexpr int kStationaryWalker = 25;

uint32_t type_flags(const CUnit* u) {
    return units_dat.flags[u->unit_type];
}

bool grounded(const CUnit* u) {
    return (u->status & kUnitGroundedBuilding) != 0;
}

int return_to_idle_order(const CUnit* u) {
    return units_dat.return_to_idle_order[u->unit_type];
}

CFlingy* mover(CUnit* u) {
    return unit_flingy(u);
}

// Workers hover lower than everything else; order_rise uses this both for the climb and for the
// final shadow offset.
int flight_height(const CUnit* u) {
    return (type_flags(u) & kTypeWorker) ? kWorkerFlightHeight : kFlightHeight;
}

// The offset of the sprite's shadow below its picture (0 without a shadow image).
int shadow_offset(const CSprite* s) {
    return s != nullptr && s->last_image != nullptr && s->last_image->draw_function == kShadowDrawFunction
               ? s->last_image->y_offset
               : 0;
}

void play(CUnit* u, int animation) {
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, animation, false);
    }
}

// Sets the limit and the current speed together, so the climb or descent runs at one speed from
// its first frame.
void set_lift_speed(CUnit* u) {
    u->top_speed = kLiftSpeed;
    flingy_set_speed(mover(u), kLiftSpeed);
}

// The unit faces its heading target, or its velocity already points there.
bool heading_reached(const CUnit* u) {
    if (u->sprite == nullptr) {
        return false;
    }
    return (u->position_x == u->next_target_waypoint_x && u->position_y == u->next_target_waypoint_y) ||
           u->velocity_direction == direction_to_point(u->sprite->x, u->sprite->y, u->next_target_waypoint_x,
                                                       u->next_target_waypoint_y);
}

// Unlike heading_reached, the position is compared with the next waypoint, while the direction is
// still taken to the turning waypoint. Landing uses this one, rising the other.
bool on_next_waypoint_or_heading(const CUnit* u) {
    if (u->sprite == nullptr) {
        return false;
    }
    return (u->position_x == u->next_waypoint_x && u->position_y == u->next_waypoint_y) ||
           u->velocity_direction == direction_to_point(u->sprite->x, u->sprite->y, u->next_target_waypoint_x,
                                                       u->next_target_waypoint_y);
}

// The top-left tile of a building of the unit's type centred on (x, y), rounding toward zero.
void site_tile_at(int type, int32_t x, int32_t y, int* col, int* row) {
    // A box of 128 x 96 centred on (320, 240) gives column (320 - 64) / 32 = 8 and row (240 - 48)
    // / 32 = 6.
    const UnitPlacementBox box = unit_placement_box(type);
    *col                       = (x - box.width / 2) / 32;
    *row                       = (y - box.height / 2) / 32;
}

// Reads the sprite without a test, so callers must have made sure that the unit has one.
FinderRect dimensions_around(const CUnit* u) {
    const UnitBounds& b = units_dat.bounds[u->unit_type];
    return FinderRect{u->sprite->x - b.left, u->sprite->y - b.up, u->sprite->x + b.right,
                      u->sprite->y + b.down};
}

// Calls visit for every unit whose box meets the rectangle; the finder's result is copied first, so a visit
// may kill or move units.
template <typename Visit>
void visit_units_in(const FinderRect& rect, Visit visit) {
    CUnit* found[512];
    int    n = 0;
    // Units past the first 512 found are not visited.
    for (CUnit** p = find_units_in_rect(rect); *p != nullptr && n < 512; ++p) {
        found[n++] = *p;
    }
    // The result is given back before the visits start, as a visit may run searches of its own.
    finder_pop_result();
    for (int i = 0; i < n; ++i) {
        visit(found[i]);
    }
}

bool immobile_armed(const CUnit* u) {
    return !unit_can_move_on_right_click(u) && unit_has_weapon(u);
}

// The building comes down on its landing point: grounded again, in the finder at its final place.
void touch_down(CUnit* u) {
    const int32_t x = u->order_target_x;
    const int32_t y = u->order_target_y;
    // Takes back the tiles that order_land marked for the approach, before the building itself
    // enters the finder there as a grounded one.
    clear_building_footprint_at(u, x, y);
    // The unit leaves the finder under its flying state and comes back only when flags, layer and
    // position are all final; listeners on entering and leaving read kUnitInAir.
    unit_remove_from_finder(u);
    u->status = (u->status | kUnitGroundedBuilding) & ~(kUnitCanTurn | kUnitCanMove);
    unit_update_movement_layer(u);
    u->sprite->elevation = kGroundElevation;
    u->status &= ~kUnitInAir;
    unit_update_movement_layer(u);
    move_unit_to(u, x, y);
    unit_add_to_finder(u);
    // A building that lands while selected together with other units drops out of the local group,
    // provided the selection limit is 12 or less.
    if (unit_locally_selected(u) && local_selection_count() > 1 && selection_maximum() <= 12) {
        deselect_unit(u);
    }
    sprite_set_shadow_offset(u->sprite, 0);
    sprite_thaw_shadow(u->sprite);
    sprite_landing_dust(u->sprite);
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    // From here the tiles belong to the grounded building; with the flag still set,
    // free_landing_footprint could clear them.
    u->variant1.building.landing = 0;
}

// What the building came down on: friendly burrowed units and friendly immobile armed units are crushed.
void crush_units_below(CUnit* u) {
    const int owner = u->owner;
    visit_units_in(dimensions_around(u), [u, owner](CUnit* v) {
        // Whatever is not an enemy of the owner counts as friendly here, so other players' units
        // can be crushed too.
        if (v == u || unit_is_enemy_of(owner, v)) {
            return;
        }
        if ((v->status & kUnitBurrowed) || immobile_armed(v)) {
            kill_unit(v);
        }
    });
}

// A queued move is carried out in the air again; otherwise only an add-on order waiting at the head stays.
void settle_queue_after_landing(CUnit* u) {
    const int first = first_queued_order(u);
    if (first == 6 || first == 49) {
        push_order_front(u, kOrderLiftOff);
        return;
    }
    // Entries are taken from the tail, so an add-on order survives only if it was first: with the
    // add-on order followed by another, the other goes; with the two swapped, both go.
    while (u->order_queue_head != nullptr && !(u->order_queue_head == u->order_queue_tail &&
                                               u->order_queue_head->order_id == kOrderBuildAddon)) {
        remove_queue_entry(u, u->order_queue_tail);
    }
    if (u->order_queue_head == nullptr) {
        order_unit(u, return_to_idle_order(u));
    }
}

// An enemy immobile armed unit still under the building (the crush spared it) sends the building up again.
bool enemy_below_blocks(CUnit* u) {
    bool blocked = false;
    visit_units_in(dimensions_around(u), [u, &blocked](CUnit* v) {
        // Units already dying are ignored, which lets those just killed by crush_units_below pass.
        // The crush therefore has to run before this check.
        if (v != u && immobile_armed(v) && v->order_id != kOrderDie) {
            blocked = true;
        }
    });
    return blocked;
}

// The turret unit's subunit turns to its own type's facing and plays the transformation.
void turn_turret_for_transform(CUnit* u) {
    CUnit* sub = u->subunit;
    if (sub == nullptr) {
        return;
    }
    order_unit_at_unit(sub, kOrderTurretFollows, u);
    // Type facings are stored in steps of 8 direction units, so a stored 4 becomes direction 32.
    flingy_face_direction_point(mover(sub), static_cast<uint8_t>(units_dat.direction[sub->unit_type] * 8));
    play_subunit_animation(u, kAnimationTransform);
}

// A unit without a subunit counts as ready, otherwise it would wait forever for a turret to turn.
bool subunit_faces_target(const CUnit* u) {
    return u->subunit == nullptr || unit_faces_target_waypoint(u->subunit) != 0;
}

// The unit and then its turret go idle once nothing else waits.
void idle_with_turret(CUnit* u) {
    unit_idle_when_queue_empty(u);
    if (u->subunit != nullptr) {
        unit_idle_when_queue_empty(u->subunit);
    }
}

bool grounded_building_blocks(CUnit* v, void*) {
    return (v->status & kUnitGroundedBuilding) && !(v->status & kUnitNeverObstacle);
}

}  // namespace

// Goes from the building's centre to its top-left corner, adds the offset, then half the add-on's
// box. A 128 x 96 building at (320, 240) with a 64 x 64 add-on offset by (128, 32) gives (416,
// 256). The casts to 16 bits let offsets be negative.
void addon_centre(int building_type, int addon_type, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y) {
    const UnitPlacementBox b   = unit_placement_box(building_type);
    const UnitPlacementBox a   = unit_placement_box(addon_type);
    const UnitPlacementBox off = addon_offset(addon_type);
    *out_x                     = x - b.width / 2 + a.width / 2 + static_cast<int16_t>(off.width);
    *out_y                     = y - b.height / 2 + a.height / 2 + static_cast<int16_t>(off.height);
}

// Shared by the lift-off order and by units the map places already lifted. The finder is left
// before and entered after the change, so that it sees one consistent state each time. The sprite
// must exist.
void lift_building_into_air(CUnit* u) {
    unit_remove_from_finder(u);
    unit_mark_lifted(u);
    u->sprite->elevation = kFlyingElevation;
    u->status |= kUnitInAir;
    unit_update_movement_layer(u);
    unit_add_to_finder(u);
}

// An idle order is queued only if nothing else waits; ending the uninterruptible state then lets
// the queue move on.
void unit_idle_when_queue_empty(CUnit* u) {
    if (u->order_queue_head == nullptr) {
        queue_unit_order_plain(u, return_to_idle_order(u), false);
    }
    end_uninterruptible_order(u);
}

void free_landing_footprint(CUnit* u) {
    // The order target is the landing point only while the landing order is still current; under
    // another order it may name a different place, so then just the flag is dropped.
    if (u->variant1.building.landing != 0 && u->order_id == kOrderLand) {
        clear_building_footprint_at(u, u->order_target_x, u->order_target_y);
    }
    u->variant1.building.landing = 0;
}

//======================================================================================================
// add-ons
//======================================================================================================
void order_build_addon(CUnit* u) {
    const int type = u->variant1.building.addon_build_type;
    if (!unit_type_is_valid(type) || !(units_dat.flags[type] & kTypeAddon) || u->sprite == nullptr) {
        return;
    }
    const int32_t tx = u->order_target_x;
    const int32_t ty = u->order_target_y;
    if (u->order_state == 0) {
        // An airborne building lands first and finds this order again in its queue.
        if (!grounded(u)) {
            order_unit_at_point(u, kOrderLand, tx, ty);
            queue_unit_order_at_point(u, kOrderBuildAddon, tx, ty, false);
            return;
        }
        // Grounded in the wrong place: after the lift-off this order runs again, takes the
        // airborne branch above and lands at the target.
        if (u->sprite->x != tx || u->sprite->y != ty) {
            order_unit_at_point(u, kOrderLiftOff, tx, ty);
            queue_unit_order_at_point(u, kOrderBuildAddon, tx, ty, false);
            return;
        }
        if (move_to_point(u, tx, ty) != 0) {
            u->order_state = 1;
        }
        return;
    }
    if (unit_at_move_target(u) == 0) {
        return;
    }
    int32_t cx;
    int32_t cy;
    addon_centre(u->unit_type, type, u->sprite->x, u->sprite->y, &cx, &cy);
    // From here on the target is the add-on's centre. That is harmless to a retry, because state 1
    // works out the centre again from the sprite and does not read the old target.
    u->order_target_x = cx;
    u->order_target_y = cy;
    if (!can_afford_unit(u->owner, type, true, true)) {
        unit_return_to_idle(u);
        return;
    }
    const UnitPlacementBox a = unit_placement_box(type);
    // The site check wants the top-left tile: a 64 x 64 add-on centred on (416, 256) gives column
    // 13 - 1 = 12 and row 8 - 1 = 7.
    if (check_build_site(u, u->owner, cx / 32 - a.width / 64, cy / 32 - a.height / 64, type, 0, false, true,
                         false) != kSiteFine) {
        unit_action_refused.raise({UnitActionRefused::Why::site_blocked, u, kTextAddonBlocked});
        unit_return_to_idle(u);
        return;
    }
    CUnit* addon = create_unit_with_subunit(type, cx, cy, u->owner);
    if (addon == nullptr) {
        report_unit_error(u->owner);  // the order stays and tries again on its next run
        return;
    }
    // The cost is spent only once the add-on exists, so a failed creation charges nothing.
    spend_pending_cost(u->owner);
    // The main order goes idle while construction runs as the secondary order, which finds its
    // work through current_build_unit.
    order_unit(u, return_to_idle_order(u));
    unit_set_secondary_order(u, kOrderConstructAddon);
    u->current_build_unit = addon;
    order_unit(addon, kOrderUnderConstruct);
    addon->connected_unit = u;
    building_placed.raise({u, addon});
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}

// Advances the add-on by one build step per run and returns until it is complete. A disabled
// parent merely pauses the work. If the parent has left the ground, an unfinished add-on is
// cancelled. Completion, cancellation or a missing add-on all end in the same clean-up of build
// type and secondary order.
void order_construct_addon(CUnit* u) {
    if (unit_is_disabled(u)) {
        return;
    }
    if (CUnit* addon = u->current_build_unit) {
        if (grounded(u)) {
            int32_t gain = addon->hp_gain;
            if (cheat_flags() & kCheatFastBuild) {
                gain *= kFastBuildFactor;
            }
            unit_build_step(addon, gain, false);
            if (!(addon->status & kUnitCompleted)) {
                return;
            }
            unit_completed.raise({u, UnitCompleted::Kind::building, u->unit_type});
            unit_attach_addon(u, addon);
        } else if (!(addon->status & kUnitCompleted)) {
            unit_cancel_construction(addon);
        }
    }
    u->variant1.building.addon_build_type = kNoUnitType;
    if (unit_computer_controlled(u)) {
        order_unit(u, units_dat.ai_idle_order[u->unit_type]);
    }
    unit_set_secondary_order(u, kOrderNothing);
}

// Shows, from an add-on, where its parent would stand; this is addon_centre reversed. With the
// same 64 x 64 add-on, 128 x 96 building and offset (128, 32), the ghost lies at (-32 - 128 + 64,
// -32 - 32 + 48) = (-96, -16). True only if the ghost image is really on the sprite afterwards.
bool attach_addon_parent_preview(CUnit* u, int building_type) {
    if (u->sprite == nullptr || !unit_type_is_valid(building_type)) {
        return false;
    }
    const UnitPlacementBox own = unit_placement_box(u->unit_type);
    const UnitPlacementBox b   = unit_placement_box(building_type);
    const UnitPlacementBox off = addon_offset(u->unit_type);
    const int32_t x = -static_cast<int32_t>(own.width) / 2 - static_cast<int16_t>(off.width) + b.width / 2;
    const int32_t y = -static_cast<int32_t>(own.height) / 2 - static_cast<int16_t>(off.height) + b.height / 2;
    sprite_attach_ghost(u->sprite, unit_type_image(building_type, false), x, y, building_type);
    return sprite_find_image(u->sprite, kAddonGhostImage, kAddonGhostImage) != nullptr;
}

void unit_clear_addon_preview(CUnit* u) {
    if (u->sprite != nullptr) {
        sprite_detach_ghost(u->sprite);
    }
}

//======================================================================================================
// lifting off and landing
//======================================================================================================
void order_lift_off(CUnit* u) {
    // A unit that cannot lift must still end its order, or whatever is queued behind it would
    // never start.
    if (!grounded(u) || !(type_flags(u) & kTypeFlyingBuilding) || u->sprite == nullptr) {
        if (u->order_queue_head == nullptr) {
            queue_unit_order_plain(u, return_to_idle_order(u), false);
        }
        end_uninterruptible_order(u);
        return;
    }
    unit_detach_addon(u);
    // The rally target is set to the building itself, which drops a rally point chosen on the
    // ground.
    if (type_has_rally_point(u)) {
        u->variant3.rally.unit = u;
    }
    lift_building_into_air(u);
    sprite_freeze_shadow(u->sprite);
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    // The turning waypoint lies straight above the building, and the first state of order_rise
    // waits until the heading points there.
    flingy_set_target_waypoint(mover(u), u->sprite->x, u->sprite->y - kFlightHeight);
    if (u->unit_type == kCreepLiftType) {
        register_creep_area_for_recession(u->unit_type, u->sprite->x, u->sprite->y,
                                          (u->status & kUnitCompleted) ? 1 : 0);
    }
    placement_ground_changed.raise({PlacementGroundChanged::Kind::ground_changed, u});
    // Only the id is changed, so the order state, target and queue carry over into the rise.
    u->order_id = kOrderRise;
}

void order_rise(CUnit* u) {
    if (u->sprite == nullptr) {
        return;
    }
    switch (u->order_state) {
        case 0:
            if (!heading_reached(u)) {
                return;
            }
            [[fallthrough]];
        case 1:
            // The existing shadow offset is added back so that a unit already up does not climb
            // again: from y = 240 with no offset the goal is 198, with an offset of 42 it stays at
            // 240.
            move_to_point(u, u->sprite->x, u->sprite->y + shadow_offset(u->sprite) - flight_height(u));
            u->order_state = 2;
            return;
        case 2:
            play(u, kAnimationLiftOff);
            sprite_liftoff_dust(u->sprite);
            set_lift_speed(u);
            u->order_state = 3;
            return;
        default:
            // Both the movement and the lift-off animation must be finished; either can be last.
            if (unit_at_move_target(u) == 0 || !(u->order_signal & kSignalLiftDone)) {
                return;
            }
            u->order_signal &= static_cast<uint8_t>(~kSignalLiftDone);
            // Types that are not buildings get their own top speed back; buildings keep the lift
            // speed.
            if (!(type_flags(u) & kTypeBuilding)) {
                u->top_speed = unit_top_speed(u);
            }
            // The offset is set before the thaw, so the shadow starts to follow the picture from
            // its place on the ground.
            sprite_set_shadow_offset(u->sprite, flight_height(u));
            sprite_thaw_shadow(u->sprite);
            end_uninterruptible_order(u);
            return;
    }
}

void order_land(CUnit* u) {
    if (u->sprite == nullptr) {
        return;
    }
    const int32_t tx = u->order_target_x;
    const int32_t ty = u->order_target_y;
    if (grounded(u)) {
        // The target is copied first because giving the lift-off order may replace the fields it
        // is read from.
        const OrderTarget target = {tx, ty, u->order_target_unit};
        order_unit(u, kOrderLiftOff);
        queue_unit_order_with_target(u, kOrderLand, target, false);
        queue_unit_order_plain(u, return_to_idle_order(u), false);
        return;
    }
    switch (u->order_state) {
        case 0:
            // Flies to the point above the site at which the shadow falls on it: with a target y
            // of 240 and an offset of 42, that is y = 198.
            move_to_point(u, tx, ty - shadow_offset(u->sprite));
            u->order_state = 1;
            return;
        case 1: {
            if (unit_at_move_target(u) == 0) {
                return;
            }
            int col;
            int row;
            site_tile_at(u->unit_type, tx, ty, &col, &row);
            // The site is tested on arrival, not when the order is given, since the ground may
            // have been taken during the flight.
            if (check_landing_site(u, u->owner, col, row, u->unit_type) != kSiteFine) {
                unit_action_refused.raise({UnitActionRefused::Why::placement_refused, u});
                // An add-on order queued behind this landing depends on the site, so it is dropped
                // with it.
                if (first_queued_order(u) == kOrderBuildAddon) {
                    remove_first_queued_order(u);
                }
                unit_return_to_idle(u);
                return;
            }
            // Marking the tiles and setting the flag belong together: the flag tells
            // free_landing_footprint that there are tiles to give back if the landing is broken
            // off.
            mark_building_footprint_at(u, tx, ty);
            u->variant1.building.landing = 1;
            move_to_point(u, tx, ty);
            sprite_freeze_shadow(u->sprite);
            // Holds until end_uninterruptible_order after touch-down, so that new orders do not
            // break into the descent.
            u->status |= kUnitUninterruptible;
            set_lift_speed(u);
            u->order_state = 2;
            return;
        }
        case 2:
            if (!on_next_waypoint_or_heading(u)) {
                return;
            }
            play(u, kAnimationLanding);
            u->order_state = 3;
            return;
        default:
            if (unit_at_move_target(u) == 0 || !(u->order_signal & kSignalLiftDone)) {
                return;
            }
            u->order_signal &= static_cast<uint8_t>(~kSignalLiftDone);
            // The order matters: the building must be down before units below are crushed, and the
            // queue is settled before the block check, whose lift-off order would otherwise be
            // mixed with stale entries.
            touch_down(u);
            crush_units_below(u);
            settle_queue_after_landing(u);
            if (enemy_below_blocks(u)) {
                order_unit(u, kOrderLiftOff);
                queue_unit_order_plain(u, return_to_idle_order(u), false);
            }
            end_uninterruptible_order(u);
            unit_attach_nearby_addon(u);
            placement_ground_changed.raise({PlacementGroundChanged::Kind::ground_changed, u});
            return;
    }
}

//======================================================================================================
// deploying
//======================================================================================================
void order_deploy(CUnit* u) {
    switch (u->order_state) {
        case 0:
            if (u->unit_type != kMobileTank && u->unit_type != kMobileWalker) {
                unit_return_to_idle(u);
                return;
            }
            if (u->movement_flags & kMovementMoving) {
                stop_unit_here(u);
            }
            u->order_state = 1;
            [[fallthrough]];
        case 1: {
            const CUnit* sub = u->subunit;
            // Turning and changing type wait until neither unit nor turret moves and the turret's
            // animation no longer holds it.
            if ((u->movement_flags & kMovementMoving) ||
                (sub != nullptr &&
                 ((sub->movement_flags & kMovementMoving) || (sub->status & kUnitAnimationHold)))) {
                return;
            }
            flingy_face_direction_point(mover(u),
                                        static_cast<uint8_t>(units_dat.direction[u->unit_type] * 8));
            turn_turret_for_transform(u);
            u->order_state = 2;
            if (u->sprite != nullptr &&
                find_unit_in_rect(dimensions_around(u), grounded_building_blocks, nullptr)) {
                // The stationary form would stand inside a building: the unit is lost, as it would be
                // crushed.
                kill_unit(u);
                // Nothing may touch the unit after the kill, so the fall into the next state is
                // cut off here.
                return;
            }
            [[fallthrough]];
        }
        case 2:
            if (unit_faces_target_waypoint(u) == 0 || !subunit_faces_target(u)) {
                return;
            }
            change_unit_type(u, u->unit_type == kMobileTank ? kStationaryTank : kStationaryWalker);
            u->order_state = 3;
            [[fallthrough]];
        default:
            if (!(u->order_signal & kSignalTransformed)) {
                return;
            }
            u->order_signal &= static_cast<uint8_t>(~kSignalTransformed);
            // With other orders waiting, the unit is given its idle order outright; an empty queue
            // or one headed by kOrderStayOnTarget takes the shared idle path.
            if (u->order_queue_head != nullptr && first_queued_order(u) != kOrderStayOnTarget) {
                order_unit(u, return_to_idle_order(u));
                end_uninterruptible_order(u);
                if (u->subunit != nullptr) {
                    unit_idle_when_queue_empty(u->subunit);
                }
            } else {
                idle_with_turret(u);
            }
            return;
    }
}

// Runs the other way round from deploying: the animation plays in the stationary form, and the
// type changes only once it signals its end. State 0 goes straight to 2, as a stationary unit has
// no movement to wait for.
void order_undeploy(CUnit* u) {
    switch (u->order_state) {
        case 0:
            if (u->unit_type != kStationaryTank && u->unit_type != kStationaryWalker) {
                unit_return_to_idle(u);
                return;
            }
            if (u->subunit != nullptr && (u->subunit->status & kUnitAnimationHold)) {
                return;
            }
            turn_turret_for_transform(u);
            u->order_state = 2;
            [[fallthrough]];
        case 2:
            if (!subunit_faces_target(u)) {
                return;
            }
            play(u, kAnimationUntransform);
            play_subunit_animation(u, kAnimationUntransform);
            // A signal left from an earlier transformation would otherwise end this one at once.
            u->order_signal &= static_cast<uint8_t>(~kSignalTransformed);
            u->order_state = 3;
            [[fallthrough]];
        default:
            if (!(u->order_signal & kSignalTransformed)) {
                return;
            }
            u->order_signal &= static_cast<uint8_t>(~kSignalTransformed);
            change_unit_type(u, u->unit_type == kStationaryWalker ? kMobileWalker : kMobileTank);
            idle_with_turret(u);
            return;
    }
}

namespace {

// Registered at program start. A unit placed as lifted goes straight into the air state, without
// the climb, dust or shadow steps of the orders.
[[maybe_unused]] const bool kMapStateHeard =
    (unit_map_state_placed.listen(UnitMapStatePlacedPlace::lift,
                                  [](const UnitMapStatePlaced& placed, void*) {
                                      if (placed.state == UnitMapStatePlaced::State::lifted) {
                                          lift_building_into_air(placed.unit);
                                      }
                                  }),
     true);

}  // namespace
