/*
 * Turns workers into buildings, grows them, morphs finished buildings into other types and undoes
 * either on a cancel. order_swarm_build issues the walk and queues the change;
 * order_go_to_build_site brings the worker to the exact point, order_become_building tests the
 * site again, takes the payment and starts the growth, and order_grow_building counts the time
 * down and finishes the unit. The wanted type travels in the current build_queue slot. A gas
 * building is a separate unit made from the geyser, while other buildings are the worker itself
 * under a changed type.
 */
#include "units/races/CUnitSwarmBuild.h"

#include "base/play_shown_changes.h"
#include "base/player_slot.h"
#include "map/Creep.h"
#include "map/CreepRecede.h"
#include "map/minimap.h"
#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/iscript.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitDeath.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOwner.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitStatus.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitWorkerCargo.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/mods/RaceRules.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

namespace {

inline constexpr int      kSwarmWorker        = 41;
inline constexpr int      kSwarmGasBuilding   = 149;
inline constexpr int      kGeyser             = 188;
inline constexpr int      kOrderGoToSite      = 70;
inline constexpr int      kOrderBecome        = 26;
inline constexpr int      kOrderGrow          = 45;
inline constexpr int      kOrderCleanup       = 150;
inline constexpr int      kTextSiteBlocked    = 856;
inline constexpr int      kButtonsGrowing     = 233;
inline constexpr int      kButtonsGrowingHall = 234;
inline constexpr int      kButtonsMorphing    = 236;
inline constexpr int      kGasGrowthImage     = 345;
inline constexpr int      kCancelSprite       = 182;
inline constexpr int      kCancelSound        = 4;
inline constexpr int      kWorkerShadow       = 7;
inline constexpr int32_t  kSiteReach          = 128;
inline constexpr int32_t  kGeyserReach        = 32;
inline constexpr int32_t  kAboveSite          = 7;  // the worker walks to just above the site first
inline constexpr uint32_t kTileOccupied       = 0x8000000;
inline constexpr uint32_t kRingCreep          = 0x80000000;  // units.dat: the type lays its creep on a ring

// A mod gas building morphed from a worker takes the geyser like the classic one.
bool is_gas(int type) {
    return type == kSwarmGasBuilding || is_mod_gas_building(type);
}

bool computer_controlled(const CUnit* u) {
    return player_is_computer(u->owner);
}

bool on_move_target(const CUnit* u) {
    // False without a sprite, so a true result also tells the caller that there is one; the last
    // step of order_go_to_build_site depends on that.
    return u->sprite != nullptr && u->sprite->x == u->move_target_x && u->sprite->y == u->move_target_y;
}

void play(CUnit* u, int animation) {
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, animation, false);
    }
}

// The footprint's tile rectangle around a centre, the divisions rounding toward zero.
struct SiteTiles {
    int column;
    int row;
    int width;
    int height;
};

SiteTiles footprint(int type, int32_t x, int32_t y) {
    const UnitPlacementBox b = unit_placement_box(type);
    // A box of 128 by 96 pixels centred on (320, 240) gives column (320 - 64) / 32 = 8, row (240 -
    // 48) / 32 = 6 and a size of 4 by 3 tiles.
    return {(x - b.width / 2) / 32, (y - b.height / 2) / 32, b.width / 32, b.height / 32};
}

bool site_is_free(CUnit* u, int type) {
    // The centre is the order's target and not the worker's position, so the answer is about the
    // chosen site even while the worker stands above it.
    const SiteTiles r = footprint(type, u->order_target_x, u->order_target_y);
    return check_build_site(u, u->owner, r.column, r.row, type, 0, false, true, false) == kSiteFine;
}

// The worker's shadow back under its feet, its images shown again.
void worker_shadow_back(CUnit* u) {
    if (u->sprite != nullptr) {
        sprite_set_shadow_offset(u->sprite, kWorkerShadow);
        sprite_update_screen_positions(u->sprite);
        sprite_redraw_all(u->sprite);
    }
}

// The worker gives up: it cleans up (order 150) first and the current order ends.
void give_up_on_site(CUnit* u) {
    worker_shadow_back(u);
    // The clean-up has to be at the front before the current order ends, or the order queued next
    // would start in its place.
    push_order_front(u, kOrderCleanup);
    end_uninterruptible_order(u);
}

// A computer's worker goes back to its computer's idle order, whose step gives it its next job: in its
// type's own idle order it stood where the site was refused for the rest of the game.
void end_go_to_site(CUnit* u) {
    unit_action_refused.raise({UnitActionRefused::Why::placement_refused, u});
    // order_swarm_build queued the change into a building behind the walk. It is taken out here,
    // or the worker would still try to change after the refusal.
    if (first_queued_order(u) == kOrderBecome) {
        remove_first_queued_order(u);
    }
    order_unit(u, unit_idle_order(u));
}

int32_t max_hit_points_of(const CUnit* u, int type) {
    return unit_type_max_hit_points(type, u->owner);
}

}  // namespace

//======================================================================================================
// growing and creep
//======================================================================================================
void unit_start_swarm_construction(CUnit* u) {
    creep_unmark_footprint(u);
    unit_set_button_set(u, type_has_rally_point(u) ? kButtonsGrowingHall : kButtonsGrowing);
    unit_replace_main_image(u, true);
    // Growth starts at a tenth of the maximum, and order_grow_building adds to it run by run. Hit
    // points are kept in 256ths: a maximum of 200 points is 51200, so the building starts with
    // 5120, or 20 points.
    u->hit_points = max_hit_points_of(u, u->unit_type) / 10;
    order_unit(u, kOrderGrow);
    // The slot named the type only until the building existed. From here unit_type does, and
    // order_grow_building reads the slot only for a morph.
    u->build_queue[u->build_queue_slot] = kNoUnitType;
}

bool spread_creep_rectangle(int column, int row, int width, int height, bool skip_corners) {
    // Stays false when no tile gained creep, which lets spread_initial_creep leave the minimap
    // alone.
    bool changed = false;
    for (int r = row; r < row + height; ++r) {
        for (int c = column; c < column + width; ++c) {
            // Corners are those of the full rectangle, worked out before tiles beyond the map are
            // dropped, so a rectangle cut by the map edge does not get new corners there.
            const bool corner =
                (r == row || r == row + height - 1) && (c == column || c == column + width - 1);
            if (skip_corners && corner) {
                continue;
            }
            if (c < 0 || r < 0 || c >= map_size.width_tiles || r >= map_size.height_tiles) {
                continue;
            }
            if (tile_blocks_creep(c, r) || tile_has_creep_flag(c, r)) {
                continue;
            }
            add_creep_at(c, r);
            changed = true;
        }
    }
    return changed;
}

void spread_initial_creep(int type, int32_t x, int32_t y) {
    // Only a type that needs creep and does not spread it leaves here. One that needs none goes on
    // and gets creep under its footprint.
    if (!building_spreads_creep(type, 1) && (units_dat.flags[type] & kTypeRequiresCreep)) {
        return;
    }
    const SiteTiles r = footprint(type, x, y);
    // The occupied flag is lifted while creep is laid and set again below whatever the outcome, so
    // a return between the two calls would leave the footprint unmarked.
    clear_tile_flags_rect(r.column, r.row, r.width, r.height, kTileOccupied);
    // The ring adds two columns on each side and a row above and below, less the corners: a 4 by 3
    // footprint grows to 8 by 5, so at most 36 tiles get creep.
    const bool changed =
        (units_dat.flags[type] & kRingCreep)
            ? spread_creep_rectangle(r.column - 2, r.row - 1, r.width + 4, r.height + 2, true)
            : spread_creep_rectangle(r.column, r.row, r.width, r.height, false);
    if (changed) {
        mark_minimap_dirty();
    }
    set_tile_flags_rect(r.column, r.row, r.width, r.height, kTileOccupied);
}

void cancel_swarm_construction(CUnit* u) {
    const int type = u->unit_type;
    // A morphing building still has its old type, so a cancel only drops the target, refunds part
    // of the target's cost and finishes the building again as what it was.
    if (unit_is_morphing_building(u)) {
        refund_unit_type_cost_partial(u->owner, u->build_queue[u->build_queue_slot]);
        u->build_queue[u->build_queue_slot] = kNoUnitType;
        // The building still counts as completed: it lost only the status bit when the morph began.
        u->status |= kUnitCompleted;
        remove_completed_unit(u, false);
        u->status &= ~kUnitCompleted;
        // Read before finish_unit and written back after it, so the building comes out of the
        // cancel with the hit points it had.
        const int32_t kept = u->hit_points;
        finish_unit(u);
        unit_set_hit_points(u, kept);
        unit_sounded.raise({kCancelSound, u});
        play(u, 15);
        return;
    }
    refund_unit_type_cost_partial(u->owner, type);
    uint32_t* score = player_stat_entry(score_row_ref(kScoreUnitScore), u->owner);
    uint32_t* made  = player_stat_entry(score_row_ref(kScoreUnitsProduced), u->owner);
    // One worker's score and one produced unit come off the owner's statistics before a worker
    // goes through finish_unit again below. A missing entry is skipped.
    if (score != nullptr) {
        *score -= units_dat.build_score[kSwarmWorker];
    }
    if (made != nullptr) {
        *made -= 1;
    }
    const int32_t x         = u->sprite != nullptr ? u->sprite->x : u->position_x;
    const int32_t y         = u->sprite != nullptr ? u->sprite->y : u->position_y;
    // previous_hit_points is in whole points and hit points are in 256ths, so 40 becomes 10240. It
    // is read before change_unit_type turns the building back.
    const int32_t worker_hp = static_cast<int32_t>(u->previous_hit_points) * 256;
    if (is_gas(type)) {
        // The worker was removed when the gas building was made, so a new one is created in its
        // place. The building is killed in either case, and a failed creation is reported to the
        // owner.
        if (CUnit* w = create_unit_with_subunit(kSwarmWorker, x, y, u->owner)) {
            finish_unit(w);
            unit_set_hit_points(w, worker_hp);
        } else {
            report_unit_error(u->owner);
        }
        kill_unit(u);
        return;
    }
    // The effect sits one elevation above the building. The cancel goes on without it when it
    // cannot be created.
    if (CThingy* puff = create_thingy(kCancelSprite, x, y, u->owner)) {
        if (puff->sprite != nullptr && u->sprite != nullptr) {
            puff->sprite->elevation = static_cast<uint8_t>(u->sprite->elevation + 1);
        }
        refresh_thingy_visibility(puff);
    }
    unit_sounded.raise({kCancelSound, u});
    change_unit_type(u, kSwarmWorker);
    worker_morphed_building.raise({u, WorkerMorphedBuilding::Kind::given_back});
    finish_unit(u);
    worker_shadow_back(u);
    order_unit(u, kOrderCleanup);
    // unit_type is the worker's again by now, so this looks up the worker's idle order, to follow
    // the clean-up.
    queue_unit_order_plain(u, units_dat.return_to_idle_order[u->unit_type], false);
    unit_set_hit_points(u, worker_hp);
    // The saved type is passed, because u->unit_type no longer names the building that stood here.
    register_creep_area_for_recession(type, x, y, 0);
}

//======================================================================================================
// the orders
//======================================================================================================
void order_swarm_build(CUnit* u) {
    // Both are read first, because the next call replaces the order whose target they are. The two
    // orders must get the same point, as order_become_building compares the sprite's position with
    // it for equality.
    const int32_t x = u->order_target_x;
    const int32_t y = u->order_target_y;
    order_unit_at_point(u, kOrderGoToSite, x, y);
    queue_unit_order_at_point(u, kOrderBecome, x, y, false);
}

void order_go_to_build_site(CUnit* u) {
    if (computer_controlled(u)) {
        u->status |= kUnitHarvesting;
    }
    const int32_t tx = u->order_target_x;
    const int32_t ty = u->order_target_y;
    switch (u->order_state) {
        case 0:
            // For a target of (320, 240) the first goal is (320, 233). The state moves on only
            // when move_to_point returns non-zero; otherwise the next run tries again.
            if (move_to_point(u, tx, ty - kAboveSite) != 0) {
                u->order_state = 1;
            }
            return;
        case 1: {
            if (!on_move_target(u)) {
                return;
            }
            const int  type = u->build_queue[u->build_queue_slot];
            // Tested on arrival, and again in order_become_building, because the site can be taken
            // while the worker covers the last pixels.
            const bool free = site_is_free(u, type);
            // When no geyser is found within 32 pixels, this branch does not refuse by itself; the
            // general tests below decide about the worker.
            if (is_gas(type) && !(u->status & kUnitMoveGaveUp)) {
                if (!free) {
                    end_go_to_site(u);
                    return;
                }
                CUnit* geyser = find_unit_of_type_at_tile(kGeyser, tx, ty);
                if (geyser != nullptr && unit_in_range_of_unit(u, kGeyserReach, geyser)) {
                    // The geyser stands where the worker has to go, so its ground collision is
                    // switched off for the last stretch.
                    u->status &= ~kUnitGroundCollision;
                    if (u->sprite != nullptr) {
                        u->sprite->elevation = static_cast<uint8_t>(units_dat.elevation[u->unit_type] + 1);
                    }
                    queue_unit_order_plain(u, kOrderCleanup, false);
                    queue_unit_order_plain(u, units_dat.return_to_idle_order[u->unit_type], false);
                    if (move_to_point(u, tx, ty) != 0) {
                        u->status |= kUnitUninterruptible;
                        u->order_state = 2;
                    }
                    return;
                }
            }
            if ((u->status & kUnitMoveGaveUp) || !free) {
                end_go_to_site(u);
                return;
            }
            // The walk can end away from the site. More than 128 pixels from the target counts as
            // a refusal, just like a blocked site.
            if (!flingy_in_range_of_point(unit_flingy(u), kSiteReach, tx, ty)) {
                end_go_to_site(u);
                return;
            }
            // A move that returns 0 is tried again on the next run as long as the unit can take
            // orders; a unit that cannot goes on to the last step regardless.
            if (move_to_point(u, tx, ty) == 0 && unit_can_take_orders(u)) {
                return;
            }
            // The shadow stays where it is while the sprite moves down the last 7 pixels onto the
            // site; the last step sets its offset to 0 and thaws it.
            if (u->sprite != nullptr) {
                sprite_freeze_shadow(u->sprite);
            }
            // Holds off other orders until end_uninterruptible_order in the last step, so the
            // worker is not called away halfway onto the site.
            u->status |= kUnitUninterruptible;
            u->order_state = 2;
            return;
        }
        default:
            if (!on_move_target(u)) {
                return;
            }
            sprite_set_shadow_offset(u->sprite, 0);
            sprite_thaw_shadow(u->sprite);
            if (u->status & kUnitMoveGaveUp) {
                unit_action_refused.raise({UnitActionRefused::Why::placement_refused, u});
                if (first_queued_order(u) == kOrderBecome) {
                    remove_first_queued_order(u);
                }
                worker_shadow_back(u);
                push_order_front(u, kOrderCleanup);
            } else if (first_queued_order(u) == kOrderBecome) {
                // Puts the worker on the exact target, since order_become_building gives up on a
                // difference of a single pixel.
                move_unit_to(u, tx, ty);
            } else {
                // The worker arrived, but the change is no longer first in the queue, so it gets
                // its shadow back and cleans up instead of building.
                worker_shadow_back(u);
                push_order_front(u, kOrderCleanup);
                play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
            }
            end_uninterruptible_order(u);
            return;
    }
}

void order_become_building(CUnit* u) {
    // Position, site and money are tested before spend_pending_cost, so a worker turned away by
    // one of these tests has paid nothing.
    if (u->sprite == nullptr || u->sprite->x != u->order_target_x || u->sprite->y != u->order_target_y) {
        give_up_on_site(u);
        return;
    }
    const int type = u->build_queue[u->build_queue_slot];
    if (!site_is_free(u, type)) {
        unit_action_refused.raise({UnitActionRefused::Why::site_blocked, u, kTextSiteBlocked});
        give_up_on_site(u);
        return;
    }
    if (!can_afford_unit(u->owner, type, true, true)) {
        give_up_on_site(u);
        return;
    }
    // The call names no type and relies on the can_afford_unit call just above, so no cost check
    // for another type may come between them.
    spend_pending_cost(u->owner);
    // Kept in a local, because the worker may be removed before the item is sent home at the end.
    CUnit* item = worker_carried_item(u);
    if (item != nullptr) {
        drop_carried_powerup(u);
    }
    if (is_gas(type)) {
        // Rounded up to whole points: 9985 gives 40, and a worker with less than one point left
        // still counts as 1 and not 0.
        const int32_t worker_points = (u->hit_points + 255) / 256;
        CUnit*        building      = morph_geyser_into_building(u, type);
        if (building == nullptr) {
            if (u->sprite != nullptr) {
                sprite_set_shadow_offset(u->sprite, kWorkerShadow);
                sprite_freeze_shadow(u->sprite);
                set_unit_waypoint(u, u->sprite->x, u->sprite->y - kAboveSite);
            }
            push_order_front(u, kOrderCleanup);
            end_uninterruptible_order(u);
        } else {
            // Raised while both units exist; the worker is removed a few lines further on.
            building_placed.raise({u, building});
            // The worker is gone, but a cancel gives it back as it was.
            building->previous_hit_points = static_cast<uint16_t>(worker_points);
            remove_unit_silently(u);
            unit_start_swarm_construction(building);
            if (building->sprite != nullptr) {
                // order_grow_building finds this image by its id and plays its death animation
                // once more than a quarter of the build time has passed.
                sprite_add_image_below_primary(building->sprite, kGasGrowthImage, 0, 0, 0);
            }
        }
    } else {
        // Comes before change_unit_type, so that the unit is taken off the completed units while
        // it still has the worker's type.
        remove_completed_unit(u, false);
        u->status &= ~kUnitCompleted;
        change_unit_type(u, type);
        worker_morphed_building.raise({u, WorkerMorphedBuilding::Kind::became_building});
        // The building grows over its own build time from a tenth of its hit points.
        u->build_time_left = units_dat.build_time[type] != 0 ? units_dat.build_time[type] : 1;
        init_construction_gains(u);
        unit_start_swarm_construction(u);
    }
    if (item != nullptr) {
        move_unit_to(item, item->variant2.powerup.home_x, item->variant2.powerup.home_y);
    }
}

void order_start_building_morph(CUnit* u) {
    // The building keeps its old type through the whole morph. The target stays in the slot, where
    // order_grow_building and a cancel look for it.
    const int target = u->build_queue[u->build_queue_slot];
    // Without a target or the means to pay, the building goes idle before its status, image or
    // build time is touched.
    if (target == kNoUnitType || !can_afford_unit(u->owner, target, true, true)) {
        unit_return_to_idle(u);
        return;
    }
    spend_pending_cost(u->owner);
    u->status &= ~kUnitCompleted;
    unit_set_button_set(u, kButtonsMorphing);
    unit_replace_main_image(u, true);
    u->build_time_left = units_dat.build_time[target];
    order_unit(u, kOrderGrow);
    play(u, 13);
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}

void order_grow_building(CUnit* u) {
    // Worked out before the last step changes the type and empties the slot, because the creep at
    // the very end still needs the target.
    const bool morph  = unit_is_morphing_building(u);
    const int  target = morph ? u->build_queue[u->build_queue_slot] : u->unit_type;
    const int  time   = units_dat.build_time[target];
    // A run makes at most one change of state, and the build time steps after it. With a time of
    // 1200, state 0 waits for less than 900 left, state 2 for less than 600 and state 4 for
    // exactly 0.
    switch (u->order_state) {
        case 0:
            if (u->build_time_left < time * 3 / 4) {
                u->order_state = 1;
            }
            break;
        case 1:
            if (is_gas(u->unit_type) && u->sprite != nullptr) {
                if (CImage* growth = sprite_find_image(u->sprite, kGasGrowthImage, kGasGrowthImage)) {
                    image_play_animation(growth, kAnimationDeath);
                }
            }
            play(u, 13);
            u->order_state = 2;
            break;
        case 2:
            if (u->build_time_left < time / 2) {
                u->order_state = 3;
            }
            break;
        case 3:
            play(u, 14);
            u->order_state = 4;
            break;
        case 4:
            if (u->build_time_left == 0) {
                u->order_state = 5;
            }
            break;
        case 5:
            play(u, 15);
            unit_completed.raise({u, UnitCompleted::Kind::building, u->unit_type});
            u->order_state = 6;
            break;
        default: {
            // State 6 waits for signal 0x4 and returns before the step at the bottom, so neither
            // build time nor hit points move any more.
            if (!(u->order_signal & 0x4)) {
                return;
            }
            u->order_signal &= static_cast<uint8_t>(~0x4);
            if (morph) {
                remove_completed_unit(u, false);
                const int32_t old_hit_points = u->hit_points;
                // Has to be taken before change_unit_type, since u->unit_type names the new form
                // afterwards.
                const int32_t old_maximum    = max_hit_points_of(u, u->unit_type);
                change_unit_type(u, target);
                // A morph gains exactly what the new form has more than the old one.
                const int32_t hit_points = old_hit_points + max_hit_points_of(u, target) - old_maximum;
                // With 1200 of 1500 points and a new maximum of 1800 the result is 1200 + 1800 -
                // 1500 = 1500, so the missing 300 stay missing. A smaller new maximum could push
                // it below one point, 256, and it is then raised to that.
                unit_set_hit_points(u, hit_points < 256 ? 256 : hit_points);
                u->build_time_left = 0;
                // The queue slot held the morph's target; the finished form is not training it.
                u->build_queue[u->build_queue_slot] = kNoUnitType;
            }
            finish_unit(u);
            creep_unmark_footprint(u);
            play(u, 15);
            if (u->sprite != nullptr) {
                spread_initial_creep(target, u->sprite->x, u->sprite->y);
            }
            return;
        }
    }
    unit_build_time_step(u);
    // Only a new building gains hit points while it grows; a morph gets its difference in one go
    // when the type changes.
    if (!morph) {
        unit_add_hit_points(u, unit_hit_point_gain(u));
    }
}
