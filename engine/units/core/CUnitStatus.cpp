/*
 * Changes the hit points, kills, cloak and build time of single units, and raises events so that
 * the console and other listeners follow. Cloaking takes two paths: apply_cloak counts a source
 * and gives the cloak order, while the field functions switch status bits directly on the unit and
 * its subunit unless the unit is burrowed.
 */
#include "units/core/CUnitStatus.h"

#include "base/cheat_flags.h"
#include "base/local_player.h"
#include "base/play_shown_changes.h"
#include "motion/CThingy.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitOrders.h"
#include "units/core/UnitLists.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int      kOrderCloak       = 109;
constexpr int      kHangarChildType  = 73;
constexpr uint32_t kForgetVisibility = 0x80000000;

// The console shows the unit's state; a replay shows what was recorded, never a refresh of its own.
void refresh_console_for(const CUnit* u) {
    if (unit_is_local_players(u) && !replay_playing) {
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    }
}

void set_visibility_forgotten(CUnit* u) {
    u->visibility = kForgetVisibility;
    if (u->subunit != nullptr) {
        u->subunit->visibility = kForgetVisibility;
    }
}

// The cloak of one frame's source; the cloak order keeps it up from then on.
void apply_cloak(CUnit* u) {
    // The source must be counted before the status bits are set: the cloak list links only a unit
    // that is not yet marked cloaked.
    unit_add_cloak_source(u);
    if (u->sprite != nullptr) {
        sprite_begin_cloak(u->sprite, 3, 0);
    }
    u->status |= kUnitCloakBits;
    unit_set_secondary_order(u, kOrderCloak);
    u->visibility = kForgetVisibility;
}

}  // namespace

bool unit_sprite_hidden(const CUnit* u) {
    return u->sprite != nullptr && (u->sprite->flags & kSpriteHidden) != 0;
}

void mark_self_started(CUnit* u) {
    u->status |= kUnitSelfStarted;
    if (u->subunit != nullptr) {
        u->subunit->status |= kUnitSelfStarted;
    }
}

void unit_set_hit_points(CUnit* u, int32_t value) {
    const int32_t max = unit_max_hit_points(u);
    // Only the upper end is limited: with a maximum of 1000, 1200 is stored as 1000, while zero or
    // a negative value is stored as given.
    u->hit_points     = value < max ? value : max;
    unit_strength_changed.raise({u});
    // A building's fires follow its hit points both ways: healing and repair put them out.
    if ((u->status & kUnitCompleted) && u->sprite != nullptr && sprite_damage_point_count(u->sprite) != 0) {
        unit_update_damage_overlays(u);
    }
}

void unit_add_hit_points(CUnit* u, int32_t amount) {
    unit_set_hit_points(u, u->hit_points + amount);
}

void credit_kill_to_parent(CUnit* u) {
    // Each pass credits one unit, then climbs to the parent if that unit is a hangar child; any
    // other type or a null parent ends the climb. A count already at 255 stays there, but the
    // units above are still credited.
    for (CUnit* c = u; c != nullptr;) {
        if (c->kill_count < 255) {
            ++c->kill_count;
        }
        c = c->unit_type == kHangarChildType ? c->variant1.hangar_child.parent : nullptr;
    }
}

// A unit already cloaked is left alone, so no second source is counted; unit_cloak_now has no such
// test and adds one on every call.
void unit_cloak(CUnit* u) {
    if (!(u->status & kUnitCloaked)) {
        apply_cloak(u);
    }
}

void unit_cloak_now(CUnit* u) {
    apply_cloak(u);
    refresh_console_for(u);
    u->detection_timer = 0;
}

void unit_refresh_cloak(CUnit* u) {
    if ((u->status & kUnitCloaked) && u->sprite != nullptr) {
        sprite_begin_cloak(u->sprite, 3, 0);
    }
}

void unit_field_cloak(CUnit* u, int sound) {
    const bool burrowed = (u->status & kUnitBurrowed) != 0;
    if (!burrowed) {
        unit_sounded.raise({sound, u});
    }
    refresh_console_for(u);
    if (!burrowed) {
        if (u->sprite != nullptr) {
            sprite_begin_cloak(u->sprite, 1, 0);
        }
        // The two bits trade places: 0x200 is cleared and the cloaked bit set, on the subunit too,
        // so both parts agree. unit_field_uncloak makes the opposite trade.
        for (CUnit* part : {u, u->subunit}) {
            if (part != nullptr) {
                part->status = (part->status & ~0x200u) | kUnitCloaked;
            }
        }
        // No source is counted on this path, and the unit's secondary order stays as it was.
        set_visibility_forgotten(u);
    } else if (!(u->status & kUnitCloaked)) {
        unit_cloak(u);
    }
    unit_field_cloaked.raise({u});
    u->detection_timer = 30;
}

void unit_field_uncloak(CUnit* u, int sound) {
    const bool burrowed = (u->status & kUnitBurrowed) != 0;
    if (!burrowed) {
        unit_sounded.raise({sound, u});
    }
    refresh_console_for(u);
    // A burrowed unit loses both cloak bits at once, and its subunit is not touched.
    if (burrowed) {
        if (u->sprite != nullptr) {
            sprite_uncloak(u->sprite);
        }
        u->status &= ~kUnitCloakBits;
        return;
    }
    if (u->sprite != nullptr) {
        sprite_cloak_shift_off(u->sprite);
    }
    for (CUnit* part : {u, u->subunit}) {
        if (part != nullptr) {
            part->status = (part->status & ~static_cast<uint32_t>(kUnitCloaked)) | 0x200u;
        }
    }
}

bool unit_build_time_step(CUnit* u) {
    if (u->build_time_left == 0) {
        return true;
    }
    // The step stops at zero: with 10 left, a step of 16 leaves 0. That call still returns false;
    // the next one returns true.
    const int step     = (cheat_flags() & kCheatFastBuild) != 0 ? 16 : 1;
    u->build_time_left = static_cast<uint16_t>(u->build_time_left > step ? u->build_time_left - step : 0);
    return false;
}
