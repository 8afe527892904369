// The missile a unit calls from its owner's loaded launch building, and a flag beacon moved to a new site:
// orders that walk, stop and search with the folders below the unit step.
#include "units/orders/CUnitCallerOrders.h"

#include <cstdint>

#include "base/local_player.h"
#include "base/play_shown_changes.h"
#include "base/player_messages.h"
#include "motion/CFlingy.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitMissile.h"
#include "units/core/BuildSiteCodes.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/core/UnitTypeRules.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kOrderMissile     = 125;
constexpr int kOrderDesignate   = 129;
constexpr int kOrderBeaconPlace = 153;
constexpr int kButtonsNone      = 228;
constexpr int kButtonsDesignate = 237;
constexpr int kMissileSound     = 239;

// Orders 127 and 128: walk into sight of the point, turn to it, and take the missile of a loaded building.
void call_missile(CUnit* u) {
    const int32_t x = u->order_target_x;
    const int32_t y = u->order_target_y;
    flingy_set_target_waypoint(unit_flingy(u), x, y);
    const int32_t sight = unit_sight_range(u, false);
    // The notice goes out from three times the sight range: with a sight of 7 that is 672 pixels,
    // while the launch waits until 224. It is raised on every run that finds the caller within
    // that distance, so its listener must bear repeats.
    if (u->ai != nullptr && flingy_in_range_of_point(unit_flingy(u), sight * 96, x, y)) {
        missile_caller_near_target.raise({u});
    }
    // No order state is kept, so each run starts over from the top until the caller is within its
    // sight range of the point.
    if (!flingy_in_range_of_point(unit_flingy(u), sight * 32, x, y)) {
        move_to_point(u, x, y);
        return;
    }
    stop_unit(u);
    // A caller standing exactly on the waypoint has no direction to turn to, so the facing test is
    // skipped. Otherwise the order waits here, run after run, until the facing is at most one step
    // off the wanted one.
    if (u->sprite != nullptr &&
        (u->sprite->x != u->next_target_waypoint_x || u->sprite->y != u->next_target_waypoint_y)) {
        const uint8_t wanted = direction_to_point(u->sprite->x, u->sprite->y, u->next_target_waypoint_x,
                                                  u->next_target_waypoint_y);
        const int32_t off    = direction_difference(u->facing, wanted);
        if (off > 1 || off < -1) {
            return;
        }
    }
    // The building is looked up after the walk and the turn, so one that was lost or emptied on
    // the way just sends the caller idle.
    CUnit* building = find_loaded_missile_building(u, false, nullptr);
    if (building == nullptr) {
        unit_return_to_idle(u);
        return;
    }
    CUnit* missile                        = building->variant2.link.linked;
    // The missile leaves the building before it gets its order. With both the link and the ready
    // flag cleared, the building no longer holds it and the same missile cannot be taken twice.
    building->variant2.link.linked        = nullptr;
    building->variant2.link.missile_ready = 0;
    unit_sounded.raise({kMissileSound, u});
    order_unit_at_point(missile, kOrderMissile, x, y);
    // Missile and caller point at each other through connected_unit while the strike runs.
    missile->connected_unit = u;
    unit_unhide(missile);
    u->connected_unit = missile;
    // The caller's follow-up order aims at its own position, not at the strike point, so it stays
    // where it stands.
    order_unit_at_point(u, kOrderDesignate, unit_sprite_x(u), unit_sprite_y(u));
    u->button_set = kButtonsDesignate;
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}

}  // namespace

void order_call_missile_at_point(CUnit* u) {
    call_missile(u);
}

void order_call_missile_at_unit(CUnit* u) {
    CUnit* t = u->order_target_unit;
    if (t == nullptr) {
        stop_unit(u);
        unit_return_to_idle(u);
        return;
    }
    // The position is copied anew on each run, so a moving target is followed during the approach.
    // The missile itself gets a point, so movement after the launch no longer counts.
    u->order_target_x = unit_sprite_x(t);
    u->order_target_y = unit_sprite_y(t);
    call_missile(u);
}

void order_flag_beacon_move(CUnit* u) {
    const int32_t x      = u->order_target_x;
    const int32_t y      = u->order_target_y;
    const int32_t w      = units_dat_placement_box[u->unit_type].width;
    const int32_t h      = units_dat_placement_box[u->unit_type].height;
    // The site check takes the top left tile, while the order holds the centre in pixels. With x
    // 320 and a box 64 wide, (320 - 32) / 32 gives tile 9.
    const int     result = check_build_site(u, u->owner, (x - w / 2) / 32, (y - h / 2) / 32, u->unit_type, 0,
                                            false, false, false);
    if (result != kSiteFine) {
        // The refusal is a status text, so it is given just when the beacon belongs to the player
        // at this machine, and just for results 1 to 11.
        if (u->owner == local_player_slot && result >= 1 && result <= 11) {
            player_message_given.raise({.kind     = PlayerMessageGiven::Kind::status_text,
                                        .player   = u->owner,
                                        .stat_txt = build_site_refusal_text(result)});
        }
    } else {
        move_unit_to(u, x, y);
        u->button_set = kButtonsNone;
    }
    // The placing order follows in both cases. After a refusal the beacon is still at its old
    // position and keeps its buttons.
    order_unit(u, kOrderBeaconPlace);
}
