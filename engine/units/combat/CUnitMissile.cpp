/*
 * Runs the missile from its building through launch and impact, the designator that guides it, and
 * mines that bury themselves and chase ground enemies. Each order is a small state machine on
 * order_state, called repeatedly and returning until its condition holds. Building, missile and
 * designator are tied by pointers: the building links its missile, and the missile's
 * connected_unit names the building at first and the designator later. The designator watches the
 * missile's order_state to learn when it is free, so the numbering of the flight states matters
 * outside the flight order. Animations answer through bits in order_signal, which the waiting
 * state tests.
 */
#include "units/combat/CUnitMissile.h"
#include "units/core/CUnitQueries.h"

#include <cstring>

#include "base/local_player.h"
#include "base/play_shown_changes.h"
#include "base/player_messages.h"
#include "base/player_slot.h"
#include "motion/CFlingy.h"
#include "motion/CThingy.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/combat_events.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int      kLaunchBuilding   = 108;
constexpr int      kMissileType      = 14;
constexpr int      kMarkerSprite     = 231;
constexpr int      kOrderDesignateAt = 127;
constexpr int      kOrderDesignatePt = 128;
constexpr int      kClimbSound       = 84;
constexpr int      kWarningSound     = 127;  // plus the local player's race
constexpr int      kWarningText      = 1047;
constexpr int32_t  kMineChaseRange   = 576;
constexpr int32_t  kMineBlastRange   = 30;
constexpr uint8_t  kMineWait         = 60;
constexpr uint32_t kStatusBurying    = 0x200000;
constexpr int      kSecondaryNothing = 23;
// How far above its target the missile comes back onto the map.
constexpr int32_t  kReappearAbove    = 320;
constexpr int32_t  kDiveReach        = 10;

bool is_computer_unit(const CUnit* u) {
    return player_is_computer(u->owner);
}

void play_animation(CUnit* u, int animation) {
    if (u->sprite != nullptr) {
        sprite_play_animation(u->sprite, animation, false);
    }
}

// Null counts as gone, so callers need no separate check.
bool unit_gone(const CUnit* u) {
    return u == nullptr || unit_is_dead(u);
}

// The designator keeps its marker, a sprite-only effect, in its linked word.
CThingy* designator_marker(const CUnit* u) {
    CThingy* t;
    // The pointer is copied as bytes because the field is declared as plain words. The setter must
    // store it the same way.
    std::memcpy(&t, &u->variant2.words[0], sizeof t);
    return t;
}
void set_designator_marker(CUnit* u, CThingy* t) {
    std::memcpy(&u->variant2.words[0], &t, sizeof t);
}

// A unit without a sprite falls back to its recorded position.
int32_t sprite_y(const CUnit* u) {
    return u->sprite != nullptr ? u->sprite->y : u->position_y;
}

int32_t sprite_x(const CUnit* u) {
    return u->sprite != nullptr ? u->sprite->x : u->position_x;
}

int local_player_race() {
    const PlayerSlot* slot = get_player_slot(player_slots, local_player_slot);
    return slot != nullptr ? slot->race : 0;
}

}  // namespace

// Returns the owner's first building with a ready missile, or null. With exclusive set, a missile
// already claimed by another designator is passed over.
CUnit* find_loaded_missile_building(const CUnit* unit, bool exclusive, const CUnit* user) {
    for (CUnit* u = first_player_unit(unit->owner); u != nullptr; u = u->player_next) {
        if (u->unit_type != kLaunchBuilding || u->variant2.link.missile_ready == 0) {
            continue;
        }
        if (!exclusive) {
            return u;
        }
        const CUnit* missile    = u->variant2.link.linked;
        const CUnit* designator = missile != nullptr ? missile->connected_unit : nullptr;
        // A missile is free while nobody is connected, while user already holds it, or while it
        // still points at the building that made it, as order_build_missile leaves it.
        if (designator == nullptr || designator == user || designator->unit_type == kLaunchBuilding) {
            return u;
        }
    }
    return nullptr;
}

// Searches the visible units for the one whose addon field points here, and gives null if there is
// none.
CUnit* find_addon_owner(const CUnit* addon) {
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->variant1.building.addon == addon) {
            return u;
        }
    }
    return nullptr;
}

// Keeps the turret within 32 facing steps of its base, out of 256 for a full turn. With the base
// at 100 and the turret at 20 the gap is 80, so the turret is set to 68.
void turret_follow_base(CUnit* turret) {
    const CUnit* base = turret->subunit;
    if (base == nullptr) {
        return;
    }
    // The cast to eight signed bits takes the short way round: base 10 and turret 250 give 16, not
    // -240, and nothing is turned.
    const int8_t d = static_cast<int8_t>(base->facing - turret->facing);
    uint8_t      facing;
    // Exactly opposite, where neither way is shorter. Going back 96 from the turret lands on the
    // base's facing plus 32, for instance 160 for a turret at 0 and a base at 128.
    if (d == -128) {
        facing = static_cast<uint8_t>(turret->facing - 96);
    } else if (d < -32) {
        facing = static_cast<uint8_t>(base->facing + 32);
    } else if (d > 32) {
        facing = static_cast<uint8_t>(base->facing - 32);
    } else {
        return;
    }
    flingy_set_direction(unit_flingy(turret), facing);
}

// State 0 waits for a build to begin and ties both units together; state 1 waits for the missile
// to be completed. If the link is lost meanwhile, the order starts over.
void order_build_missile(CUnit* u) {
    if (u->order_state == 0) {
        if (u->current_build_unit != nullptr) {
            u->variant2.link.linked               = u->current_build_unit;
            u->current_build_unit->connected_unit = u;
            u->order_state                        = 1;
        }
        return;
    }
    CUnit* missile = u->variant2.link.linked;
    if (missile == nullptr) {
        u->order_state = 0;
        return;
    }
    if (missile->status & kUnitCompleted) {
        u->variant2.link.missile_ready = 1;
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
        u->order_state = 0;
        // A computer player's building gets its idle order back here; for others only the state
        // returns to 0.
        if (is_computer_unit(u)) {
            order_unit(u, kOrderComputerIdle);
        }
    }
}

void order_designate_target(CUnit* u) {
    if (u->order_target_unit != nullptr) {
        order_unit_at_unit(u, kOrderDesignateAt, u->order_target_unit);
    } else {
        order_unit_at_point(u, kOrderDesignatePt, u->order_target_x, u->order_target_y);
    }
}

void order_missile_flight(CUnit* u) {
    CUnit* designator = u->connected_unit;
    // Up to state 4 the missile depends on its designator and dies with it. From state 5 on it
    // dives on its own, so losing the designator no longer matters. This test also lets state 2
    // use the pointer unchecked.
    if (u->order_state <= 4 && unit_gone(designator)) {
        kill_unit(u);
        return;
    }
    const UnitBounds& extent = units_dat.bounds[kMissileType];
    switch (u->order_state) {
        case 0:
            unit_sounded.raise({kClimbSound, u});
            // Climbs straight up to the highest y the unit's extent allows.
            move_to_point(u, sprite_x(u), extent.up);
            u->order_timer = 90;
            u->order_state = 1;
            return;
        case 1:
            // The timer starts at 90, so the warning comes about halfway through it, or earlier if
            // the climb has ended.
            if (u->order_timer < 46 || unit_at_move_target(u) != 0) {
                // Each machine warns its own local player, whoever launched the missile.
                unit_sounded.raise({kWarningSound + local_player_race(), nullptr});
                player_message_given.raise({.kind     = PlayerMessageGiven::Kind::player_error,
                                            .player   = local_player_slot,
                                            .stat_txt = kWarningText});
                u->order_state = 2;
            }
            return;
        case 2:
            if (u->order_timer == 0 || unit_at_move_target(u) != 0) {
                unit_hide(u);
                // The back link lets order_designate_wait find this missile and read its target
                // and state.
                designator->connected_unit = u;
                stop_unit(u);
                u->order_state = 3;
            }
            return;
        case 3:
            // The animation that leads to the dive starts only once the missile has really stopped
            // moving.
            if (!(u->movement_flags & kFlingyMoving)) {
                play_animation(u, 21);
                u->order_state = 4;
            }
            return;
        case 4: {
            if (!(u->order_signal & 0x2)) {
                return;
            }
            // The signal is cleared as it is used, so it cannot trigger a later wait.
            u->order_signal &= static_cast<uint8_t>(~0x2);
            int32_t x = u->order_target_x;
            int32_t y = u->order_target_y - kReappearAbove;
            // Keeps the whole sprite on the map near the top and left edges: a target at y 200
            // gives -120, which is raised to the upper extent.
            x         = x < extent.left ? extent.left : x;
            y         = y < extent.up ? extent.up : y;
            // Position, facing and course are set while the missile is still hidden, so it appears
            // already diving.
            move_unit_to(u, x, y);
            flingy_set_direction(unit_flingy(u), 128);
            move_to_point(u, u->order_target_x, u->order_target_y);
            unit_unhide(u);
            u->order_state = 5;
            return;
        }
        case 5:
            if (flingy_in_range_of_point(unit_flingy(u), kDiveReach, u->move_target_x, u->move_target_y)) {
                // The missile becomes its own target for the impact animation, which raises the
                // signal awaited in the last state.
                u->order_target_unit = u;
                play_animation(u, 13);
                u->order_state = 6;
            }
            return;
        default:
            if (u->order_signal & 0x1) {
                u->order_signal &= static_cast<uint8_t>(~0x1);
                // The explosion comes from the script's animation.
                remove_unit_silently(u);
            }
            return;
    }
}

void order_designate_wait(CUnit* u) {
    CUnit* missile = u->connected_unit;
    if (u->order_state == 0) {
        play_animation(u, 13);
        // The missile's target is preferred, and the designator's own order target serves when no
        // missile is connected.
        const int32_t x      = missile != nullptr ? missile->order_target_x : u->order_target_x;
        const int32_t y      = missile != nullptr ? missile->order_target_y : u->order_target_y;
        CThingy*      marker = create_thingy(kMarkerSprite, x, y, u->owner);
        if (marker != nullptr && marker->sprite != nullptr && u->sprite != nullptr) {
            // Drawn one level above the designator, and the visibility is refreshed after the
            // change.
            marker->sprite->elevation = static_cast<uint8_t>(u->sprite->elevation + 1);
            thingy_refresh_visibility(marker);
        }
        set_designator_marker(u, marker);
        u->order_state = 6;
        return;
    }
    // The designator is held until the missile is gone or has reached state 5, the dive.
    if (!unit_gone(missile) && missile->order_state != 5) {
        return;
    }
    // An idle order is queued first if nothing else waits, so that ending the uninterruptible
    // order leaves something to follow it.
    if (u->order_queue_head == nullptr) {
        queue_unit_order_plain(u, units_dat.return_to_idle_order[u->unit_type], false);
    }
    end_uninterruptible_order(u);
    unit_set_button_set(u, u->unit_type);
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    play_animation(u, 12);
    release_effect_object(u);
    designator_done.raise({u});
}

void release_effect_object(CUnit* u) {
    // The marker is a sprite-only effect that ends itself once its death animation has played.
    if (CThingy* marker = designator_marker(u); marker != nullptr && marker->sprite != nullptr) {
        sprite_play_animation(marker->sprite, 1, false);
    }
    // Clearing the word makes a second call harmless, which matters because both the end of the
    // order and the unit's removal come here.
    set_designator_marker(u, nullptr);
}

// States 0 to 2 arm and bury the mine, 3 watches for a victim, 4 digs out, 5 chases, and the last
// waits for the blast. A failed chase returns to state 1, which buries the mine again without
// reloading the wait.
void order_mine_lie_in_wait(CUnit* u) {
    switch (u->order_state) {
        case 0:
            // The weapon cooldown doubles as the arming delay, since the mine has no other use for
            // it while waiting.
            u->ground_cooldown = kMineWait;
            u->order_state     = 1;
            return;
        case 1:
            if (u->ground_cooldown == 0) {
                play_animation(u, 25);
                u->status |= kStatusBurying;
                u->order_state = 2;
            }
            return;
        case 2:
            if (!(u->order_signal & 0x4)) {
                return;
            }
            u->order_signal &= static_cast<uint8_t>(~0x4);
            // A hallucinated mine buries itself but neither cloaks nor reports the change.
            if (!(u->status & kUnitHallucination)) {
                mine_burrow_changed.raise({u, true});
                unit_cloak_now(u);
            }
            u->order_state = 3;
            return;
        case 3: {
            CUnit* victim = find_nearest_ground_enemy(u);
            if (victim == nullptr) {
                return;
            }
            u->order_target_unit = victim;
            play_animation(u, 26);
            if (u->sprite != nullptr) {
                u->sprite->flags &= static_cast<uint8_t>(~0x40);
            }
            // The cloak drops on the cloak list's next pass.
            unit_set_secondary_order(u, kSecondaryNothing);
            u->order_state = 4;
            return;
        }
        case 4:
            if (!(u->order_signal & 0x4)) {
                return;
            }
            u->order_signal &= static_cast<uint8_t>(~0x4);
            if (u->sprite != nullptr) {
                u->sprite->elevation = units_dat.elevation[u->unit_type];
            }
            u->status &= ~kStatusBurying;
            // The victim may have been lost while the mine dug itself out; then it goes back to
            // burying.
            if (u->order_target_unit != nullptr) {
                unit_lead_chase(u, u->order_target_unit);
                u->order_state = 5;
            } else {
                u->order_state = 1;
            }
            return;
        case 5: {
            mine_burrow_changed.raise({u, false});
            CUnit* victim = u->order_target_unit;
            // The chase lasts while the victim lives within 576, and the blast begins at 30.
            if (!unit_gone(victim) && unit_in_range_of_unit(u, kMineChaseRange, victim)) {
                unit_lead_chase(u, victim);
                if (unit_in_range_of_unit(u, kMineBlastRange, victim)) {
                    // The victim is dropped and the mine's own position becomes the target, so the
                    // blast happens where the mine stands.
                    u->order_target_unit = nullptr;
                    u->order_target_x    = sprite_x(u);
                    u->order_target_y    = sprite_y(u);
                    play_animation(u, 13);
                    u->order_state = 6;
                    // The signal may already be set when the animation starts. Otherwise the last
                    // state waits for it.
                    if (u->order_signal & 0x1) {
                        kill_unit(u);
                    }
                    return;
                }
                // Any result but 2 keeps the chase going; 2 falls through to the stop below.
                if (unit_at_move_target(u) != 2) {
                    return;
                }
            }
            stop_unit(u);
            u->order_state = 1;
            return;
        }
        default:
            if (u->order_signal & 0x1) {
                kill_unit(u);
            }
            return;
    }
}

namespace {

[[maybe_unused]] const bool kRemovalHeard =
    (unit_removed.listen(UnitRemovedPlace::effect_object,
                         [](const UnitRemoved& removed, void*) {
                             const int type = removed.unit->unit_type;
                             // Acts only at the going stage and for the listed types, because
                             // other units may keep something else in the words that hold the
                             // marker.
                             if (removed.stage == UnitRemoved::Stage::going &&
                                 (type == 1 || type == 16 || type == 99 || type == 100 || type == 104)) {
                                 release_effect_object(removed.unit);
                             }
                         }),
     true);

}  // namespace
