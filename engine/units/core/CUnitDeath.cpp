/*
 * Handles a few endings and the flag beacon's two orders. A vanishing hallucination leaves a sound
 * and a puff, and a missile link is cut at both ends. The beacon's first order waits for the game
 * clock, creates a flag and hands over to the second, which keeps checking the beacon's box and
 * removes the flags brought there. Captures and sounds go out as events, so their listeners do the
 * rest.
 */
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
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kFlagType          = 215;
constexpr int kLaunchBuilding    = 108;
constexpr int kMissileType       = 14;
constexpr int kOrderBeaconWatch  = 154;
constexpr int kButtonsNone       = 228;
constexpr int kVanishSound       = 619;
constexpr int kVanishSprite      = 374;
constexpr int kBeaconWaitSeconds = 600;
constexpr int kFlagCapture       = 129;

// The units whose boxes meet the beacon's box; copied out of the finder so that removing one is safe.
int units_on_beacon(const CUnit* beacon, CUnit** out, int room) {
    const UnitBounds& b    = units_dat.bounds[beacon->unit_type];
    // The right and lower sides reach one pixel past the type's bounds: at x 100 with left 10 and
    // right 9, the search runs from 90 to 110.
    const FinderRect  rect = {unit_sprite_x(beacon) - b.left, unit_sprite_y(beacon) - b.up,
                              unit_sprite_x(beacon) + b.right + 1, unit_sprite_y(beacon) + b.down + 1};
    int               n    = 0;
    CUnit**           list = find_units_in_rect(rect);
    // The finder's list ends with a null entry and is given back by the pop below, so entries are
    // copied out before it. Units past the given room are dropped, and the pop must stay paired
    // with the search.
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

// Cuts the link only when the partner is of type 14; other connected units stay linked. The
// partner's side is cleared first, since this unit's own pointer is the way to reach it.
void unit_release_missile_link(CUnit* u) {
    if (u->connected_unit != nullptr && u->connected_unit->unit_type == kMissileType) {
        u->connected_unit->connected_unit = nullptr;
        u->connected_unit                 = nullptr;
    }
}

void hallucination_death(CUnit* u) {
    // Raised before the sprite check, so the sound is announced even when no puff can be made.
    unit_sounded.raise({kVanishSound, u});
    if (u->sprite == nullptr) {
        return;
    }
    CThingy* puff = create_thingy(kVanishSprite, u->sprite->x, u->sprite->y, 0);
    if (puff == nullptr || puff->sprite == nullptr) {
        return;
    }
    // The puff is drawn one elevation above the unit and takes over its visibility and vision
    // mask, so it shows to the same players as the unit did.
    puff->sprite->elevation  = static_cast<uint8_t>(u->sprite->elevation + 1);
    puff->sprite->visibility = u->sprite->visibility;
    set_sprite_vision_mask(puff->sprite, get_sprite_vision_mask(u->sprite));
}

void order_flag_beacon_start(CUnit* u) {
    // Returning early leaves the order in place: at 599 seconds nothing happens, and from 600 on
    // the flag is created.
    if (elapsed_game_seconds < kBeaconWaitSeconds) {
        return;
    }
    u->button_set = kButtonsNone;
    CUnit* flag   = create_unit_with_subunit(kFlagType, unit_sprite_x(u), unit_sprite_y(u), u->owner);
    // If no flag could be created, only these steps are skipped; the beacon still goes on to its
    // watch order.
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
        // Two cases count: a worker of the beacon's owner carrying a flag, or another player's
        // flag lying in the box itself.
        if (other->owner == u->owner && flag != nullptr && flag->unit_type == kFlagType) {
            // The event goes out before the removal, while the flag's owner can still be read. The
            // worker's pointer and carried kind are cleared first too, so it does not keep
            // pointing at a removed unit.
            capture_flag_moved.raise({kFlagCapture, flag->owner});
            other->variant1.worker.carried_powerup = nullptr;
            other->carried_kind                    = 0;
            remove_unit_silently(flag);
        } else if (other->unit_type == kFlagType && other->owner != u->owner && !unit_is_dying(other)) {
            capture_flag_moved.raise({kFlagCapture, other->owner});
            remove_unit_silently(other);
        }
    }
    // Set on every pass, whether or not a flag was found, to space out the checks.
    u->order_process_timer = 15;
}
