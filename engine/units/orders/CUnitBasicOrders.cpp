/*
 * Runs basic unit orders as small state machines: handlers with several steps read `order_state`,
 * do one step and return, and rely on being called again while the order lasts. They cover
 * stopping, moving, following, guarding a target, investigating a target out of sight, lying
 * powerups and warping in, plus the bursts of two area effects. A step that cannot proceed leaves
 * the state unchanged, so the next call tries again. The warp orders are paced by the picture's
 * animation script through bit 0x1 of `order_signal`, which `take_signal` consumes. Most handlers
 * finish by returning the unit to idle or giving it another order.
 */
#include "units/orders/CUnitBasicOrders.h"

#include <cstring>

#include "base/cheat_flags.h"
#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "port/game/port_vision.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/iscript.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitMindSpells.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitDeath.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitHarvest.h"
#include "units/economy/CUnitResourceSearch.h"
#include "units/economy/CUnitWorkerCargo.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/mods/RaceRules.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/races/CUnitAurelic.h"
#include "units/races/CUnitSwarmMorph.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

constexpr int      kOrderMove         = 6;
constexpr int      kOrderPowerupDrop  = 17;
constexpr int      kOrderPowerupIdle  = 97;
constexpr int      kOrderPlaceWarping = 31;
constexpr int      kOrderWarpIn       = 48;
constexpr int      kOrderGasWait      = 82;
constexpr int      kOrderGuardStart   = 2;
constexpr int      kOrderAttackUnit   = 8;
constexpr int      kOrderEnterTunnel  = 47;
constexpr int      kOrderRecharge     = 66;
constexpr int      kPowerupReturnTime = 337;
constexpr int      kFlagReturned      = 127;
constexpr int      kWarpSite          = 157;
constexpr int      kAreaEffectType    = 105;
constexpr int      kWarpGlowImage     = 211;
constexpr int      kWarpSiteOverlay   = 344;
constexpr int      kWarpTexture       = 210;
constexpr uint32_t kPowerupFlag       = 0x800;
constexpr uint32_t kTypeRoomForCargo  = 0x40000011;

void play_animation(CUnit* u, int animation) {
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, animation, false);
    }
}

// Tests and clears the bit in one step, so one signal from the script advances a handler by one
// state only. Were the bit left set, the following states would run through on the next calls
// without waiting for their animations.
bool take_signal(CUnit* u) {
    if (!(u->order_signal & 0x1)) {
        return false;
    }
    u->order_signal &= static_cast<uint8_t>(~0x1);
    return true;
}

// A hidden powerup is shown before a worker is sought. A pickup can change the powerup's order,
// which is why `order_powerup_dropped` looks at `order_id` again after this call.
void offer_powerup(CUnit* powerup) {
    if (unit_sprite_hidden(powerup)) {
        unit_unhide(powerup);
    }
    if (CUnit* worker = find_powerup_picker(powerup)) {
        pick_up_powerup(worker, powerup);
    }
}

// A unit without a sprite has no position to measure from and counts as out of range.
bool within(const CUnit* u, int32_t r, int32_t x, int32_t y) {
    return u->sprite != nullptr && flingy_in_range_of_point(unit_flingy(const_cast<CUnit*>(u)), r, x, y);
}

// The warp image: the sprite's main image set again (same picture, the given facing), which restarts it.
void set_warp_image(CUnit* u) {
    if (u->sprite != nullptr && u->sprite->primary != nullptr) {
        sprite_set_image(u->sprite, u->sprite->primary->image_id, u->facing);
    }
}

// Both a zero script header and a zero offset for the animation mean that it is absent, so a
// missing sprite or image also answers false.
bool image_has_animation(const CUnit* u, int animation) {
    const CImage* image = u->sprite != nullptr ? u->sprite->primary : nullptr;
    return image != nullptr && image->script.header != 0 &&
           iscript_animation_offset(image->script.header, animation) != 0;
}

}  // namespace

//======================================================================================================
// area effects of projectiles
//======================================================================================================
void create_area_effect_unit(int32_t x, int32_t y, int player) {
    create_effect_unit(kAreaEffectType, x, y, player, 360);
}

namespace {

// Shows the effect's picture, then hands the units in a square reaching 48 pixels each way to
// `offer`. A burst at (100, 100) searches from (52, 52) to (148, 148). Whether a unit is really
// affected is left to `offer`; the source itself is not filtered out here.
void burst(int sprite, int32_t x, int32_t y, CUnit* source, void (*offer)(CUnit* unit, CUnit* source)) {
    if (CThingy* t = create_thingy(sprite, x, y, 0)) {
        if (t->sprite != nullptr) {
            t->sprite->elevation = 17;
        }
        refresh_thingy_visibility(t);
    }
    const FinderRect rect = {x - 48, y - 48, x + 48, y + 48};
    CUnit*           found[512];
    int              n    = 0;
    CUnit**          list = find_units_in_rect(rect);
    // The list belongs to the finder, so it is copied and released before the first `offer` runs.
    // That way the effects on the units cannot disturb a result that is still being walked.
    for (CUnit** p = list; *p != nullptr && n < 512; ++p) {
        found[n++] = *p;
    }
    finder_pop_result();
    for (int i = 0; i < n; ++i) {
        offer(found[i], source);
    }
}

}  // namespace

void burst_ensnaring_effect(int32_t x, int32_t y, CUnit* source) {
    // The sound is raised on the source unit, so a burst without a source stays silent but still
    // has its effect.
    if (source != nullptr) {
        unit_sounded.raise({1064, source});
    }
    burst(514, x, y, source, stun_hit_unit);
}

void burst_freezing_effect(int32_t x, int32_t y, CUnit* source) {
    burst(361, x, y, source, freeze_hit_unit);
}

//======================================================================================================
// order handlers
//======================================================================================================
void order_stop(CUnit* u) {
    stop_unit_here(u);
    unit_script_resume(u);
    unit_return_to_idle(u);
}

// State 0 repeats the request to move until it is accepted; state 1 waits for arrival. A target
// unit takes precedence over the target point. On arrival, a unit run by the AI also forgets its
// automatic target.
void order_move(CUnit* u) {
    if (u->order_state == 0) {
        const int accepted = u->order_target_unit != nullptr
                                 ? move_toward_unit(u, u->order_target_unit)
                                 : move_to_point(u, u->order_target_x, u->order_target_y);
        if (accepted != 0) {
            u->order_state = 1;
        }
        return;
    }
    if (unit_at_move_target(u) != 0) {
        unit_return_to_idle(u);
        if (u->ai != nullptr) {
            u->auto_target = nullptr;
        }
    }
}

void order_keep_target_in_range(CUnit* u) {
    CUnit* t = u->order_target_unit;
    if (t == nullptr) {
        stop_unit_here(u);
        unit_return_to_idle(u);
        return;
    }
    // The target's position is copied on each call, so the move below and the turn at the end use
    // where it stands now rather than where it stood when the order was given.
    u->order_target_x = unit_sprite_x(t);
    u->order_target_y = unit_sprite_y(t);
    if (!unit_can_attack_unit(u, t, true)) {
        // When the target can no longer be attacked, a unit that was ordered here by a player
        // still goes to the target's last position. Units that started the order themselves, and
        // those of the AI, simply go idle.
        if (!(u->status & kUnitSelfStarted) && u->ai == nullptr) {
            push_order_front_at_point(u, kOrderMove, u->order_target_x, u->order_target_y);
        }
        unit_return_to_idle(u);
        return;
    }
    if (u->order_state == 0) {
        // A unit already in range needs no movement, so the second test is skipped and the state
        // advances at once. Otherwise a refused move target keeps state 0 for another try.
        if (!unit_in_weapon_range(u, t) && set_move_target_unit(u, t) == 0) {
            return;
        }
        u->order_state = 1;
    } else if (unit_in_weapon_range(u, t)) {
        stop_unit_here(u);
    } else if (approach_target_unit(u, t) == 0) {
        return;
    }
    // These two types turn towards the target while standing, but only when the facing is off by
    // 32 steps or more either way: a difference of 31 is left alone, 32 sets a waypoint to turn
    // to.
    if ((u->unit_type == 3 || u->unit_type == 17) && !(u->movement_flags & kFlingyMoving) &&
        u->sprite != nullptr) {
        const uint8_t wanted =
            direction_to_point(u->sprite->x, u->sprite->y, u->order_target_x, u->order_target_y);
        const int32_t off = direction_difference(u->facing, wanted);
        if (off >= 32 || off <= -32) {
            flingy_set_target_waypoint(unit_flingy(u), u->order_target_x, u->order_target_y);
        }
    }
}

// Follows another unit, friendly or not. Entering a tunnel exit or recharging at a battery is
// decided once, when the first move is accepted; after that the situation is judged anew each time
// `order_timer` has run out.
void order_approach_unit(CUnit* u) {
    CUnit* t = u->order_target_unit;
    if (t == nullptr) {
        unit_return_to_idle(u);
        return;
    }
    // Hit points are kept in 256ths and rounded up to whole points: 10000 gives (10000 + 255) /
    // 256 = 40. An AI unit at full health therefore has no reason to keep following.
    if (u->ai != nullptr && (u->hit_points + 255) / 256 == unit_max_whole_hit_points(u)) {
        unit_return_to_idle(u);
        return;
    }
    if (u->order_state == 0) {
        if (move_toward_unit(u, t) == 0) {
            return;
        }
        if (t->unit_type == kTunnelExitType && unit_can_enter_tunnel(u, t)) {
            order_unit_at_unit(u, kOrderEnterTunnel, t);
            return;
        }
        if (t->unit_type == kBatteryType && unit_can_recharge_from(u, t)) {
            order_unit_at_unit(u, kOrderRecharge, t);
            return;
        }
        u->order_state = 1;
    }
    if (u->order_timer != 0) {
        return;
    }
    u->order_timer = 7;
    // A neutral unit is judged by the player recorded on its sprite, so the alliance test does not
    // simply see the neutral owner.
    const int judged_owner =
        t->owner == kNeutralPlayer && t->sprite != nullptr ? t->sprite->player : t->owner;
    if (*player_alliance_entry(u->owner, judged_owner) == 0 && unit_can_attack_unit(u, t, true)) {
        order_unit(u, kOrderGuardStart);
        return;
    }
    // Ground units continue only if the target lies in the same region group. Otherwise the unit
    // halts below but keeps the order, and follows again if a later check finds the target
    // reachable.
    if ((u->status & kUnitInAir) || unit_same_region_group(u, t)) {
        const int32_t gap = unit_box_distance(u, t);
        if (owner_type_3_or_4(t) && gap > 1) {
            move_toward_unit(u, t);
        } else if (gap > 96) {
            approach_target_unit(u, t);
        } else if ((t->status & kUnitGroundedBuilding) || u->order_queue_head != nullptr) {
            unit_return_to_idle(u);
        }
        return;
    }
    stop_unit_here(u);
}

// Does not move the unit. Being out of range ends the order only for units whose right-click kind
// is 3; the others hold on while the target lives and can be attacked.
void order_stay_on_target(CUnit* u) {
    CUnit* t = u->order_target_unit;
    if (t == nullptr || unit_is_dying(t) || !unit_can_attack_unit(u, t, true) ||
        (!unit_in_weapon_range(u, t) && unit_right_click_kind(u) == 3)) {
        unit_return_to_idle_at(u, u->order_target_x, u->order_target_y);
    }
}

// Goes to where a target was last known and waits there until the tile is visible to the owner. If
// a unit of the remembered type is found at the point, the real order is issued on it; if not, the
// unit goes idle.
void order_reveal_obscured_target(CUnit* u) {
    if (u->order_state == 0) {
        if ((u->status & kUnitCanMove) && move_to_point(u, u->order_target_x, u->order_target_y) == 0) {
            return;
        }
        u->order_state = 1;
    }
    const int32_t x = u->order_target_x;
    const int32_t y = u->order_target_y;
    // This must come before the tile index is formed, since a point off the map would index
    // outside the tiles. On a map 128 tiles wide, the point (100, 70) is tile 2 * 128 + 3 = 259.
    if (x < 0 || y < 0 || x >= map_size.width_pixels || y >= map_size.height_pixels) {
        unit_return_to_idle(u);
        return;
    }
    const int tile = (y / 32) * map_size.width_tiles + x / 32;
    if (!tile_visible_to(tile, u->owner)) {
        return;
    }
    if (CUnit* found = find_unit_of_type_at(x, y, u->order_target_type)) {
        int order = orders_dat.obscured[u->order_id];
        // The general attack order is replaced by the one for the unit's own type. A turret needs
        // its own attack order as well, since body and turret may use different ones.
        if (order == kOrderAttackUnit) {
            order         = units_dat.attack_unit_order[u->unit_type];
            CUnit* turret = u->subunit;
            if (turret != nullptr && (units_dat.flags[turret->unit_type] & kTypeSubunit)) {
                push_order_front_at_unit(turret, units_dat.attack_unit_order[turret->unit_type], found);
                unit_return_to_idle(turret);
            }
        }
        push_order_front_at_unit(u, order, found);
    }
    unit_return_to_idle(u);
}

void order_powerup_idle(CUnit* u) {
    offer_powerup(u);
}

void order_powerup_dropped(CUnit* u) {
    offer_powerup(u);
    if (u->order_id != kOrderPowerupDrop) {
        return;  // a worker took it
    }
    // The first call only starts the count of 337. The next 337 calls bring it to zero, and the
    // one after that sends the powerup home, unless a worker takes it on the way, since it is
    // offered on every call.
    if (u->order_state == 0) {
        u->order_state     = 1;
        u->build_time_left = kPowerupReturnTime;
        return;
    }
    if (u->build_time_left != 0) {
        --u->build_time_left;
        return;
    }
    move_unit_to(u, u->variant2.powerup.home_x, u->variant2.powerup.home_y);
    capture_flag_moved.raise({kFlagReturned, u->owner});
    order_unit(u, kOrderPowerupIdle);
}

// States: 0 sets out, 1 walks until within reach, 2 waits to stand still, pays and places the
// building, 3 leaves the site. The type comes from the current slot of the build queue, which
// wraps round at `kBuildQueueSize`.
void order_place_warping_building(CUnit* u) {
    const int     type  = u->build_queue[u->build_queue_slot % kBuildQueueSize];
    const int32_t reach = type == kWarpSite ? 88 : 70;
    const int32_t x     = u->order_target_x;
    const int32_t y     = u->order_target_y;
    if (u->ai != nullptr) {
        u->status |= kUnitHarvesting;
    }
    switch (u->order_state) {
        case 0:
            if (move_to_point(u, x, y) != 0) {
                u->order_state = 1;
            }
            return;
        case 1:
            if (within(u, reach, x, y)) {
                stop_unit_here(u);
                // The unit may still be gliding after the stop, so state 2 waits for it to stand
                // and measures the reach again before anything is paid.
                u->order_state = 2;
            } else if (unit_at_move_target(u) != 0) {
                move_to_point(u, x, y);
            }
            return;
        case 2: {
            if (u->movement_flags & kFlingyMoving) {
                return;
            }
            if (!within(u, reach, x, y)) {
                if (unit_at_move_target(u) != 0) {
                    move_to_point(u, x, y);
                }
                return;
            }
            if (!pay_for_building_site(u)) {
                unit_return_to_idle(u);
                return;
            }
            // Gas buildings take over the geyser already on the spot; other types are created new
            // at the point. The queue slot is emptied afterwards in either case, so the same entry
            // is not placed twice.
            CUnit* building = type == kWarpSite || is_gas_building_type(type)
                                  ? morph_geyser_into_building(u, type)
                                  : create_unit_with_subunit(type, x, y, u->owner);
            u->build_queue[u->build_queue_slot % kBuildQueueSize] = kNoUnitType;
            if (building == nullptr) {
                report_unit_error(u->owner);
                unit_return_to_idle(u);
                return;
            }
            if (building->sprite != nullptr) {
                sprite_add_image_above_primary(building->sprite, kWarpGlowImage, 0, 0, 0);
                if (type == kWarpSite) {
                    sprite_add_image_above_primary(building->sprite, kWarpSiteOverlay, 0, 0, 0);
                }
            }
            u->order_target_unit = building;
            building_placed.raise({u, building});
            order_unit(building, kOrderWarpIn);
            u->order_state = 3;
            unit_sounded.raise({528, u});
            return;
        }
        default:
            // After placing on a geyser, the worker waits at the site for gas, but only if nothing
            // else is queued. The target was set to the new building in state 2.
            if (u->order_target_unit != nullptr && u->order_target_unit->unit_type == kWarpSite &&
                u->order_queue_head == nullptr) {
                order_unit_at_unit(u, kOrderGasWait, u->order_target_unit);
            } else {
                unit_return_to_idle(u);
            }
            play_animation(u, 12);
            return;
    }
}

// Enters the handler at its placing state, skipping the walk. Standing still, reach and payment
// are still checked there.
void order_place_warping_building_now(CUnit* u) {
    u->order_id    = kOrderPlaceWarping;
    u->order_state = 2;
    order_place_warping_building(u);
}

// State 0 builds up time, hit points and shields until the build time is gone; states 1 and 2 only
// wait for the script and return early. The last state finishes the building and passes through
// the growth step once more.
void order_building_warp_in(CUnit* u) {
    switch (u->order_state) {
        case 0:
            if (u->build_time_left == 0) {
                play_animation(u, 13);
                unit_sounded.raise({529, u});
                u->order_state = 1;
            }
            break;
        case 1:
            if (take_signal(u)) {
                set_warp_image(u);
                if (u->sprite != nullptr) {
                    sprite_add_image_above_primary(u->sprite, kWarpTexture, 0, 0, 0);
                }
                u->order_state = 2;
            }
            return;
        case 2:
            if (take_signal(u)) {
                set_warp_image(u);
                play_animation(u, 21);
                // A picture without animation 21 would never send the final signal, so it is given
                // here and the next call finishes the building.
                if (!image_has_animation(u, 21)) {
                    u->order_signal |= 0x1;
                }
                u->order_state = 3;
            }
            return;
        default:
            if (!take_signal(u)) {
                return;
            }
            finish_unit(u);
            flag_units_under(u);
            if (u->status & kUnitDisabled) {
                play_animation(u, 24);
            }
            break;
    }
    unit_build_time_step(u);
    // The cheat multiplies the gains by 16, in step with a faster build. Shields are kept in
    // 256ths and capped here: a maximum of 100 gives 25600, and anything above is cut back.
    const int32_t boost = (cheat_flags() & 0x2) ? 16 : 1;
    unit_add_hit_points(u, u->hp_gain * boost);
    const int32_t max_shields = unit_max_shields(u) * 256;
    u->shields                = u->shields + u->shield_gain * boost;
    if (u->shields > max_shields) {
        u->shields = max_shields;
    }
}

// Needs two signals: the first starts animation 21, the second ends the order. A permanently
// cloaked type is cloaked only after the second, so its arrival is seen first.
void order_warp_in(CUnit* u) {
    if (u->order_state == 0) {
        if (take_signal(u)) {
            set_warp_image(u);
            play_animation(u, 21);
            // A mod picture without a warp-in entry never signals its end: the unit goes on at once.
            if (mod_image_lacks_animation(u->sprite != nullptr ? u->sprite->primary : nullptr, 21)) {
                u->order_signal |= 0x1;
            }
            u->order_state = 1;
        }
        return;
    }
    if (!take_signal(u)) {
        return;
    }
    if (units_dat.flags[u->unit_type] & kTypePermanentCloak) {
        unit_cloak(u);
        unit_sounded.raise({273, u});
    }
    end_uninterruptible_order(u);
}
