/*
 * Runs shield recharging, the merging of two units into one, power fields, recall and a few
 * smaller orders. The longer orders are state machines: a call does one step and leaves
 * order_state, the target and the timers on the unit for the next call. Power sources form a
 * doubly linked list threaded through the units themselves; changing it sets a dirty flag, and
 * update_powered_buildings then re-examines the buildings and clears the flag. Listeners
 * registered at start-up build the power mask when the unit tables are read, unlink removed
 * sources and rebuild the list after a load.
 */
#include "units/races/CUnitAurelic.h"

#include <cstring>
#include <vector>

#include "base/game_random.h"
#include "base/local_player.h"
#include "base/play_shown_changes.h"
#include "base/player_messages.h"
#include "base/player_slot.h"
#include "motion/CThingy.h"
#include "motion/approx_distance.h"
#include "port/base/port_alloc.h"
#include "port/game/port_vision.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/grp.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitHangar.h"
#include "units/combat/CUnitSpells.h"
#include "units/core/CUnitDeath.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOwner.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitShow.h"
#include "units/core/CUnitStatus.h"
#include "units/core/UnitLists.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitProduction.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/finder/UnitFinder.h"
#include "units/finder/UnitSearch.h"
#include "units/mods/RaceRules.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/races/race_calls.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

namespace {

inline constexpr int kPsionicRace       = 2;
inline constexpr int kOrderApproach     = 49;
inline constexpr int kOrderRecharge     = 66;
inline constexpr int kOrderEndRecharge  = 91;
inline constexpr int kOrderWaitCarrier  = 96;
inline constexpr int kOrderRescuable    = 161;
inline constexpr int kSecondaryGlow     = 68;
inline constexpr int kSecondaryCloaking = 131;
inline constexpr int kRechargeOverlay   = 368;  // + the unit's size class
inline constexpr int kRecallTech        = 21;
inline constexpr int kRecallSprite      = 379;
inline constexpr int kCloakerType       = 71;
inline constexpr int kRescuableSlot     = 3;
// A recharge step restores at most 5 shield points (8.8) and takes at most half as much energy.
inline constexpr int32_t kRechargeStep  = 1280;
// Used both as the distance at which a unit stops to recharge and as half the side of the square a
// battery searches around its order point.
inline constexpr int32_t kRechargeReach = 128;
inline constexpr int32_t kRecallReach   = 64;

// A reference, not a copy: changes made through it are changes to the shared power_sources.
PowerSources& power = power_sources;

bool computer_controlled(const CUnit* u) {
    return player_is_computer(u->owner);
}

// A player number without a slot gives 0, which differs from kRescuableSlot, so such a player's
// buildings are treated like ordinary ones.
int slot_type_of(int player) {
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    return slot != nullptr ? slot->type : 0;
}

int32_t sprite_x(const CUnit* u) {
    return u->sprite != nullptr ? u->sprite->x : u->position_x;
}

int32_t sprite_y(const CUnit* u) {
    return u->sprite != nullptr ? u->sprite->y : u->position_y;
}

// Shields are held with 8 fraction bits, so a maximum of 80 points becomes 20480 and can be
// compared directly with u->shields.
int32_t max_shields_fixed(const CUnit* u) {
    return unit_max_shields(u) * 256;
}

// The list is walked rather than the unit's links trusted: the third variant block of a unit outside the
// list holds other things (a rally point), never a null pair to test.
bool in_power_list(const CUnit* u) {
    for (const CUnit* s = power.head; s != nullptr; s = s->variant3.power.next) {
        if (s == u) {
            return true;
        }
    }
    return false;
}

void set_field_hidden(CSprite* field, bool hidden) {
    if (field == nullptr) {
        return;
    }
    if (hidden) {
        field->flags |= kSpriteHidden;
    } else {
        field->flags &= static_cast<uint8_t>(~kSpriteHidden);
    }
}

// While a replay plays no source counts as local, whoever owns it, which keeps the field sprites
// hidden.
bool local_source(const CUnit* u) {
    return !replay_playing && u->owner == local_player_slot;
}

// The pointer is cleared with the sprite, so a second call does nothing and a later
// power_source_create_field_sprite makes a new one.
void free_field_sprite(CUnit* u) {
    if (u->variant2.power.field_sprite != nullptr) {
        sprite_free(u->variant2.power.field_sprite);
        u->variant2.power.field_sprite = nullptr;
    }
}

// The sound of a recall, one of two by the low bit of a synchronised draw.
int recall_sound(int first, uint8_t caller) {
    // With first 550 the result is 550 or 551. The call advances the synchronised generator, so it
    // must be made on the same occasions on each machine, never depending on what the local player
    // sees.
    return first + (game_random(caller) & 1);
}

// Returns the first unit the finder lists at the point that is not `except` and has a visible
// sprite, or null. The loop breaks instead of returning so that finder_pop_result still gives the
// search result back.
CUnit* unit_holding_point(int32_t x, int32_t y, const CUnit* except) {
    CUnit** found  = units_containing_point(x, y);
    CUnit*  result = nullptr;
    for (CUnit** it = found; *it != nullptr; ++it) {
        if (*it != except && !unit_sprite_hidden(*it)) {
            result = *it;
            break;
        }
    }
    finder_pop_result();
    return result;
}

// Who may be sent to a battery at all: used both for a unit that asks and for the area offer.
bool recharge_candidate(const CUnit* u, const CUnit* battery) {
    if (u->owner != battery->owner || !units_dat.shields_enabled[u->unit_type]) {
        return false;
    }
    if (!(u->status & kUnitCompleted) || !(u->status & kUnitCanMove) || (u->status & kUnitGroundedBuilding)) {
        return false;
    }
    // A unit with full shields is refused here, so a later recharge step starts with something to
    // restore.
    return unit_race(u) == kPsionicRace && u->shields < max_shields_fixed(u);
}

}  // namespace

//======================================================================================================
// shield recharge
//======================================================================================================
bool unit_can_recharge_from(const CUnit* u, const CUnit* battery) {
    if (u == nullptr || battery == nullptr || !recharge_candidate(u, battery)) {
        return false;
    }
    if (!(battery->status & kUnitCompleted) || battery->energy == 0 || unit_is_disabled(battery)) {
        return false;
    }
    if (is_hangar_child_type(u)) {
        return false;
    }
    // A computer's unit that is already recharging, is in order 96 or has the recharge next in its
    // queue is refused, so a repeated offer does not start its approach again. A human player's
    // unit in the same state is accepted.
    if (computer_controlled(u)) {
        if (u->order_id == kOrderRecharge || u->order_id == kOrderWaitCarrier ||
            first_queued_order(u) == kOrderRecharge) {
            return false;
        }
    }
    return true;
}

// Eligibility is decided here, so the area search can pass along whatever units it found.
void offer_shield_recharge(CUnit* u, CUnit* battery) {
    if (unit_can_recharge_from(u, battery)) {
        order_unit_at_unit(u, kOrderApproach, battery);
    }
}

void order_recharge_shields(CUnit* u) {
    CUnit* battery = u->order_target_unit;
    // Checked on each run, not only at the start, so a battery that is drained or can no longer
    // act ends the recharge in whatever state the unit is.
    if (battery == nullptr || battery->energy == 0 || !unit_can_act(battery)) {
        unit_return_to_idle(u);
        return;
    }
    // State 0 asks for the move, 1 waits to come close, 2 sets the recharge up once, and 3
    // transfers shields on each run. States 1 and 2 fall through, so a unit that comes into reach
    // gets its first shields in the same run.
    switch (u->order_state) {
        case 0:
            if (move_toward_unit(u, battery) != 0) {
                u->order_state = 1;
            }
            return;
        case 1: {
            // Result 2 gives the order up. With 0 the unit keeps moving until it is within 128 of
            // the battery; another result lets it stop and recharge where it is.
            const int at = unit_at_move_target(u);
            if (at == 2) {
                unit_return_to_idle(u);
                return;
            }
            if (at == 0 && !unit_in_range_of_unit(u, kRechargeReach, battery)) {
                return;
            }
            stop_unit_here(u);
            u->order_state = 2;
            [[fallthrough]];
        }
        case 2:
            if (battery->secondary_order_id != kSecondaryGlow) {
                unit_set_secondary_order(battery, kSecondaryGlow);
            }
            if (u->sprite != nullptr) {
                sprite_add_image_above_primary(u->sprite, kRechargeOverlay + unit_overlay_size(u), 0, 0, 0);
            }
            // The order put at the front of the queue is what takes the overlay off again once
            // this one ends, including when the battery check above ends it early. State 3 is set
            // before falling through, so neither the overlay nor this order is added twice.
            push_order_front(u, kOrderEndRecharge);
            u->order_state = 3;
            [[fallthrough]];
        default: {
            // The first unit to arrive becomes the battery's target, which its glow follows.
            // Others recharge at the same time without claiming it.
            if (battery->order_target_unit == nullptr) {
                battery->order_target_unit = u;
            }
            // One energy buys two shield units, at most 1280 a run. Missing 3000 with energy 5000,
            // wanted is 640 and the gain 1280. Missing 500, it costs 250. With only 100 energy
            // left the gain is 200 and the battery reaches 0. The amount taken never exceeds the
            // energy held, so the subtraction cannot go below zero.
            const int32_t full   = max_shields_fixed(u);
            const int32_t e      = full - u->shields;
            const int32_t wanted = e >= kRechargeStep ? kRechargeStep / 2 : e / 2;
            const int32_t energy = battery->energy;
            const int32_t gain   = energy < wanted ? 2 * energy : (e >= kRechargeStep ? kRechargeStep : e);
            u->shields           = u->shields + gain > full ? full : u->shields + gain;
            battery->energy      = static_cast<uint16_t>(energy - (energy < wanted ? energy : wanted));
            if (u->shields < full && battery->energy != 0) {
                return;
            }
            // Only the unit that holds the battery's target clears it; one that finishes beside it
            // must not end the glow for the holder.
            if (battery->order_target_unit == u) {
                battery->order_target_unit = nullptr;
            }
            unit_return_to_idle(u);
            return;
        }
    }
}

// Animation 19 starts the glow and 20 ends it. State 1 holds while the target is recharging, and
// state 2 gives the battery one further run in which a new unit may claim it before the glow
// stops.
void secondary_battery_glow(CUnit* b) {
    switch (b->secondary_order_state) {
        case 0:
            if (b->order_target_unit != nullptr) {
                sprite_play_animation(b->sprite, 19, false);
                b->secondary_order_state = 1;
            }
            return;
        case 1:
            // The target's current order is looked at as well as the pointer, so the battery lets
            // go of a unit that was ordered away and never cleared the claim itself.
            if (b->order_target_unit != nullptr && b->order_target_unit->order_id == kOrderRecharge) {
                return;
            }
            b->order_target_unit     = nullptr;
            b->secondary_order_state = 2;
            return;
        default:
            if (b->order_target_unit == nullptr) {
                sprite_play_animation(b->sprite, 20, false);
                b->secondary_order_state = 0;
            } else {
                // Another unit claimed the battery in the meantime, so the glow goes on without
                // playing its start again.
                b->secondary_order_state = 1;
            }
            return;
    }
}

void order_battery_recharge_area(CUnit* b) {
    if (b->secondary_order_id != kSecondaryGlow) {
        unit_set_secondary_order(b, kSecondaryGlow);
    }
    // If the battery's own target can recharge, only that unit is sent. Otherwise the square
    // around the order point is searched: a point at (1000, 800) gives 872..1128 by 672..928.
    if (b->order_target_unit != nullptr && unit_can_recharge_from(b->order_target_unit, b)) {
        order_unit_at_unit(b->order_target_unit, kOrderApproach, b);
    } else {
        const int32_t       x    = b->order_target_x;
        const int32_t       y    = b->order_target_y;
        const FinderRect    rect = {x - kRechargeReach, y - kRechargeReach, x + kRechargeReach,
                                    y + kRechargeReach};
        std::vector<CUnit*> near;
        CUnit**             found = find_units_in_rect(rect);
        for (CUnit** it = found; *it != nullptr; ++it) {
            // The units are copied and the finder's result given back before orders go out, so
            // nothing an order does can disturb the list being walked.
            near.push_back(*it);
        }
        finder_pop_result();
        for (CUnit* u : near) {
            offer_shield_recharge(u, b);
        }
    }
    unit_return_to_idle(b);
}

void order_end_recharge(CUnit* u) {
    // The range 368 to 370 covers size classes 0 to 2, so the routine need not work out which
    // overlay was added.
    unit_remove_image(u, kRechargeOverlay, kRechargeOverlay + 2);
    unit_return_to_idle(u);
}

//======================================================================================================
// merging
//======================================================================================================
namespace {

uint8_t larger(uint8_t a, uint8_t b) {
    return a > b ? a : b;
}

}  // namespace

// Folds the other unit's effects into the survivor, mostly by keeping the larger value. The other
// unit is only read, so this must run while its record is still valid.
void merge_status_effects(CUnit* u, const CUnit* other) {
    if (other->barrier_hit_points > u->barrier_hit_points) {
        u->barrier_hit_points = other->barrier_hit_points;
    }
    u->barrier_timer    = larger(u->barrier_timer, other->barrier_timer);
    u->haste_timer      = larger(u->haste_timer, other->haste_timer);
    u->slow_timer       = larger(u->slow_timer, other->slow_timer);
    u->lock_timer       = larger(u->lock_timer, other->lock_timer);
    u->stun_timer       = larger(u->stun_timer, other->stun_timer);
    u->freeze_timer     = larger(u->freeze_timer, other->freeze_timer);
    u->affliction_timer = larger(u->affliction_timer, other->affliction_timer);
    // The source unit and player move together with the timer, so the damage stays credited to
    // whoever caused the effect that is kept. On equal timers the survivor keeps its own.
    if (other->dot_timer > u->dot_timer) {
        u->dot_timer         = other->dot_timer;
        u->dot_source_unit   = other->dot_source_unit;
        u->dot_source_player = other->dot_source_player;
    }
    u->watcher_players |= other->watcher_players;
    u->blind |= other->blind;
    merge_unit_vision_marks(u, other);
    // The count and the timers are taken together from the other unit and replace the survivor's
    // own, so the two stay matched.
    u->armour_debuff_count = other->armour_debuff_count;
    std::memcpy(u->armour_debuff_timers, other->armour_debuff_timers, sizeof u->armour_debuff_timers);
}

// True only while the merged unit waits out its build time; order_merge_finish moves to state 1
// when that ends, before the unit can move again.
bool unit_is_merging(const CUnit* u) {
    return u->order_id == 106 && u->order_state == 0;
}

namespace {

inline constexpr int      kOrderMergeFinish = 106;
inline constexpr int      kOrderCleanup     = 150;
inline constexpr int      kUncloakSound     = 274;
inline constexpr uint16_t kMergedEnergy     = 12800;  // 50 points
inline constexpr int      kNoButtonSet      = 228;

// One run of a merge order on one of the two units; `reach` is how close they must come to become one.
void merge_step(CUnit* u, int order, int into, int32_t reach) {
    CUnit* p = u->order_target_unit;
    // The pairing must be mutual: same owner, same order, each the other's target. If one of the
    // two is lost or given another order, the other stops and goes idle.
    if (p == nullptr || p->owner != u->owner || p->order_id != order || p->order_target_unit != u ||
        u->sprite == nullptr || p->sprite == nullptr) {
        stop_unit(u);
        unit_return_to_idle(u);
        return;
    }
    const int32_t d = approx_distance(u->sprite->x, p->sprite->x, u->sprite->y, p->sprite->y);
    // Once their boxes are within two steps of each other, they stop pushing each other apart.
    const uint32_t step = static_cast<uint32_t>(u->current_speed_2 > 0 ? u->current_speed_2 : 0) * 2 / 256;
    // With a speed of 1280 (8.8) the two steps are 1280 * 2 / 256 = 10. Clearing the flag also
    // keeps this branch from running again, so the cleanup order is queued once.
    if ((u->status & kUnitGroundCollision) && unit_in_range_of_unit(u, step, p)) {
        u->status &= ~kUnitGroundCollision;
        push_order_front(u, kOrderCleanup);
    }
    // The comparison is strict, so a reach of 3 accepts distances 0 to 2. Both units run this
    // routine; the one that first finds the distance small enough becomes the merged unit and the
    // other is removed.
    if (d < reach) {
        merge_status_effects(u, p);
        change_unit_type(u, into);
        // Only this result leaves the cloak and starts with a fixed energy, whatever the two units
        // had.
        if (into == 63) {
            unit_field_uncloak(u, kUncloakSound);
            u->energy = kMergedEnergy;
        }
        u->sprite->flags &= static_cast<uint8_t>(~kSpriteUninterruptible);
        sprite_play_animation(u->sprite, 13, false);
        unit_set_button_set(u, kNoButtonSet);
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
        // Added as int and capped before going back into a byte: 200 and 100 kills give 255, where
        // a plain byte sum would wrap to 44.
        const int kills = u->kill_count + p->kill_count;
        u->kill_count   = static_cast<uint8_t>(kills > 255 ? 255 : kills);
        // The partner's effects and kills have been read by now; p must not be used after this
        // call.
        remove_unit_silently(p);
        // The merged unit stays immobile through order 106, and order_merge_finish gives the flag
        // back. The movement layer is refreshed after the flag changes.
        u->status &= ~kUnitCanMove;
        unit_update_movement_layer(u);
        order_unit(u, kOrderMergeFinish);
        return;
    }
    // The first run always sets a move. Later runs aim again at where the partner is now, until
    // the movement reports 2, which gives up the merge.
    if (u->order_state == 0 || unit_at_move_target(u) != 2) {
        u->order_state = 1;
        // From 10 down to 3 apart, both units of order 105 head for the point between them: at x
        // 100 and 108 each goes to 104. Aiming at each other's position could make them swap
        // places.
        if (order == 105 && d < 11) {
            move_to_point(u, (u->sprite->x + p->sprite->x) / 2, (u->sprite->y + p->sprite->y) / 2);
        } else {
            move_to_point(u, p->sprite->x, p->sprite->y);
        }
        return;
    }
    stop_unit(u);
    unit_return_to_idle(u);
}

}  // namespace

void order_merge_to_type_68(CUnit* u) {
    merge_step(u, 105, 68, 3);
}

void order_merge_to_type_63(CUnit* u) {
    merge_step(u, 183, 63, 21);
}

// State 0 counts out the build time and starts animation 0; state 1 then waits for bit 0x4 of
// order_signal before the unit is released.
void order_merge_finish(CUnit* u) {
    if (u->order_state == 0) {
        if (!unit_build_time_step(u)) {
            return;
        }
        if (u->sprite != nullptr) {
            u->sprite->flags &= static_cast<uint8_t>(~kSpriteUninterruptible);
            sprite_play_animation(u->sprite, 0, false);
        }
        u->order_state = 1;
        return;
    }
    if (!(u->order_signal & 0x4)) {
        return;
    }
    u->status |= kUnitCanMove;
    // The signal is used up here, so a later order waiting for the same bit does not take it for
    // its own.
    u->order_signal &= static_cast<uint8_t>(~0x4);
    unit_update_movement_layer(u);
    unit_set_button_set(u, u->unit_type);
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    // Announced only after movement and buttons are restored, so listeners see a usable unit. The
    // idle order is queued before the current one is ended, which gives the unit something to go
    // on to.
    unit_completed.raise({u, UnitCompleted::Kind::unit});
    queue_unit_order_plain(u, units_dat.idle_order[u->unit_type], false);
    end_uninterruptible_order(u);
}

//======================================================================================================
// power
//======================================================================================================
bool unit_needs_power(const CUnit* u) {
    return building_takes_power(u);
}

// Starts over: the old mask is freed and the source list emptied without touching the units on it,
// so sources must be added again afterwards. Without a usable picture the grid stays empty, with
// both half sizes 0.
void build_power_grid(const GrpHeader* picture) {
    free_power_grid();
    power.head         = nullptr;
    power.dirty        = false;
    power.fields_shown = false;
    if (picture == nullptr || grp_frame_count(picture) == 0) {
        return;
    }
    const GrpFrame& frame = grp_frames(picture)[0];
    const int32_t   a     = (picture->width + 15) / kPowerGridCell;
    const int32_t   b     = (picture->height + 15) / kPowerGridCell;
    if (a == 0 || b == 0) {
        return;
    }
    power_grid.cells =
        static_cast<uint8_t*>(kovel_alloc(static_cast<uint32_t>(4 * a * b), "CUnitAurelic.cpp", __LINE__, 0));
    power_grid.half_cols  = a;
    power_grid.half_rows  = b;
    // The picture holds only the upper right quarter of the field, and each sample is mirrored
    // into four cells. With a = 8 and b = 5 there are 16 columns and 10 rows: c = 0, i = 0 fills
    // columns 8 and 7 of rows 0 and 9, while c = 7, i = 4 fills columns 15 and 0 of rows 4 and 5.
    const int32_t columns = 2 * a;
    for (int32_t i = 0; i < b; ++i) {
        for (int32_t c = 0; c < a; ++c) {
            // The picture's point, then the frame's own coordinates inside it.
            const int32_t px                             = kPowerGridCell * c + 16 - frame.x;
            const int32_t py                             = kPowerGridCell * i + 16 - frame.y;
            // The point can lie outside the frame: with frame.x = 20 and c = 0, px is -4.
            // grp_row_opaque_at has to accept such coordinates.
            const uint8_t v                              = grp_row_opaque_at(frame, px, py) ? 1 : 0;
            const int32_t down                           = 2 * b - 1 - i;
            power_grid.cells[i * columns + a + c]        = v;
            power_grid.cells[i * columns + a - 1 - c]    = v;
            power_grid.cells[down * columns + a + c]     = v;
            power_grid.cells[down * columns + a - 1 - c] = v;
        }
    }
}

// Each number is checked before it indexes the next table. If a check fails, null is passed on,
// which clears the old grid instead of leaving it in use.
void init_power_grid() {
    const GrpHeader* picture = nullptr;
    if (kFieldSpriteId < sprite_count) {
        const int image = sprites_dat.image[kFieldSpriteId];
        if (image >= 0 && image < kClassicImageCount) {
            picture = image_grps[image];
        }
    }
    build_power_grid(picture);
}

void free_power_grid() {
    if (power_grid.cells != nullptr) {
        kovel_free(power_grid.cells, "CUnitAurelic.cpp", __LINE__, 0);
    }
    power_grid.cells     = nullptr;
    power_grid.half_cols = 0;
    power_grid.half_rows = 0;
}

void power_field_half_size(int32_t* half_width, int32_t* half_height) {
    *half_width  = power_grid.half_cols * kPowerGridCell;
    *half_height = power_grid.half_rows * kPowerGridCell;
}

// A source already on the list keeps its links, since linking it twice would make the list loop.
// It still gets a missing field sprite and marks the buildings for a new check.
void add_power_source(CUnit* u) {
    if (!in_power_list(u)) {
        u->variant3.power.prev = nullptr;
        u->variant3.power.next = power.head;
        if (power.head != nullptr) {
            power.head->variant3.power.prev = u;
        }
        power.head = u;
    }
    power_source_create_field_sprite(u);
    power.dirty = true;
}

// A unit outside the list is left entirely alone, because its variant fields may hold other data.
// The removal listener relies on this, as it calls for units of a source type that may never have
// joined.
void remove_power_source(CUnit* u) {
    if (!in_power_list(u)) {
        return;
    }
    CUnit* prev = u->variant3.power.prev;
    CUnit* next = u->variant3.power.next;
    if (prev != nullptr) {
        prev->variant3.power.next = next;
    } else {
        power.head = next;
    }
    if (next != nullptr) {
        next->variant3.power.prev = prev;
    }
    u->variant3.power.prev = nullptr;
    u->variant3.power.next = nullptr;
    free_field_sprite(u);
    power.dirty = true;
}

CUnit* first_power_source() {
    return power.head;
}

// Valid only for a unit on the list; for others the same bytes can mean something else.
CUnit* next_power_source(const CUnit* u) {
    return u->variant3.power.next;
}

bool power_fields_shown() {
    return power.fields_shown;
}

// Makes the sprite if there is none and then settles whether it shows. A failed creation leaves
// null, which set_field_hidden accepts, and the next call tries again.
void power_source_create_field_sprite(CUnit* u) {
    if (u->variant2.power.field_sprite == nullptr) {
        CSprite* field = create_sprite(kFieldSpriteId, sprite_x(u), sprite_y(u), u->owner);
        if (field != nullptr) {
            field->elevation = 1;
        }
        u->variant2.power.field_sprite = field;
    }
    if (!local_source(u)) {
        set_field_hidden(u->variant2.power.field_sprite, true);
        return;
    }
    if (power.fields_shown) {
        set_field_hidden(u->variant2.power.field_sprite, false);
    } else if (u->sprite != nullptr && (u->sprite->flags & kSpriteBars)) {
        // A source whose sprite has the bars flag turns on the fields of the local player's
        // sources together, not just its own.
        show_power_fields();
    } else {
        set_field_hidden(u->variant2.power.field_sprite, true);
    }
}

void show_power_fields() {
    if (replay_playing) {
        return;
    }
    // Set before the walk: a source without a sprite goes through
    // power_source_create_field_sprite, which could otherwise call back into this routine.
    power.fields_shown = true;
    for (CUnit* s = power.head; s != nullptr; s = s->variant3.power.next) {
        if (s->owner != local_player_slot) {
            continue;
        }
        if (s->variant2.power.field_sprite == nullptr) {
            power_source_create_field_sprite(s);
        }
        set_field_hidden(s->variant2.power.field_sprite, false);
    }
}

void hide_power_fields() {
    power.fields_shown = false;
    // Walks the sources of every owner, unlike show_power_fields, which reveals only the local
    // player's.
    for (CUnit* s = power.head; s != nullptr; s = s->variant3.power.next) {
        if (s->variant2.power.field_sprite == nullptr) {
            power_source_create_field_sprite(s);
        }
        set_field_hidden(s->variant2.power.field_sprite, true);
    }
}

// Does nothing until a source is added or removed, so calling it often costs little.
void update_powered_buildings() {
    if (!power.dirty) {
        return;
    }
    for (CUnit* u = unit_table.visible_list.head; u != nullptr; u = u->next) {
        // Buildings of a player in slot type 3 are passed over, so their disabled flag stays as it
        // was.
        if (!(u->status & kUnitGroundedBuilding) || !unit_needs_power(u) ||
            slot_type_of(u->owner) == kRescuableSlot || u->sprite == nullptr) {
            continue;
        }
        const bool was_disabled = (u->status & kUnitDisabled) != 0;
        const bool completed    = (u->status & kUnitCompleted) != 0;
        // Only types with the kTypeRequiresPsi flag can lose power; another building that gets
        // this far always has its disabled flag cleared.
        if ((units_dat.flags[u->unit_type] & kTypeRequiresPsi) &&
            !position_is_powered(u->unit_type, u->sprite->x, u->sprite->y, u->owner)) {
            u->status |= kUnitDisabled;
            unit_script_resume(u);
            // An unfinished building gets the flag but no animation. A finished one plays it only
            // when its state changes, so a repeated check does not restart it.
            if (completed && !was_disabled) {
                sprite_play_animation(u->sprite, 24, false);
            }
        } else {
            u->status &= ~kUnitDisabled;
            if (completed && was_disabled) {
                sprite_play_animation(u->sprite, 27, false);
                // A building that was training, upgrading or researching when it lost power goes
                // back to its working animation after the power-up one.
                const bool working = u->build_queue[u->build_queue_slot] != kNoUnitType ||
                                     u->variant1.building.upgrade_in_research != kNoUpgrade ||
                                     u->variant1.building.tech_in_research != kNoTech;
                if (working) {
                    sprite_play_animation(u->sprite, 19, false);
                }
            }
        }
    }
    power.dirty = false;
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}

// Walks the visible units, not the power list, because removal clears the power links the walk
// would need. The visible list's own next pointer is not changed by it.
void remove_power_sources() {
    for (CUnit* u = unit_table.visible_list.head; u != nullptr; u = u->next) {
        if (is_power_source(u->unit_type) && (u->status & kUnitCompleted)) {
            remove_power_source(u);
        }
    }
}

void rebuild_power_sources() {
    for (CUnit* u = unit_table.visible_list.head; u != nullptr; u = u->next) {
        if (!is_power_source(u->unit_type) || !(u->status & kUnitCompleted)) {
            continue;
        }
        add_power_source(u);
        // The source first gets its type's idle order; for a player in slot type 3 the rescue
        // order is then given over it.
        order_unit(u, units_dat.return_to_idle_order[u->unit_type]);
        if (slot_type_of(u->owner) == kRescuableSlot) {
            order_unit(u, kOrderRescuable);
        }
    }
}

void order_power_source_start(CUnit* u) {
    add_power_source(u);
    unit_return_to_idle(u);
}

//======================================================================================================
// recall
//======================================================================================================
bool recall_if_eligible(CUnit* u, CUnit* caster) {
    // These filters are made only here. recall_unit repeats none of them, so a direct caller must
    // have chosen a suitable unit.
    if (u == caster || u->sprite == nullptr || (u->sprite->flags & kSpriteHidden)) {
        return false;
    }
    if (u->owner != caster->owner || (units_dat.flags[u->unit_type] & kTypeBuilding)) {
        return false;
    }
    if (u->status & (kUnitInvincible | kUnitBurrowed | kUnitHallucination)) {
        return false;
    }
    if (u->unit_type == 35 || u->unit_type == 36 || u->unit_type == 97) {
        return false;
    }
    return recall_unit(u, caster);
}

bool recall_unit(CUnit* u, CUnit* caster) {
    const int32_t cx = sprite_x(caster);
    const int32_t cy = sprite_y(caster);
    int32_t       x  = 0;
    int32_t       y  = 0;
    // The spot is found before the unit is touched, so a failure leaves it on the map with its
    // orders intact.
    if (!find_free_spot_for_unit(u, cx, cy, &x, &y, nullptr, 0, 0)) {
        return false;
    }
    unit_take_off_map(u, false);
    u->order_target_unit = nullptr;
    move_unit_to(u, x, y);
    // The subunit has a position of its own and must be moved as well, or it would stay behind at
    // the old place.
    if (u->subunit != nullptr && u->subunit->sprite != nullptr) {
        move_unit_to(u->subunit, x, y);
    }
    unit_show(u);
    unit_update_movement_layer(u);
    if (u->subunit != nullptr) {
        unit_update_movement_layer(u->subunit);
    }
    // Type 59 keeps its current order; other units drop what they were doing and go idle at the
    // new place.
    if (u->unit_type != 59) {
        order_unit(u, units_dat.return_to_idle_order[u->unit_type]);
    }
    if (CThingy* effect = create_thingy(kRecallSprite, x, y, u->owner)) {
        if (effect->sprite != nullptr && u->sprite != nullptr) {
            effect->sprite->elevation = static_cast<uint8_t>(u->sprite->elevation + 1);
        }
        refresh_thingy_visibility(effect);
    }
    const int t = u->unit_type;
    if (t == 1 || t == 16 || t == 99 || t == 100 || t == 104) {
        unit_release_missile_link(u);
    }
    return true;
}

// The first run pays, fixes the point and sets the timer; later runs wait for order_timer to reach
// 0 and then bring the units.
void order_recall(CUnit* u) {
    if (u->order_state == 0) {
        // Orders from kFirstModOrder on carry their own cost; the others use the energy of
        // technology 21.
        const uint16_t cost =
            u->order_id >= kFirstModOrder ? order_energy_cost(u->order_id) : tech_dat.energy[kRecallTech];
        if (unit_lacks_energy(u, cost)) {
            player_message_given.raise({.kind     = PlayerMessageGiven::Kind::player_error,
                                        .player   = u->owner,
                                        .stat_txt = kSpellTextNotEnoughEnergy + unit_race(u)});
            unit_return_to_idle(u);
            return;
        }
        unit_spend_energy(u, cost);
        // The target's position is copied once, so the recall searches where it stood at the cast
        // even if it moves or dies during the wait.
        if (u->order_target_unit != nullptr && u->order_target_unit->sprite != nullptr) {
            u->order_target_x = u->order_target_unit->sprite->x;
            u->order_target_y = u->order_target_unit->sprite->y;
        }
        if (CThingy* effect = create_thingy(kRecallSprite, u->order_target_x, u->order_target_y, u->owner)) {
            if (effect->sprite != nullptr && u->sprite != nullptr) {
                effect->sprite->elevation = static_cast<uint8_t>(u->sprite->elevation + 1);
            }
            refresh_thingy_visibility(effect);
        }
        map_point_sounded.raise({recall_sound(550, 17), u->order_target_x, u->order_target_y});
        u->order_timer = 22;
        u->order_state = 1;
        return;
    }
    if (u->order_timer != 0) {
        return;
    }
    const int32_t       x = u->order_target_x;
    const int32_t       y = u->order_target_y;
    std::vector<CUnit*> near;
    CUnit**             found = find_units_in_rect(
                    FinderRect{x - kRecallReach, y - kRecallReach, x + kRecallReach, y + kRecallReach});
    for (CUnit** it = found; *it != nullptr; ++it) {
        // Copied first because recalling takes units off the map and puts them back elsewhere,
        // which must not happen while the finder's result is being walked.
        near.push_back(*it);
    }
    finder_pop_result();
    bool recalled = false;
    for (CUnit* v : near) {
        // The call stands to the left of ||, so it runs for each unit. The other way round, the
        // first success would skip the rest.
        recalled = recall_if_eligible(v, u) || recalled;
    }
    if (recalled) {
        unit_sounded.raise({recall_sound(552, 18), u});
    }
    unit_return_to_idle(u);
}

//======================================================================================================
// the cloaker, the right-click at a point and the rank line
//======================================================================================================
void order_cloaker_start(CUnit* u) {
    // The idle order is queued only when nothing else waits, so orders already given to the unit
    // are kept.
    if (u->order_queue_head == nullptr) {
        queue_unit_order_plain(u, units_dat.return_to_idle_order[kCloakerType], false);
    }
    if (!(u->status & kUnitHallucination)) {
        unit_set_secondary_order(u, kSecondaryCloaking);
    }
    unit_return_to_idle(u);
}

// Decides the order as if the player had right-clicked the point now. The remembered target_type
// is passed on only when no visible unit stands there; a unit that is found speaks for itself.
void right_click_at(CUnit* u, int32_t x, int32_t y, int target_type) {
    CUnit* target = unit_holding_point(x, y, u);
    int    second = kOrderNothing;
    int    order =
        race_calls.right_click_order(u, x, y, target, target != nullptr ? kNoUnitType : target_type, &second);
    // Order 8 stands for an attack in general and is replaced by the attack order of the unit's
    // own type.
    if (order == 8) {
        order = units_dat.attack_unit_order[u->unit_type];
    }
    if (order == kOrderNothing) {
        stop_unit(u);
    } else if (order_allowed(order, u->owner, u) != 1) {
        // The refusal shows nothing here: the order is simply not given.
    } else if (order == 39) {
        if (type_has_rally_point(u)) {
            set_rally_unit(u, target);
        }
    } else if (order == 40) {
        if (type_has_rally_point(u)) {
            set_rally_point(u, x, y);
        }
    } else if (target != nullptr) {
        queue_unit_order_at_unit(u, order, target, false);
    } else {
        queue_unit_order_at_point(u, order, x, y, false);
    }
    // The chosen order was only queued; ending the current one lets the unit go on to it.
    unit_return_to_idle(u);
}

void order_move_then_right_click(CUnit* u) {
    if (u->order_state == 0) {
        if (move_to_point(u, u->order_target_x, u->order_target_y) != 0) {
            u->order_state = 1;
        }
        return;
    }
    const int32_t x = u->order_target_x;
    const int32_t y = u->order_target_y;
    // Checked before the division and the casts, since a negative coordinate would turn into a
    // huge tile index.
    if (x < 0 || y < 0 || x >= map_size.width_pixels || y >= map_size.height_pixels) {
        unit_return_to_idle(u);
        return;
    }
    // The point (100, 70) on a map 128 tiles wide is tile 2 * 128 + 3 = 259. An index past the
    // flags reads as all ones, which has the owner's bit set.
    const size_t   tile = static_cast<size_t>(y / 32) * map_size.width_tiles + static_cast<size_t>(x / 32);
    const uint32_t word = tile < map_tile_flags.size() ? map_tile_flags[tile] : 0xFFFFFFFFu;
    // The order waits while the owner's bit is set on the destination tile, and it acts as soon as
    // the bit clears, even if the unit has not arrived.
    if (word & (1u << (u->owner % 32))) {
        return;
    }
    right_click_at(u, x, y, u->order_target_type);
}

// Returns the number of a text, with 0 for no rank line.
int unit_rank_text(const CUnit* u) {
    const int t = u->unit_type;
    if ((units_dat.flags[t] & kTypeSingleEntity) || t == 13 || t == 15) {
        return 0;
    }
    const uint16_t map_string = units_dat.map_string[t];
    if (t == 82) {
        return map_string == 0 ? 572 : 0;
    }
    // One of these types without the hero flag or a map string is not finished here; it goes on to
    // the race test below.
    if (t == 12 || t == 28 || t == 29) {
        if ((units_dat.flags[t] & kTypeHero) && map_string != 0) {
            return 571;
        }
    }
    if (unit_race(u) == 1) {
        // The sum wraps at 256: rank 3 with an increase of 1 gives 1306, and so does 250 with 10.
        return 1302 + (units_dat.rank[t] + u->rank_increase) % 256;
    }
    return 0;
}

namespace {

[[maybe_unused]] const bool kTablesHeard =
    (unit_tables_read.listen(UnitTablesReadPlace::power_fields,
                             [](const UnitTablesRead&, void*) { init_power_grid(); }),
     true);

}  // namespace

namespace {

[[maybe_unused]] const bool kMarksHeard =
    (unit_removed.listen(UnitRemovedPlace::power_source,
                         [](const UnitRemoved& removed, void*) {
                             // unit_removed is raised for several stages; acting only while the
                             // unit is being detached unlinks it before its record can be used for
                             // something else.
                             if (removed.stage == UnitRemoved::Stage::detaching &&
                                 is_power_source(removed.unit->unit_type)) {
                                 remove_power_source(removed.unit);
                             }
                         }),
     saved_units_read.listen(SavedUnitsReadPlace::power_fields,
                             [](const SavedUnitsRead& read, void*) {
                                 // When the load kept the list its links are used as they are;
                                 // otherwise it is rebuilt from the completed sources among the
                                 // visible units, which also gives them new orders.
                                 if (!read.power_list_kept) {
                                     rebuild_power_sources();
                                 }
                             }),
     power_source_marked.listen(PowerSourceMarkedPlace::power_fields,
                                [](const PowerSourceMarked& marked, void*) {
                                    if (marked.marked) {
                                        show_power_fields();
                                    } else {
                                        hide_power_fields();
                                    }
                                }),
     true);

}  // namespace
