/*
 * Runs a worker's building and repair orders as state machines, where order_state holds the stage
 * between calls. Order 30 walks to the site, pays and creates the building, then hands the worker
 * to order 33, which adds one build step per call while the worker moves about the site. Meanwhile
 * the building runs order 44, which changes its look as its hit points grow, and order 150
 * restores the worker afterwards. Worker and building are tied through connected_unit and
 * order_target_unit, and both sides must be kept in step. Repair, order 34, raises hit points in
 * the same way but pays in small instalments.
 */
#include "units/economy/CUnitConstruct.h"

#include <algorithm>

#include "base/cheat_flags.h"
#include "base/game_random.h"
#include "base/play_shown_changes.h"
#include "motion/CFlingy.h"
#include "motion/approx_distance.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/economy/CUnitAddon.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitProduction.h"
#include "units/economy/CUnitResearch.h"
#include "units/economy/economy_events.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

namespace {

constexpr int kGeyser          = 188;
constexpr int kTextSiteBlocked = 856;

bool fast_build() {
    return (cheat_flags() & kCheatFastBuild) != 0;
}

void play(CUnit* u, int animation) {
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, animation, false);
    }
}

// Caps the sum at the type's maximum, so callers may add a full gain on the last step.
void gain_hit_points(CUnit* u, int32_t gain) {
    const int32_t maximum = unit_max_hit_points(u);
    u->hit_points         = u->hit_points + gain > maximum ? maximum : u->hit_points + gain;
}

// The site a worker's order target names: the type's top-left tile from its centre.
void site_tile(const CUnit* worker, int type, int* x, int* y) {
    // Inverse of placing by centre: a target x of 320 with a box 128 wide gives (320 - 64) / 32 =
    // tile 8.
    const UnitPlacementBox b = unit_placement_box(type);
    *x                       = (worker->order_target_x - b.width / 2) / 32;
    *y                       = (worker->order_target_y - b.height / 2) / 32;
}

// Lets the worker stand inside the building and be drawn one level above its usual elevation.
// order_builder_cleanup undoes both, so order 150 has to be queued wherever this is called.
void raise_for_building(CUnit* u) {
    u->status &= ~kUnitGroundCollision;
    if (u->sprite != nullptr) {
        u->sprite->elevation = static_cast<uint8_t>(units_dat.elevation[u->unit_type] + 1);
    }
}

// The clean-up order goes before the queued orders; with none queued it is queued with the return to idle.
void queue_cleanup_first(CUnit* u) {
    if (u->order_queue_head != nullptr) {
        // Placed ahead of the head so that the worker has its collision and elevation back before
        // any order the player queued begins.
        queue_order_before(u, 150, order_target_at_point(0, 0), kNoUnitType, u->order_queue_head);
    } else {
        queue_unit_order_plain(u, 150, false);
        queue_unit_order_plain(u, units_dat.return_to_idle_order[u->unit_type], false);
    }
}

// A unit without a sprite counts as being at the point.
int32_t distance_to(const CUnit* u, int32_t x, int32_t y) {
    return u->sprite == nullptr ? 0 : approx_distance(u->sprite->x, x, u->sprite->y, y);
}

bool facing_done(const CUnit* u) {
    // Either an exact facing or one that the ground weapon's angle allows is enough.
    return unit_faces_target_waypoint(u) != 0 ||
           unit_facing_allows_weapon(u, unit_ground_weapon(u), u->next_target_waypoint_x,
                                     u->next_target_waypoint_y);
}

// Sets just the waypoint to turn towards; callers poll facing_done to learn when the turn is over.
void face(CUnit* u, const CUnit* target) {
    if (target->sprite != nullptr) {
        set_unit_waypoint(u, target->sprite->x, target->sprite->y);
    }
}

// The point 20 pixels ahead of the unit along its facing.
void point_ahead(const CUnit* u, int32_t* x, int32_t* y) {
    const DirectionVector v = direction_to_vector(u->facing, 20);
    *x                      = u->sprite->x + v.x;
    *y                      = u->sprite->y + v.y;
}

}  // namespace

// Serves repair as well as construction, so the fast-build cheat speeds up both by 16.
int32_t unit_hit_point_gain(const CUnit* u) {
    return fast_build() ? u->hp_gain * 16 : u->hp_gain;
}

// Advances construction by one step, and finishes the unit on the step that finds no build time
// left. True does not mean finished: it is also returned while time remains, so callers must look
// at kUnitCompleted. False comes back just when `strict` is set and the finished unit could not be
// placed.
bool unit_build_step(CUnit* u, int32_t gain, bool strict) {
    gain_hit_points(u, gain);
    if (u->build_time_left != 0) {
        unit_build_time_step(u);
        return true;
    }
    // A type that takes no time to build is built whole: its gain never had the frames to fill it.
    if (units_dat.build_time[u->unit_type] == 0) {
        u->hit_points = unit_max_hit_points(u);
    }
    if (strict) {
        if (!finish_and_place_unit(u)) {
            return false;
        }
    } else {
        finish_unit(u);
    }
    // Buildings raise no completion event here; for those raised by a worker,
    // finish_construct_order does it with the worker as subject. A finished building of race 1
    // picks up a free add-on beside it instead.
    if (!(u->status & kUnitGroundedBuilding)) {
        unit_completed.raise({u, UnitCompleted::Kind::unit});
    } else if (unit_type_race(u->unit_type) == 1) {
        unit_attach_nearby_addon(u);
    }
    return true;
}

// Turns the target's price into instalments that add up to roughly a third of it over a repair
// from nothing to full. The cheaper non-zero resource sets the pace at 1 per payment, and the
// period tells how many steps lie between payments.
RepairRates repair_cost_rates(const CUnit* target) {
    const int64_t m = units_dat.minerals[target->unit_type];
    const int64_t g = units_dat.gas[target->unit_type];
    // A resource the type does not cost must not become the minimum, or the division below would
    // be by zero.
    const int64_t c = m != 0 && g != 0 ? std::min(m, g) : (m != 0 ? m : g);
    const int64_t h = static_cast<int64_t>(unit_max_hit_points(target)) * 3;
    // A machine without cost or without hit points costs nothing to repair; a gain of 0 is taken as the
    // smallest gain, so the rates never divide by it.
    if (c == 0 || h <= 0) {
        return RepairRates{0, 0, -1};
    }
    const int64_t k = target->hp_gain != 0 ? target->hp_gain : 1;
    // With 150 minerals, 100 gas, 40000 hit points and a gain of 40, h is 120000 and c x k is
    // 4000, so p is 30. Each payment is then 150 / 100 = 1 mineral and 1 gas.
    const int64_t p = h / (c * k);
    if (p != 0) {
        const bool minerals_cheaper = m != 0 && (g == 0 || m <= g);
        return RepairRates{static_cast<int32_t>(minerals_cheaper ? 1 : m / c),
                           static_cast<int32_t>(minerals_cheaper ? g / c : 1), static_cast<int32_t>(p)};
    }
    // The price is too high for one unit per step, so the amount grows instead of the period
    // shrinking. With 400 minerals, no gas, h = 300 and k = 2, p is 0 and each payment is 800 /
    // 300 = 2 minerals. A cost that rounds down to 0 is raised to 1.
    const int64_t pay_m = m * k / h;
    const int64_t pay_g = g * k / h;
    return RepairRates{static_cast<int32_t>(m != 0 && pay_m == 0 ? 1 : pay_m),
                       static_cast<int32_t>(g != 0 && pay_g == 0 ? 1 : pay_g), 1};
}

// Nothing is spent until both the price and the site have passed. The site is judged again on
// arrival because the ground may have changed during the walk.
bool pay_for_building_site(CUnit* worker) {
    const int type = worker->build_queue[worker->build_queue_slot];
    if (type == kNoUnitType || !can_afford_unit(worker->owner, type, true, true)) {
        return false;
    }
    int x;
    int y;
    site_tile(worker, type, &x, &y);
    // Asks with `cloaked` set, so that an undetected cloaked unit on the site also refuses it. The
    // check overwrites the cells of box 0.
    if (check_build_site(worker, worker->owner, x, y, type, 0, false, true, false) != kSiteFine) {
        unit_action_refused.raise({UnitActionRefused::Why::site_blocked, worker, kTextSiteBlocked});
        return false;
    }
    spend_pending_cost(worker->owner);
    return true;
}

// Reuses the geyser's own unit record for the new building instead of creating another. The record
// is taken out of the counts and the player's list under its old type and owner, changed, and put
// back under the new ones; changing either field earlier would take it out of the wrong place.
// Returns null when no geyser is found.
CUnit* morph_geyser_into_building(CUnit* worker, int type) {
    CUnit* g = worker->order_target_unit;
    if (g == nullptr || g->unit_type != kGeyser) {
        // The target may be missing or no longer a geyser, so the target point's tile is searched
        // before giving up.
        g = find_unit_of_type_at_tile(kGeyser, worker->order_target_x, worker->order_target_y);
    }
    if (g == nullptr) {
        return nullptr;
    }
    // Must be asked before the completed flag is cleared below, since the flag tells whether the
    // geyser is taken out as a completed unit.
    if (g->status & kUnitCompleted) {
        remove_completed_unit(g, false);
    }
    remove_existing_unit(g);
    g->status &= ~kUnitCompleted;
    unlink_player_unit(g);
    g->owner = worker->owner;
    link_player_unit(g);
    if (g->sprite != nullptr) {
        sprite_set_player(g->sprite, worker->owner);
    }
    g->unit_type = static_cast<uint16_t>(type);
    // The geyser cannot be hurt; the building on it can, or a town whose last building stands on a geyser
    // could never be beaten.
    follow_type_invincibility(g);
    add_existing_unit(g);
    g->button_set      = 231;
    // At least 1, so the first build step counts time and does not finish the building at once.
    g->build_time_left = units_dat.build_time[type] != 0 ? units_dat.build_time[type] : 1;
    init_construction_gains(g);
    init_construction_shields(g);
    unit_replace_main_image(g, true);
    // Starts at a tenth of the maximum, for example 100 of 1000; the build steps add the rest.
    g->hit_points = unit_max_hit_points(g) / 10;
    return g;
}

// Refunds and removes something unfinished. Dying or completed units, the listed types and a
// linked 134 are left untouched. Grounded buildings give back part of their cost and other units
// all of it, while types 59 and 97 turn back into an earlier type instead of dying.
void unit_cancel_construction(CUnit* u) {
    const int t = u->unit_type;
    if (unit_is_dying(u) || (u->status & kUnitCompleted) || t == 44 || t == 62 || t == 103 || t == 38 ||
        t == 43 || (t == 134 && u->variant2.link.linked != nullptr)) {
        return;
    }
    if (u->status & kUnitGroundedBuilding) {
        if (unit_type_race(t) == 0) {
            // The event's handlers take over from here: no refund is made and the unit is not
            // killed in this function.
            swarm_construction_cancelled.raise({u});
            return;
        }
        refund_unit_type_cost_partial(u->owner, t);
    } else {
        const bool shell = t == 36 || t == 59 || t == 97;
        // A shell was paid for as the type in its queue, so that type's cost goes back and not the
        // shell's own.
        const int  paid  = shell ? u->build_queue[u->build_queue_slot] : t;
        if (paid != kNoUnitType) {
            refund_unit_type_cost(u->owner, paid);
        }
    }
    if (t == 59 || t == 97) {
        // The counts are kept by type, so the unit leaves them as 59 or 97 and returns as 43 or
        // 38.
        remove_existing_unit(u);
        u->unit_type = static_cast<uint16_t>(t == 59 ? 43 : 38);
        add_existing_unit(u);
        u->build_time_left                  = 0;
        u->build_queue[u->build_queue_slot] = kNoUnitType;
        unit_replace_main_image(u, false);
        u->order_signal &= static_cast<uint8_t>(~0x4);
        play(u, 14);
        order_unit(u, 41);
        return;
    }
    if (t == 14 && u->connected_unit != nullptr) {
        CUnit* silo = u->connected_unit;
        // The link is cleared just when it still points at this unit, so a newer one is not lost.
        if (silo->variant2.link.linked == u) {
            silo->variant2.link.linked = nullptr;
        }
        silo->order_state = 0;
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    }
    kill_unit(u);
}

// Stops what a building has under way: the unit under construction when its secondary order is 37,
// then research, upgrade and the production queue.
void cancel_building_work(CUnit* u) {
    if (u->secondary_order_id == 37 && u->current_build_unit != nullptr) {
        unit_cancel_construction(u->current_build_unit);
    }
    refund_research_on_death(u);
    refund_upgrade_on_death(u);
    const int first = u->build_queue[u->build_queue_slot];
    // The queue is cleared by its current entry: when that is a building type the queue is left as
    // it is.
    if (first != kNoUnitType && !(units_dat.flags[first] & kTypeBuilding)) {
        unit_clear_queue(u);
    }
}

//======================================================================================================
// order 30: placing a building
//======================================================================================================
void order_place_building(CUnit* u) {
    // State 0 sets the worker moving and repeats on each call until the move is accepted; any
    // later state waits for arrival. On arrival the site is paid for and the building created in
    // one call, so no other order can come between payment and creation.
    const int type = u->build_queue[u->build_queue_slot];
    if (u->ai != nullptr) {
        // Set for computer-controlled workers; order_builder_cleanup clears it again.
        u->status |= kUnitHarvesting;
    }
    if (u->order_state == 0) {
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
        // A target unit's position replaces the ordered point, so that the site is centred on that
        // unit.
        if (u->order_target_unit != nullptr && u->order_target_unit->sprite != nullptr) {
            u->order_target_x = u->order_target_unit->sprite->x;
            u->order_target_y = u->order_target_unit->sprite->y;
        }
        if (move_to_point(u, u->order_target_x, u->order_target_y)) {
            u->order_state = 1;
        }
        return;
    }
    const int arrived = unit_at_move_target(u);
    if (arrived == 0) {
        return;
    }
    // Paying comes last in the chain because it spends: a failed move, an empty queue slot or a
    // worker more than 128 pixels away ends the order without cost.
    if (arrived != 1 || type == kNoUnitType || distance_to(u, u->order_target_x, u->order_target_y) > 128 ||
        !pay_for_building_site(u)) {
        unit_return_to_idle(u);
        return;
    }
    raise_for_building(u);
    queue_cleanup_first(u);
    CUnit* building                     = is_gas_building_type(type)
                                              ? morph_geyser_into_building(u, type)
                                              : create_unit_with_subunit(type, u->order_target_x, u->order_target_y, u->owner);
    // The slot is emptied even when creation failed, so the same site is not ordered again from
    // the queue.
    u->build_queue[u->build_queue_slot] = kNoUnitType;
    if (building == nullptr) {
        // The site was paid for; nothing stands on it, so the cost goes back rather than being lost.
        *player_minerals_entry(player_minerals, u->owner) += pending_minerals(u->owner);
        *player_gas_entry(player_gas, u->owner) += pending_gas(u->owner);
        report_unit_error(u->owner);
        order_unit(u, units_dat.return_to_idle_order[u->unit_type]);
        return;
    }
    building->connected_unit = u;
    // The worker stays with the building; the clean-up queued above follows once it is built.
    set_unit_order_at_unit(u, 33, building);
    // Starts order 33 at state 3. States 0 and 2 would walk, claim the building and queue the
    // clean-up, all of which has been done here.
    u->order_state = 3;
    placement_ground_changed.raise({PlacementGroundChanged::Kind::site_taken, u});
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    order_unit(building, 44);
    building_placed.raise({u, building});
}

//======================================================================================================
// order 33: staying with a building
//======================================================================================================
namespace {

// A random point of the building's box for the worker to work at; a second one inside the box inset by the
// worker's extents when the terrain refuses the first.
void pick_work_spot(CUnit* u, const CUnit* b, int32_t* x, int32_t* y) {
    const UnitPlacementBox bb = unit_placement_box(b->unit_type);
    const int32_t          bx = b->sprite->x - bb.width / 2;
    const int32_t          by = b->sprite->y - bb.height / 2;
    *x                        = game_random_range(bx, bx + std::max<int>(bb.width - 1, 0), 9);
    *y                        = game_random_range(by, by + std::max<int>(bb.height - 1, 0), 9);
    // The spot is clamped before the terrain is asked, as a box near the map edge may reach places
    // where the worker cannot stand.
    clamp_to_map_for_type(u->unit_type, x, y);
    if (terrain_allows_unit_at(u->unit_type, *x, *y)) {
        return;
    }
    const UnitBounds& w      = units_dat.bounds[u->unit_type];
    const int32_t     left   = bx + w.left;
    const int32_t     top    = by + w.up;
    // The maximum with `left` keeps the range valid when the worker is wider than the building.
    // This second spot is used without asking the terrain again.
    const int32_t     right  = std::max(left, bx + bb.width - 1 - w.right);
    const int32_t     bottom = std::max(top, by + bb.height - 1 - w.down);
    *x                       = game_random_range(left, right, 9);
    *y                       = game_random_range(top, bottom, 9);
    clamp_to_map_for_type(u->unit_type, x, y);
}

// Ends the worker's part, whether the building is done or gone. A null building just sends the
// worker back to idle.
void finish_construct_order(CUnit* u, CUnit* b) {
    play(u, 12);
    if (b != nullptr) {
        // The link is dropped before the event goes out, so its handlers see the building without
        // a builder.
        b->connected_unit = nullptr;
        unit_completed.raise({u, UnitCompleted::Kind::building, u->unit_type});
        // A worker that has just finished its owner's gas building goes straight on to order 79
        // there; a mineral field as target is treated the same way.
        if (((b->status & kUnitCompleted) && is_gas_building_type(b->unit_type) && b->owner == u->owner) ||
            is_mineral_field(b)) {
            order_unit_at_unit(u, 79, b);
            return;
        }
    }
    unit_return_to_idle(u);
}

}  // namespace

void order_construct_building(CUnit* u) {
    // States 0, 2 and 3 bring the worker to the building's centre and return without building.
    // States 4 to 8 then repeat: pick a spot, walk there, turn, work for a while, pick again. In
    // these the building gains a step per call, also while the worker walks or turns, so the
    // random movement hardly affects the building time.
    CUnit* b = u->order_target_unit;
    if (b == nullptr || b->sprite == nullptr || (b->status & kUnitCompleted)) {
        finish_construct_order(u, b);
        return;
    }
    bool step = false;
    switch (u->order_state) {
        case 0:
            if (set_move_target_unit(u, b)) {
                u->order_state = 2;
            }
            return;
        case 2: {
            const int arrived = unit_at_move_target(u);
            if (arrived == 0) {
                return;
            }
            // A building has one builder at a time. The link counts just while the other worker's
            // order still targets this building, so a stale link can be taken over.
            CUnit* other = b->connected_unit;
            if (arrived == 2 || (other != nullptr && other != u && other->order_target_unit == b)) {
                unit_return_to_idle(u);
                return;
            }
            b->connected_unit = u;
            raise_for_building(u);
            // Unlike order 30, this adds the clean-up at the end of the queue; it must be there
            // because the worker was raised just above.
            queue_unit_order_plain(u, 150, false);
            queue_unit_order_plain(u, units_dat.return_to_idle_order[u->unit_type], false);
            if (set_move_target_point(u, b->sprite->x, b->sprite->y)) {
                u->order_state = 3;
            }
            return;
        }
        case 3:
            // Waits for the exact centre pixel, not for mere closeness.
            if (u->sprite != nullptr && u->sprite->x == u->move_target_x &&
                u->sprite->y == u->move_target_y) {
                u->order_state = 4;
            }
            return;
        case 4: {
            int32_t x;
            int32_t y;
            pick_work_spot(u, b, &x, &y);
            // If the move is refused, the building gains nothing on this call and the next one
            // tries another random spot.
            if (set_move_target_point(u, x, y)) {
                u->order_state = 5;
                step           = true;
            }
            break;
        }
        case 5:
            u->order_state = 6;
            step           = true;
            break;
        case 6:
            if (distance_to(u, u->move_target_x, u->move_target_y) <= 20) {
                stop_unit(u);
                face(u, b);
                // Stores a point 20 pixels ahead as the order's target, taken from the facing at
                // the moment the worker stops.
                point_ahead(u, &u->order_target_x, &u->order_target_y);
                u->order_state = 7;
            }
            step = true;
            break;
        case 7:
            if (facing_done(u)) {
                // Masking leaves 0 to 63, so the worker stays at one spot for a count of 30 to 93.
                u->order_timer = static_cast<uint8_t>((game_random(10) & 63) + 30);
                play(u, 15);
                u->order_state = 8;
            }
            step = true;
            break;
        case 8:
            if (u->order_timer == 0) {
                play(u, 8);
                u->order_state = 4;
            }
            step = true;
            break;
        default:
            step = true;  // state 1 and states past 8 only build
            break;
    }
    if (step) {
        unit_build_step(b, unit_hit_point_gain(b), false);
        // The step above may have completed the building, and then the worker is released in the
        // same call.
        if (b->status & kUnitCompleted) {
            finish_construct_order(u, b);
        }
    }
}

//======================================================================================================
// order 34: repairing
//======================================================================================================
namespace {

// Keeps the count in the worker's timer field, read as signed 16 bits because a free repair stores
// -1 there. Using that timer for anything else during a repair would upset the payments.
int16_t& repair_countdown(CUnit* u) {
    return *reinterpret_cast<int16_t*>(&u->variant1.worker.timer);
}

bool may_repair(const CUnit* u, const CUnit* t) {
    // Refuses targets that are missing, at full hit points, frozen, in a transport, not mechanical
    // or unfinished.
    if (t == nullptr || t->hit_points >= unit_max_hit_points(t) || t->freeze_timer != 0 ||
        (t->status & kUnitInTransport) || !(units_dat.flags[t->unit_type] & kTypeMechanical) ||
        !(t->status & kUnitCompleted)) {
        return false;
    }
    // Computer-controlled workers do not chase a target that can move unless it is itself heading
    // for this worker.
    return u->ai == nullptr || !(t->status & kUnitCanMove) || t->order_target_unit == u;
}

// Tells the player what is short for one payment; true when nothing is.
bool repair_affordable(const CUnit* u, const RepairRates& r) {
    // Tests a single payment and spends nothing. Minerals come first, so a player short of both
    // hears about minerals alone.
    const int race = unit_type_race(u->unit_type);
    if (*player_minerals_entry(player_minerals, u->owner) < r.minerals) {
        player_notice_due.raise({u->owner, 147 + race, 850});
        return false;
    }
    if (*player_gas_entry(player_gas, u->owner) < r.gas) {
        player_notice_due.raise({u->owner, 150 + race, 851});
        return false;
    }
    return true;
}

void end_repair(CUnit* u, CUnit* t) {
    play(u, 12);
    unit_return_to_idle(u);
    // A target inside a transport keeps its link; otherwise it is cleared so that the target no
    // longer names a partner.
    if (t != nullptr && !(t->status & kUnitInTransport)) {
        t->connected_unit = nullptr;
    }
}

bool close_to(const CUnit* u, const CUnit* t) {
    return unit_box_distance(u, t) <= 5;
}

}  // namespace

bool unit_may_repair(const CUnit* worker, const CUnit* target) {
    // The race test stands apart from may_repair because order_repair treats the two failures
    // differently: a target of another race leaves its connected_unit alone.
    return may_repair(worker, target) && unit_type_race(target->unit_type) == 1;
}

void order_repair(CUnit* u) {
    // States 0 and 1 set out, 6 approaches, 7 turns and 8 works. The target is tested again on
    // each call, since it may be healed, loaded or frozen at any time. Hit points are added from
    // the call in which state 6 finds it close, before the turn is finished.
    CUnit* t = u->order_target_unit;
    if (!may_repair(u, t)) {
        end_repair(u, t);
        return;
    }
    if (unit_type_race(t->unit_type) != 1) {
        play(u, 12);
        unit_return_to_idle(u);
        return;
    }
    bool repair = false;
    switch (u->order_state) {
        case 0:
            // Called for its notice alone: a worker that cannot pay still walks over, and is
            // turned away at the first payment.
            repair_affordable(u, repair_cost_rates(t));
            // Zero makes the first repair step pay at once.
            repair_countdown(u) = 0;
            u->order_state      = 1;
            [[fallthrough]];
        case 1:
            if (set_move_target_unit(u, t)) {
                face(u, t);
                u->order_state = 6;
            }
            return;
        case 6:
            if (unit_at_move_target(u) == 0) {
                // The target may be moving, so the approach is renewed while the worker is still
                // on its way.
                approach_target_unit(u, t);
                return;
            }
            // Arrival refers to where the target was; if it has moved off, the walk starts again
            // from state 1.
            if (!close_to(u, t)) {
                u->order_state = 1;
                return;
            }
            face(u, t);
            u->order_state = 7;
            repair         = true;
            break;
        case 7:
            face(u, t);
            if (!close_to(u, t)) {
                u->order_state = 1;
                return;
            }
            if (facing_done(u)) {
                play(u, 15);
                u->order_state = 8;
            }
            repair = true;
            break;
        case 8:
            face(u, t);
            if (!close_to(u, t) || t->order_id == 74) {
                // The pose ends and the worker follows again, but this call still repairs.
                play(u, 8);
                u->order_state = 1;
            }
            repair = true;
            break;
        default:
            return;
    }
    if (!repair) {
        return;
    }
    int16_t&      countdown = repair_countdown(u);
    const int16_t read      = countdown;
    countdown               = static_cast<int16_t>(countdown - 1);
    // The payment is tested on the value before the decrement, so a stored period of 30 reads 30
    // down to 0 and the next payment falls on the 31st step after the last. A period of -1 counts
    // away from zero, and its payments are 0 in any case.
    if (read == 0) {
        const RepairRates r = repair_cost_rates(t);
        // Refusal comes before the deduction and the gain, so an unpaid step neither costs nor
        // heals.
        if (!repair_affordable(u, r)) {
            play(u, 12);
            unit_return_to_idle(u);
            return;
        }
        countdown = static_cast<int16_t>(r.period);
        *player_minerals_entry(player_minerals, u->owner) -= r.minerals;
        *player_gas_entry(player_gas, u->owner) -= r.gas;
    }
    gain_hit_points(t, unit_hit_point_gain(t));
}

//======================================================================================================
// order 44: construction stages; order 150: builder clean-up
//======================================================================================================
void order_building_stages(CUnit* u) {
    // Held in 64 bits so that multiplying by up to 4 cannot overflow. Even states wait for hit
    // points and odd ones change the look once, one state per call, so a sudden jump in hit points
    // still passes through each stage in turn.
    const int64_t m = unit_max_hit_points(u);
    switch (u->order_state) {
        case 0:
        case 2:
        case 4:
            // With a maximum of 1000, states 0, 2 and 4 wait for more than 200, 400 and 600 hit
            // points; reaching the exact number is not enough.
            if (u->hit_points > m * (u->order_state / 2 + 1) / 5) {
                ++u->order_state;
            }
            return;
        case 1:
            play(u, 13);
            u->order_state = 2;
            return;
        case 3:
            play(u, 14);
            u->order_state = 4;
            return;
        case 5:
            // From here the building shows its own image in place of the construction image.
            unit_replace_main_image(u, false);
            play(u, 15);
            u->order_state = 6;
            return;
        default:
            // The last threshold is four fifths, more than 800 of 1000; the order then ends
            // although the building may still be unfinished.
            if (u->hit_points > m * 4 / 5) {
                order_unit(u, kOrderNothing);
            }
            return;
    }
}

void order_builder_cleanup(CUnit* u) {
    if (u->sprite != nullptr) {
        // Undoes raise_for_building, along with the harvesting flag that order 30 sets for
        // computer-controlled workers.
        u->sprite->elevation = units_dat.elevation[u->unit_type];
    }
    u->status &= ~(kUnitHarvesting | kUnitNeverObstacle);
    u->status |= kUnitGroundCollision;
    // The worker may now stand on top of others, so units under it are flagged once its collision
    // is back on.
    flag_units_under(u);
    unit_update_movement_layer(u);
    // Makes sure an order follows before this one is ended below, so the worker is not left
    // without anything to do.
    if (u->order_queue_head == nullptr) {
        queue_unit_order_plain(u, units_dat.return_to_idle_order[u->unit_type], false);
    }
    end_uninterruptible_order(u);
}

//======================================================================================================
// the order table's names
//======================================================================================================
