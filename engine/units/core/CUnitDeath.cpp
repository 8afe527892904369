#include "units/core/CUnitDeath.h"

#include <cstdio>
#include <cstring>

#include "base/frame_counter.h"
#include "base/local_player.h"
#include "base/play_shown_changes.h"
#include "base/player_messages.h"
#include "base/player_slot.h"
#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "port/game/port_vision.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "svc/svc_unit_parts.h"
#include "units/core/BuildSiteCodes.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitShow.h"
#include "units/core/UnitTypeRules.h"
#include "units/core/unit_core_calls.h"
#include "units/core/unit_notice_events.h"
#include "units/core/unit_work_events.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kFlagType          = 215;
constexpr int kLaunchBuilding    = 108;
constexpr int kMissileType       = 14;
constexpr int kOrderMissile      = 125;
constexpr int kOrderDesignate    = 129;
constexpr int kOrderBeaconPlace  = 153;
constexpr int kOrderBeaconWatch  = 154;
constexpr int kButtonsNone       = 228;
constexpr int kButtonsDesignate  = 237;
constexpr int kMissileSound      = 239;
constexpr int kVanishSound       = 619;
constexpr int kVanishSprite      = 374;
constexpr int kBeaconWaitSeconds = 600;
constexpr int kFlagCapture       = 129;

// Orders 127 and 128: walk into sight of the point, turn to it, and take the missile of a loaded building.
void call_missile(CUnit* u) {
    const int32_t x = u->order_target_x;
    const int32_t y = u->order_target_y;
    flingy_set_target_waypoint(unit_flingy(u), x, y);
    const int32_t sight = unit_sight_range(u, false);
    if (u->ai != nullptr && flingy_in_range_of_point(unit_flingy(u), sight * 96, x, y)) {
        missile_caller_near_target.raise({u});
    }
    if (!flingy_in_range_of_point(unit_flingy(u), sight * 32, x, y)) {
        unit_core_calls.move_to_point(u, x, y);
        return;
    }
    unit_core_calls.stop_unit(u);
    if (u->sprite != nullptr &&
        (u->sprite->x != u->next_target_waypoint_x || u->sprite->y != u->next_target_waypoint_y)) {
        const uint8_t wanted = direction_to_point(u->sprite->x, u->sprite->y, u->next_target_waypoint_x,
                                                  u->next_target_waypoint_y);
        const int32_t off    = direction_difference(u->facing, wanted);
        if (off > 1 || off < -1) {
            return;
        }
    }
    CUnit* building = unit_core_calls.find_loaded_missile_building(u, false, nullptr);
    if (building == nullptr) {
        unit_return_to_idle(u);
        return;
    }
    CUnit* missile                        = building->variant2.link.linked;
    building->variant2.link.linked        = nullptr;
    building->variant2.link.missile_ready = 0;
    unit_sounded.raise({kMissileSound, u});
    order_unit_at_point(missile, kOrderMissile, x, y);
    missile->connected_unit = u;
    unit_unhide(missile);
    u->connected_unit = missile;
    order_unit_at_point(u, kOrderDesignate, unit_sprite_x(u), unit_sprite_y(u));
    u->button_set = kButtonsDesignate;
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}

// The units whose boxes meet the beacon's box; copied out of the finder so that removing one is safe.
int units_on_beacon(const CUnit* beacon, CUnit** out, int room) {
    const UnitBounds& b    = units_dat.bounds[beacon->unit_type];
    const FinderRect  rect = {unit_sprite_x(beacon) - b.left, unit_sprite_y(beacon) - b.up,
                              unit_sprite_x(beacon) + b.right + 1, unit_sprite_y(beacon) + b.down + 1};
    int               n    = 0;
    CUnit**           list = find_units_in_rect(rect);
    for (CUnit** p = list; *p != nullptr && n < room; ++p) {
        out[n++] = *p;
    }
    finder_pop_result();
    return n;
}

}  // namespace

bool is_type_131_to_133(const CUnit* u) {
    // A mod building counted as one of the main hall's forms makes spawnlings too.
    const int type = mod_creep_building(u->unit_type);
    return type >= 131 && type <= 133;
}

bool is_beacon_type(const CUnit* u) {
    return u->unit_type >= 194 && u->unit_type <= 199;
}

CUnit* worker_carried_item(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeWorker) ? u->variant1.worker.carried_powerup : nullptr;
}

void unit_save_hook(CUnit*, int) {}

void unit_release_missile_link(CUnit* u) {
    if (u->connected_unit != nullptr && u->connected_unit->unit_type == kMissileType) {
        u->connected_unit->connected_unit = nullptr;
        u->connected_unit                 = nullptr;
    }
}

void hallucination_death(CUnit* u) {
    unit_sounded.raise({kVanishSound, u});
    if (u->sprite == nullptr) {
        return;
    }
    CThingy* puff = create_thingy(kVanishSprite, u->sprite->x, u->sprite->y, 0);
    if (puff == nullptr || puff->sprite == nullptr) {
        return;
    }
    puff->sprite->elevation  = static_cast<uint8_t>(u->sprite->elevation + 1);
    puff->sprite->visibility = u->sprite->visibility;
    set_sprite_vision_mask(puff->sprite, get_sprite_vision_mask(u->sprite));
}

void order_call_missile_at_point(CUnit* u) {
    call_missile(u);
}

void order_call_missile_at_unit(CUnit* u) {
    CUnit* t = u->order_target_unit;
    if (t == nullptr) {
        unit_core_calls.stop_unit(u);
        unit_return_to_idle(u);
        return;
    }
    u->order_target_x = unit_sprite_x(t);
    u->order_target_y = unit_sprite_y(t);
    call_missile(u);
}

void order_flag_beacon_start(CUnit* u) {
    if (elapsed_game_seconds < kBeaconWaitSeconds) {
        return;
    }
    u->button_set = kButtonsNone;
    CUnit* flag   = create_unit_with_subunit(kFlagType, unit_sprite_x(u), unit_sprite_y(u), u->owner);
    if (flag != nullptr) {
        unit_unhide(flag);
        finish_unit(flag);
    }
    order_unit(u, kOrderBeaconWatch);
}

void order_flag_beacon_watch(CUnit* u) {
    CUnit*    found[256];
    const int n = units_on_beacon(u, found, 256);
    for (int i = 0; i < n; ++i) {
        CUnit* other = found[i];
        CUnit* flag  = worker_carried_item(other);
        if (other->owner == u->owner && flag != nullptr && flag->unit_type == kFlagType) {
            capture_flag_moved.raise({kFlagCapture, flag->owner});
            other->variant1.worker.carried_powerup = nullptr;
            other->carried_kind                    = 0;
            remove_unit_silently(flag);
        } else if (other->unit_type == kFlagType && other->owner != u->owner && !unit_is_dying(other)) {
            capture_flag_moved.raise({kFlagCapture, other->owner});
            remove_unit_silently(other);
        }
    }
    u->order_process_timer = 15;
}

void order_flag_beacon_move(CUnit* u) {
    const int32_t x      = u->order_target_x;
    const int32_t y      = u->order_target_y;
    const int32_t w      = units_dat_placement_box[u->unit_type].width;
    const int32_t h      = units_dat_placement_box[u->unit_type].height;
    const int     result = unit_core_calls.check_build_site(u, u->owner, (x - w / 2) / 32, (y - h / 2) / 32,
                                                            u->unit_type, 0, false, false, false);
    if (result != kSiteFine) {
        if (u->owner == local_player_slot && result >= 1 && result <= 11) {
            player_message_given.raise({.kind     = PlayerMessageGiven::Kind::status_text,
                                        .player   = u->owner,
                                        .stat_txt = build_site_refusal_text(result)});
        }
    } else {
        unit_core_calls.move_unit_to(u, x, y);
        u->button_set = kButtonsNone;
    }
    order_unit(u, kOrderBeaconPlace);
}
