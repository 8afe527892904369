/*
 * Starts, renews, counts down and ends the timed states that landing spells put on units, and
 * carries out the spells that kill or create units. A projectile enters through
 * spell_bullet_effect, which picks an apply routine; that routine sets a counter in the unit
 * record and adds an overlay image if the state was not yet running. From then on
 * step_status_effects lowers the counters and calls the matching end routine at zero. Lock, stun
 * and freeze share one disabled condition, so an end routine must clear its own counter before
 * asking whether the unit may act again. After a change of form or a copy,
 * refresh_status_effect_images rebuilds pictures from the counters.
 */
#include "units/combat/CUnitStatusEffects.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/game_random.h"
#include "base/play_shown_changes.h"
#include "base/player_slot.h"
#include "map/Gamemap.h"
#include "motion/CBullet.h"
#include "motion/CFlingy.h"
#include "port/game/port_vision.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/iscript.h"
#include "svc/svc_missing.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/Bullets.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitHangar.h"
#include "units/combat/CUnitMindSpells.h"
#include "units/combat/CUnitSpells.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/combat/combat_events.h"
#include "units/core/CUnitCargoSlots.h"
#include "units/core/CUnitInit.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitStatus.h"
#include "units/events/unit_events.h"
#include "units/events/unit_notice_events.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitMove.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

// Except for the two armour limits, a picture that ends through end_family is the first of three
// consecutive ids, one per overlay size: the slow images run from 384 to 386. The armour pictures
// fill 986 to 997, four strengths for each of three sizes.
constexpr int kImageLock        = 361;
constexpr int kImageFreeze      = 365;
constexpr int kImageBarrier     = 371;
constexpr int kImageBarrierLow  = 374;
constexpr int kImageBarrierHit  = 377;
constexpr int kImageDot         = 380;
constexpr int kImageSlow        = 384;
constexpr int kImageAffliction  = 388;
constexpr int kImageStun        = 982;
constexpr int kImageRestore     = 967;
constexpr int kImageArmourLow   = 986;
constexpr int kImageArmourHigh  = 997;
constexpr int kWeaponDot        = 34;
constexpr int kWeaponDrain      = 33;
constexpr int kWeaponAffliction = 60;
constexpr int kTypeMissile      = 14;
constexpr int kTechBarrier      = 6;

bool burrowed(const CUnit* u) {
    return (u->status & kUnitBurrowed) != 0;
}

bool hallucination(const CUnit* u) {
    return (u->status & kUnitHallucination) != 0;
}

uint32_t type_flags(const CUnit* u) {
    return units_dat.flags[u->unit_type];
}

void add_image(CUnit* u, int family) {
    unit_add_image(u, family + unit_overlay_size(u), 0, 0, 0);
}

// Looks on the unit's own sprite first and falls back to the subunit's, because an overlay may sit
// on either. Null means that neither sprite carries an image in the range.
CImage* find_family(const CUnit* u, int first, int last) {
    CImage* image = u->sprite != nullptr ? sprite_find_image(u->sprite, first, last) : nullptr;
    if (image == nullptr && u->subunit != nullptr && u->subunit->sprite != nullptr) {
        image = sprite_find_image(u->subunit->sprite, first, last);
    }
    return image;
}

// The image ends as its own script says (its death animation), so the overlay fades the way it was drawn.
void end_family(CUnit* u, int first) {
    if (CImage* image = find_family(u, first, first + 2)) {
        image_play_animation(image, kAnimationDeath);
    }
}

// True while the status bit or one of the three disabling counters holds. The end routines rely on
// this to let overlapping states outlast each other.
bool still_disabled(const CUnit* u) {
    return (u->status & kUnitDisabled) || u->lock_timer != 0 || u->freeze_timer != 0 || u->stun_timer != 0;
}

// Expects the caller to have zeroed its own counter. If a lock ends while a stun still runs, the
// unit keeps its empty card, and the end of the stun gives it back.
void give_back_command_card(CUnit* u) {
    if (!still_disabled(u)) {
        u->button_set = u->unit_type;
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    }
}

// Visits every unit in the square of half side `half` around the point.
template <typename Visit>
void visit_square(int32_t x, int32_t y, int32_t half, Visit visit) {
    // The finder takes a plain function pointer, so the visitor travels through the data pointer.
    // It lives on this stack frame, which is enough because it is used only during the call.
    find_unit_near_point(
        x, y, half,
        [](CUnit* unit, void* data) {
            (*static_cast<Visit*>(data))(unit);
            // Returning false keeps the search going; true would stop at the first unit.
            return false;
        },
        &visit);
}

// Brings the one armour picture in line with the counter: none at zero, otherwise one of four
// strengths that rises with every second debuff.
void armour_debuff_image(CUnit* u) {
    if (u->armour_debuff_count == 0) {
        if (CImage* image = find_family(u, kImageArmourLow, kImageArmourHigh)) {
            image_play_animation(image, kAnimationDeath);
        }
        return;
    }
    // With overlay size 1 and 5 debuffs this is 986 + 4 + 2 = 992. Nine debuffs give 9 / 2 = 4,
    // capped at 3, so size 2 ends at 997 and never leaves the family.
    const int wanted = kImageArmourLow + 4 * unit_overlay_size(u) + std::min(u->armour_debuff_count / 2, 3);
    CImage*   shown  = find_family(u, kImageArmourLow, kImageArmourHigh);
    // The step routine calls this repeatedly, so a picture that already fits must stay or its
    // animation would start over each time.
    if (shown != nullptr && shown->image_id == wanted) {
        return;
    }
    if (shown != nullptr) {
        image_play_animation(shown, kAnimationDeath);
    }
    if (!burrowed(u)) {
        unit_add_image(u, wanted, 0, 0, 0);
    }
}

// A burrowed bystander is spared, but a burrowed carrier still suffers from its own state.
void damage_over_time_hit(CUnit* afflicted, CUnit* victim) {
    if (!unit_takes_damage_over_time(victim) || (burrowed(victim) && victim != afflicted)) {
        return;
    }
    // Spreads the weapon's damage over its cooldown, which is also the starting count of
    // dot_timer, in 8.8 fixed point. A damage of 300 over a cooldown of 75 would be 300 * 256 / 75
    // = 1024, or 4 points a pulse. The lower bound of 1 prevents a division by zero.
    const int32_t damage = static_cast<int32_t>(weapons_dat.damage[kWeaponDot]) * 256 /
                           std::max<int32_t>(weapons_dat.cooldown[kWeaponDot], 1);
    unit_take_weapon_damage(victim, damage, kWeaponDot, 1, 0, afflicted->dot_source_unit,
                            afflicted->dot_source_player);
}

// One pulse reaches different victims depending on where the carrier is: itself alone under the
// ground, the passengers inside a transport, or everything close by in the open.
void damage_over_time_pulse(CUnit* u) {
    if (burrowed(u)) {
        damage_over_time_hit(u, u);
        return;
    }
    if (u->status & kUnitInTransport) {
        // The fellow passengers share the cargo bay, whatever the distance between their positions.
        if (u->connected_unit != nullptr) {
            any_cargo_unit(
                u->connected_unit,
                [](CUnit* victim, void* data) {
                    damage_over_time_hit(static_cast<CUnit*>(data), victim);
                    return false;
                },
                u);
        }
        return;
    }
    if (u->sprite == nullptr) {
        return;
    }
    // The square of 160 is only a coarse gathering of candidates. The box distance of at most 32
    // decides, so large units count by their edges and not by their centres.
    visit_square(u->sprite->x, u->sprite->y, 160, [u](CUnit* victim) {
        if (unit_box_distance(u, victim) <= 32) {
            damage_over_time_hit(u, victim);
        }
    });
}

// An invincible unit loses nothing in this step, though its counter has already gone down.
void affliction_pulse(CUnit* u) {
    if (u->status & kUnitInvincible) {
        return;
    }
    // The divisor is one more than the 75 steps of the state, so a full run takes at most 75/76 of
    // the weapon's damage.
    const int32_t damage = static_cast<int32_t>(weapons_dat.damage[kWeaponAffliction]) * 256 / 76;
    // The strict comparison means affliction never kills: a unit with exactly one pulse left, or
    // less, keeps what it has.
    if (u->hit_points > damage) {
        unit_lose_hit_points(u, damage, nullptr, kNoDotPlayer, false);
    }
}

}  // namespace

// The hallucination test comes first, so a hallucinated unit of type 40 gets 1350 and not 1800.
uint16_t unit_default_remove_timer(const CUnit* u) {
    if (hallucination(u)) {
        return 1350;
    }
    return u->unit_type == 40 ? 1800 : 0;
}

bool unit_takes_damage_over_time(const CUnit* u) {
    const uint32_t f = type_flags(u);
    return (f & kTypeOrganic) && !(f & kTypeBuilding) && u->unit_type != 35 && u->unit_type != 36 &&
           u->unit_type != 97;
}

// The barrier is judged by its remaining points, not its timer. Haste is not among the states
// counted here.
bool unit_has_status_effect(const CUnit* u) {
    return u->barrier_hit_points != 0 || u->lock_timer != 0 || u->stun_timer != 0 || u->dot_timer != 0 ||
           u->slow_timer != 0 || u->freeze_timer != 0 || u->affliction_timer != 0 ||
           u->armour_debuff_count != 0;
}

// A second barrier does not add to the first: reserve and timer both go back to their full values,
// and the pictures are added only if none was up.
void unit_apply_barrier(CUnit* u) {
    if (u->barrier_hit_points == 0 && !burrowed(u)) {
        add_image(u, kImageBarrier);
        if (u->sprite != nullptr) {
            sprite_add_image_below_primary(u->sprite, kImageBarrierLow + unit_overlay_size(u), 0, 0, 0);
        }
    }
    u->barrier_timer      = kBarrierSteps;
    u->barrier_hit_points = kBarrierReserve;
}

// Takes damage out of the reserve. An amount equal to the reserve already breaks the barrier, and
// whatever exceeds it is not reported back, so a caller that needs the remainder must work it out
// from the reserve beforehand.
void unit_barrier_absorb(CUnit* u, int32_t amount) {
    if (amount < u->barrier_hit_points) {
        u->barrier_hit_points = static_cast<uint16_t>(u->barrier_hit_points - amount);
    } else {
        u->barrier_hit_points = 0;
        u->barrier_timer      = 0;
        end_family(u, kImageBarrier);
        end_family(u, kImageBarrierLow);
    }
    // A barrier that has just broken has a zero timer, so the hit flash appears only on one that
    // held.
    if (u->barrier_timer != 0 && !burrowed(u)) {
        add_image(u, kImageBarrierHit);
    }
}

// A repeated hit restarts the full count and hands the state to the newest source and player,
// without a second picture.
void unit_apply_damage_over_time(CUnit* u, CUnit* source, int player) {
    if (u->dot_timer == 0 && !burrowed(u)) {
        add_image(u, kImageDot);
    }
    u->dot_source_unit   = source;
    u->dot_source_player = static_cast<uint8_t>(player);
    u->dot_timer         = weapons_dat.cooldown[kWeaponDot];
}

void unit_apply_lock(CUnit* u, int steps) {
    if (u->lock_timer == 0) {
        add_image(u, kImageLock);
    }
    // The longer of the two durations wins, so a short lock cannot cut a long one: 100 steps left
    // and a new 40 stay at 100. The counter is a byte, so steps must not exceed 255.
    u->lock_timer = static_cast<uint8_t>(std::max<int>(u->lock_timer, steps));
    unit_disable(u);
}

// Follows the same rule as the lock but keeps a separate counter, so both can run on one unit and
// end independently.
void unit_apply_stun(CUnit* u, int steps) {
    if (u->stun_timer == 0) {
        add_image(u, kImageStun);
    }
    u->stun_timer = static_cast<uint8_t>(std::max<int>(u->stun_timer, steps));
    unit_disable(u);
}

// Each debuff has its own timer, and the counter follows the number of timers running. At the cap
// the counter stays at 9 and one existing timer is renewed instead.
void unit_add_armour_debuff(CUnit* u) {
    if (u->armour_debuff_count < kArmourDebuffMax) {
        ++u->armour_debuff_count;
    }
    armour_debuff_image(u);
    int slot = -1;
    for (int i = 0; i < kArmourDebuffMax && slot < 0; ++i) {
        if (u->armour_debuff_timers[i] == 0) {
            slot = i;
        }
    }
    // With no free slot, the timer closest to its end is renewed: if the lowest of nine stands at
    // 12, that one goes back to 150.
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < kArmourDebuffMax; ++i) {
            if (u->armour_debuff_timers[i] < u->armour_debuff_timers[slot]) {
                slot = i;
            }
        }
    }
    u->armour_debuff_timers[slot] = kArmourDebuffSteps;
}

// Strictly more than the price of 10 points in 8.8, so paying it always leaves some hit points.
bool unit_can_self_boost(const CUnit* u) {
    return u->hit_points > 10 * 256;
}

void unit_self_boost(CUnit* u) {
    if (!unit_can_self_boost(u)) {
        return;
    }
    unit_sounded.raise({278 + (game_random(31) % 2), u});
    unit_lose_hit_points(u, 10 * 256, nullptr, kNoDotPlayer, false);
    // The price is paid even when the boost already runs, but the timer is only ever raised. The
    // speed needs working out again only when the timer changes.
    if (u->haste_timer < 37) {
        u->haste_timer = 37;
        unit_refresh_speed(u);
    }
}

// Ownership is not checked: apart from the source, buildings, invincible and burrowed units,
// everyone in the square is slowed, friends included.
void apply_slow_area(int32_t x, int32_t y, CUnit* source) {
    visit_square(x, y, 64, [source](CUnit* u) {
        if (u == source || (type_flags(u) & kTypeBuilding) || (u->status & kUnitInvincible) || burrowed(u)) {
            return;
        }
        if (u->slow_timer == 0) {
            add_image(u, kImageSlow);
        }
        u->slow_timer = kSlowSteps;
        unit_refresh_speed(u);
    });
}

// Unlike slowing, this also marks buildings. Owners are not compared either, so the source's own
// side is hit too.
void apply_affliction_area(int32_t x, int32_t y, CUnit* source) {
    visit_square(x, y, 64, [source](CUnit* u) {
        if (u == source || (u->status & kUnitInvincible) || burrowed(u)) {
            return;
        }
        if (u->affliction_timer == 0) {
            add_image(u, kImageAffliction);
        }
        u->affliction_timer = kAfflictionSteps;
        if (source != nullptr) {
            unit_notify_attacked(u, source, true);
        }
    });
}

// The reach comes from the weapon table's inner splash, and the source is spared together with its
// subunit.
void apply_drain_area(int32_t x, int32_t y, CUnit* source) {
    const int32_t half = weapons_dat.inner_splash[kWeaponDrain];
    visit_square(x, y, half, [source](CUnit* u) {
        if (u == source || (source != nullptr && u == source->subunit)) {
            return;
        }
        // Tested before the freeze, so a frozen hallucination still dies, while another frozen
        // unit keeps its energy and shields.
        if (hallucination(u)) {
            kill_unit(u);
        } else if (u->freeze_timer == 0) {
            u->energy  = 0;
            u->shields = 0;
        }
    });
}

// Only units in the air that do not belong to the player are touched, and those hidden from the
// player are passed over.
void apply_armour_debuff_area(int32_t x, int32_t y, int player, CUnit*) {
    visit_square(x, y, 64, [player](CUnit* u) {
        if (u->owner == player || (type_flags(u) & kTypeBuilding) || !(u->status & kUnitInAir) ||
            (u->status & kUnitInvincible)) {
            return;
        }
        if (unit_is_hidden_from(u, player)) {
            return;
        }
        unit_add_armour_debuff(u);
    });
}

// --- effects that make or take units --------------------------------------------------------------------

namespace {

constexpr int      kSpawnedType     = 40;
constexpr int      kCoverType       = 202;
constexpr uint16_t kCoverLife       = 900;
constexpr int      kTechConsume     = 16;
constexpr uint16_t kConsumeEnergy   = 50 * 256;
constexpr int      kImageBlind      = 976;
constexpr int      kSoundBlind      = 1019;
constexpr int32_t  kSpawnSearchHalf = 32;

// A spawned unit at the point when it may stand there, else on a free spot within 32 pixels of it; null
// (nothing made, the creation error shown) when neither is possible.
CUnit* spawn_near(int player, int32_t x, int32_t y) {
    clamp_point_for_type(kSpawnedType, &x, &y);
    // The unit is created before its place is settled because the free-spot search needs a real
    // unit to fit. That is why a failed search has to destroy it again.
    CUnit* u = create_unit_with_subunit(kSpawnedType, x, y, player);
    if (u == nullptr) {
        report_unit_error(player);
        return nullptr;
    }
    if (!terrain_allows_unit_at(kSpawnedType, x, y)) {
        const FinderRect area = {x - kSpawnSearchHalf, y - kSpawnSearchHalf, x + kSpawnSearchHalf,
                                 y + kSpawnSearchHalf};
        int32_t          sx   = x;
        int32_t          sy   = y;
        if (!find_free_spot_for_unit(u, x, y, &sx, &sy, &area, 1, 0)) {
            destroy_unit_and_subunit(u);
            return nullptr;
        }
        x = sx;
        y = sy;
    }
    move_unit_to(u, x, y);
    finish_unit(u);
    const uint16_t life = unit_default_remove_timer(u);
    // A death timer of 0 means no timed life, so it is replaced as well as one that is too long. A
    // shorter one already set is kept.
    if (u->death_timer == 0 || u->death_timer > life) {
        u->death_timer = life;
    }
    return u;
}

}  // namespace

void apply_spawn_from_target(CUnit* source, CUnit* target) {
    if (source == nullptr || target == nullptr || target->sprite == nullptr) {
        return;
    }
    if (!hallucination(target)) {
        const int     player = source->owner;
        const int32_t x      = target->sprite->x - 2;
        const int32_t y      = target->sprite->y - 2;
        CUnit*        first  = spawn_near(player, x, y);
        // The second unit is placed relative to where the first really ended up, not where it was
        // wanted. A target at (100, 100) asks for (98, 98) and, if that spot is free, (102, 102)
        // next. If the first could not be made, the wanted point serves instead.
        const int32_t fx     = first != nullptr ? first->sprite->x : x;
        const int32_t fy     = first != nullptr ? first->sprite->y : y;
        CUnit*        second = spawn_near(player, fx + 4, fy + 4);
        for (CUnit* made : {first, second}) {
            if (made != nullptr && player_is_computer(player)) {
                unit_trained.raise({source, made});
            }
        }
    }
    // The position was read and the new units made while the target still existed, so killing it
    // comes last. A hallucination skips the spawning but dies and is recorded all the same.
    record_unit_death(target, source->owner);
    kill_unit(target);
    credit_kill_to_parent(source);
}

void create_cover_area(int32_t x, int32_t y, int player) {
    create_effect_unit(kCoverType, x, y, player, kCoverLife);
}

void apply_consume(CUnit* source, CUnit* target) {
    // The target is checked again when the effect lands, since it may have changed since the cast.
    // The null pointer means no refusal text is wanted.
    if (source == nullptr || target == nullptr || target->sprite == nullptr ||
        !tech_target_valid(source, kTechConsume, target, kNoUnitType, target->sprite->x, target->sprite->y,
                           nullptr)) {
        return;
    }
    // Remembered before the kill, because the unit's status should not be relied on afterwards.
    const bool was_hallucination = hallucination(target);
    record_unit_death(target, source->owner);
    kill_unit(target);
    if (!was_hallucination) {
        // Added in 32 bits because energy is a 16-bit field: 60000 + 12800 = 72800 would wrap to
        // 7264. The sum is then capped at the caster's maximum.
        const uint32_t energy = uint32_t{source->energy} + kConsumeEnergy;
        source->energy        = static_cast<uint16_t>(std::min<uint32_t>(energy, unit_max_energy(source)));
    }
}

// The mark is a bit per player with no counter, so step_status_effects never ends it; unit_restore
// clears it.
void unit_apply_blind(CUnit* u, int player) {
    if (hallucination(u)) {
        kill_unit(u);
        return;
    }
    set_unit_blind_bit(u, player);
    unit_sounded.raise({kSoundBlind, u});
    add_image(u, kImageBlind);
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    unit_sight_blinded.raise({u, player});
}

void unit_end_slow(CUnit* u) {
    end_family(u, kImageSlow);
    // Cleared before the speed is worked out again, or the slowing would still count.
    u->slow_timer = 0;
    unit_refresh_speed(u);
}

void unit_end_affliction(CUnit* u) {
    end_family(u, kImageAffliction);
    u->affliction_timer = 0;
}

// The source reference is dropped with the counter, so no later damage is credited to it.
void unit_end_damage_over_time(CUnit* u) {
    end_family(u, kImageDot);
    u->dot_timer         = 0;
    u->dot_source_unit   = nullptr;
    u->dot_source_player = kNoDotPlayer;
}

void unit_end_lock(CUnit* u) {
    // Must come first: both calls below ask whether the unit is still disabled, and a counter left
    // running would keep the command card and the subunit locked.
    u->lock_timer = 0;
    give_back_command_card(u);
    unit_remove_effect_images(u, kImageLock, kImageLock + 2);
}

void unit_end_stun(CUnit* u) {
    u->stun_timer = 0;
    give_back_command_card(u);
    unit_remove_effect_images(u, kImageStun, kImageStun + 2);
}

void unit_clear_armour_debuff(CUnit* u) {
    // With the count at zero, the picture routine takes its removal branch.
    u->armour_debuff_count = 0;
    std::fill(std::begin(u->armour_debuff_timers), std::end(u->armour_debuff_timers), uint8_t{0});
    armour_debuff_image(u);
}

// Lifts the blinding marks and the harmful states that are running, each through its own end
// routine so pictures and side effects go too. Barrier, haste and freeze are left alone.
void unit_restore(CUnit* u) {
    if (hallucination(u)) {
        kill_unit(u);
        return;
    }
    add_image(u, kImageRestore);
    u->watcher_players = 0;
    u->blind           = 0;
    clear_unit_vision_marks(u);
    if (u->slow_timer != 0) {
        unit_end_slow(u);
    }
    if (u->affliction_timer != 0) {
        unit_end_affliction(u);
    }
    if (u->dot_timer != 0) {
        unit_end_damage_over_time(u);
    }
    if (u->lock_timer != 0) {
        unit_end_lock(u);
    }
    if (u->stun_timer != 0) {
        unit_end_stun(u);
    }
    if (u->armour_debuff_count != 0) {
        unit_clear_armour_debuff(u);
    }
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}

void end_freeze(CUnit* u) {
    u->freeze_timer = 0;
    give_back_command_card(u);
    // The bit is shared with types that are invincible by nature, so it comes off only when the
    // type does not have it itself.
    if (!(type_flags(u) & kTypeInvincible)) {
        u->status &= ~kUnitInvincible;
    }
    unit_remove_effect_images(u, kImageFreeze, kImageFreeze + 2);
}

// Shared by lock, stun and the burrowed freeze. It sets no counter, so the caller's own timer
// decides how long the state lasts, and it can be called again on a unit already disabled.
void unit_disable(CUnit* u) {
    if (u->subunit != nullptr) {
        u->subunit->status |= kUnitDisabled;
    }
    stop_unit(u);
    switch (u->unit_type) {
        case 1:
        case 16:
        case 99:
        case 100:
        case 104:
            if (u->connected_unit != nullptr && u->connected_unit->unit_type == kTypeMissile) {
                // The link is cut on both sides, so neither unit keeps pointing at the other.
                u->connected_unit->connected_unit = nullptr;
                u->connected_unit                 = nullptr;
            }
            break;
        case 72:
        case 82:
            hangar_recall_children(u);
            break;
        default:
            break;
    }
    if (u->order_id == 34 || u->order_id == 70) {
        u->order_state = 0;
    }
    // The target is forgotten unless the order table marks the order as one that keeps it.
    if (orders_dat.keep_target_disabled[u->order_id] == 0) {
        u->order_target_unit = nullptr;
    }
    unit_script_resume(u);
    // An empty command card until give_back_command_card restores the set of the unit's type.
    u->button_set = kNoUnitType;
    play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
}

void unit_remove_effect_images(CUnit* u, int first, int last) {
    CImage* image = find_family(u, first, last);
    // The subunit wakes only when no disabling state is left, and then starts from its idle order.
    // The caller's counter must already be zero.
    if (u->subunit != nullptr && !still_disabled(u)) {
        u->subunit->status &= ~kUnitDisabled;
        order_unit(u->subunit, units_dat.return_to_idle_order[u->subunit->unit_type]);
    }
    if (image != nullptr) {
        image_play_animation(image, kAnimationDeath);
    }
    if (type_flags(u) & kTypeWorker) {
        worker_effect_ended.raise({u});
    }
    u->order_process_timer = 15;
}

// Reads the counters as the truth and rebuilds what hangs on them. Effects such as disabling and
// slowing are applied even under the ground, where only the pictures are withheld.
void refresh_status_effect_images(CUnit* u) {
    const bool shown = !burrowed(u);
    if (u->barrier_timer != 0) {
        if (tech_target_valid(u, kTechBarrier, u, kNoUnitType, 0, 0, nullptr)) {
            if (shown) {
                add_image(u, kImageBarrier);
                if (u->sprite != nullptr) {
                    sprite_add_image_below_primary(u->sprite, kImageBarrierLow + unit_overlay_size(u), 0, 0,
                                                   0);
                }
            }
        } else {
            // The new form cannot carry a barrier: it is gone, not merely unseen.
            u->barrier_timer      = 0;
            u->barrier_hit_points = 0;
        }
    }
    for (const auto& [timer, image] :
         {std::pair{u->lock_timer, kImageLock}, std::pair{u->stun_timer, kImageStun}}) {
        if (timer != 0) {
            if (shown) {
                add_image(u, image);
            }
            unit_disable(u);
        }
    }
    if (u->dot_timer != 0) {
        // The unit is tested as a target of the weapon in its present form. No picture has been
        // added yet at this point, so clearing the fields is enough.
        if (!weapon_can_target(u, kWeaponDot, u)) {
            u->dot_timer         = 0;
            u->dot_source_unit   = nullptr;
            u->dot_source_player = kNoDotPlayer;
        } else if (shown) {
            add_image(u, kImageDot);
        }
    }
    if (u->slow_timer != 0) {
        if (shown) {
            add_image(u, kImageSlow);
        }
        unit_refresh_speed(u);
    }
    if (u->freeze_timer != 0) {
        if (shown) {
            reapply_freeze(u);
        } else {
            // Gives a burrowed unit the invincibility and standstill of the freeze without its
            // image.
            u->status |= kUnitInvincible;
            unit_disable(u);
        }
    }
    if (u->affliction_timer != 0 && shown) {
        add_image(u, kImageAffliction);
    }
    if (u->armour_debuff_count != 0) {
        armour_debuff_image(u);
    }
}

void unit_hide_effect_images(CUnit* u) {
    // The states keep running under the ground; only their pictures go.
    end_family(u, kImageBarrier);
    end_family(u, kImageBarrierLow);
    end_family(u, kImageDot);
    end_family(u, kImageSlow);
    end_family(u, kImageAffliction);
}

// The timed states a twin takes lie together as bytes: a unit reference among them would be copied past the
// table's reference index and outlive the unit it names.
static_assert(offsetof(CUnit, armour_debuff_timers) + sizeof(CUnit::armour_debuff_timers) -
                  offsetof(CUnit, death_timer) ==
              28);

void copy_status_effects(CUnit* to, const CUnit* from) {
    const auto* first = reinterpret_cast<const uint8_t*>(&from->death_timer);
    const auto* last =
        reinterpret_cast<const uint8_t*>(&from->armour_debuff_timers) + sizeof from->armour_debuff_timers;
    // Copies one run of bytes from death_timer to the end of the armour timers, so it depends on
    // the order of the fields in the record. The remaining timed life is part of it. A field moved
    // or added there must keep the rule above the assertion.
    std::memcpy(reinterpret_cast<uint8_t*>(&to->death_timer), first, static_cast<size_t>(last - first));
    // The run above holds no unit reference. The damage-over-time source goes with its timer through the
    // reference's own assignment, so that the twin forgets the source when it goes as the first one does.
    to->dot_source_unit = from->dot_source_unit;
    merge_unit_vision_marks(to, from);
    // Comes after the copy because it works from the new counters, and it may end a state that the
    // twin's form cannot carry.
    refresh_status_effect_images(to);
    unit_refresh_speed(to);
}

// Several timers can run out in the same step, and each takes one from the count.
void step_armour_debuff(CUnit* u) {
    bool changed = false;
    for (uint8_t& timer : u->armour_debuff_timers) {
        if (timer != 0 && --timer == 0) {
            if (u->armour_debuff_count != 0) {
                --u->armour_debuff_count;
            }
            changed = true;
        }
    }
    // Called even when nothing ran out, so a picture missing after a time under the ground comes
    // back. If the right one is showing, the call changes nothing.
    if (changed || u->armour_debuff_count != 0) {
        armour_debuff_image(u);
    }
}

// Most counters are lowered and, on reaching zero, ended in the same step. The test for non-zero
// comes first, so a resting counter never wraps from 0 to 255.
void step_status_effects(CUnit* u) {
    if (u->freeze_timer != 0 && --u->freeze_timer == 0) {
        end_freeze(u);
    }
    if (u->haste_timer != 0 && --u->haste_timer == 0) {
        unit_refresh_speed(u);
    }
    if (u->slow_timer != 0 && --u->slow_timer == 0) {
        unit_end_slow(u);
    }
    if (u->barrier_timer != 0 && --u->barrier_timer == 0) {
        // Passing the whole reserve takes the breaking branch of the absorb routine, so a barrier
        // that runs out ends exactly like one shot down.
        unit_barrier_absorb(u, u->barrier_hit_points);
    }
    if (u->dot_timer != 0) {
        --u->dot_timer;
        // The pulse comes between the countdown and the end, so the last step still does damage
        // with its source known: a counter of 3 gives three pulses.
        damage_over_time_pulse(u);
        if (u->dot_timer == 0) {
            unit_end_damage_over_time(u);
        }
    }
    if (u->lock_timer != 0 && --u->lock_timer == 0) {
        unit_end_lock(u);
    }
    if (u->stun_timer != 0 && --u->stun_timer == 0) {
        unit_end_stun(u);
    }
    if (u->affliction_timer != 0) {
        --u->affliction_timer;
        affliction_pulse(u);
        if (u->affliction_timer == 0) {
            unit_end_affliction(u);
        }
    }
    // A plain countdown with nothing to undo at zero.
    if (u->area_hit_timer != 0) {
        --u->area_hit_timer;
    }
    step_armour_debuff(u);
}

// Effects on a single unit need the target, which may be gone when the projectile lands, so they
// are skipped or refused on null. Area effects use the projectile's own position and work without
// a target. An effect kind not listed does nothing.
void spell_bullet_effect(CBullet* b, int effect) {
    CUnit* target = b->target_unit;
    CUnit* source = b->source_unit;
    switch (effect) {
        case 4:
            if (target != nullptr) {
                // At one step every 8 frames, 131 steps last about 1048 frames.
                unit_apply_lock(target, 131);
            }
            return;
        case 8:
            apply_drain_area(b->x, b->y, source);
            return;
        case 9:
            if (target != nullptr) {
                unit_sounded.raise({351, target});
                unit_apply_damage_over_time(target, source, b->player);
            }
            return;
        case 10:
            apply_slow_area(b->x, b->y, source);
            return;
        case 11:
            apply_affliction_area(b->x, b->y, source);
            return;
        case 16:
            if (target != nullptr) {
                unit_sounded.raise({998, target});
                unit_restore(target);
            }
            return;
        case 18:
            apply_armour_debuff_area(b->x, b->y, b->player, target);
            return;
        case 7:
            apply_spawn_from_target(source, target);
            return;
        case 13:
            create_cover_area(b->x, b->y, b->player);
            return;
        case 14:
            apply_consume(source, target);
            return;
        case 21:
            if (target != nullptr) {
                unit_apply_blind(target, b->player);
            }
            return;
        default:
            return;
    }
}
