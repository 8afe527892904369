/*
 * Picks the unit a computer player's caster should aim a spell at. A caller gives ai_spell_search
 * a kind; the matching search chooses a radius from the combat state and the owner's script
 * setting, then asks the unit finder for the nearest unit that its predicate accepts. Predicates
 * get only the caster as data, so the combat flag, the generic weapon and the script area travel
 * through file statics that must be set before the finder runs, and two searches must not run at
 * once. Crowd predicates start a second, inner finder pass around the candidate to add up health,
 * shields or energy. The two cure searches first walk the owner's unit list and skip the map
 * search when nothing there could match, unless the find check is on.
 */
#include "units/combat/CUnitAiTargets.h"

#include <cstdio>
#include <cstdlib>

#include "base/engine_capacities.h"
#include "base/player_slot.h"
#include "base/state_regions.h"
#include "pathing/PathingData.h"
#include "platform/threads.h"
#include "port/game/port_vision.h"
#include "port/svc/svc_modes.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/Bullets.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitSpells.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitCargoSlots.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/finder/UnitSearch.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

namespace {

// Thresholds of the computer player's judgement.
constexpr int32_t  kCrowdWorth       = 250;  // enemy health an area spell must hit out of combat
// The "Half" values are the extents handed to find_unit_near_point around the candidate's sprite,
// in the same pixel coordinates as the sprite position.
constexpr int32_t  kCrowdHalf        = 96;
constexpr int32_t  kManaCrowdHalf    = 160;
constexpr int32_t  kManaCrowdWorth   = 200;  // whole shields or energy of the crowd
constexpr int32_t  kDangerHalf       = 192;
// Used both as the threshold in dangerous() and as the value a single decisive unit sets in
// add_danger, so one such unit is enough by itself.
constexpr int32_t  kDangerWorth      = 800;
constexpr int32_t  kCombatRadius     = 288;
constexpr int32_t  kCheckLoggedMax   = 1000;
constexpr uint32_t kCheckLineEvery   = 4096;
constexpr uint32_t kStatusInvincible = 0x4000000;

// The shared state of the searches and their predicates.
int32_t    in_combat_flag = 0;
int32_t    enemy_sum      = 0;
int32_t    own_sum        = 0;
int        crowd_weapon   = 0;
int        generic_weapon = 0;
FinderRect script_area{};

// Which computer players follow their scripts closely, as their computer players last set it; rewinds take
// it back with the computer players' records it follows.
constexpr int               kClassicComputers               = 8;
bool                        follows_script[kMaxPlayerSlots] = {};
// Exists for the side effect of its initialiser, which registers the array as rewindable state at
// start-up; removing the apparently idle constant would drop the array from rewinds.
[[maybe_unused]] const bool kFollowsScriptIsState =
    register_state_region(follows_script, sizeof follows_script);
// The last enemy inside script_area that the area predicate looked at, dangerous or not.
// ai_find_target_in_area clears it first and uses it as its fallback.
CUnit* last_candidate = nullptr;

// Guards the single reading of the environment variable. The forced flag is kept apart from
// find_check_on, and find_check_mode is true if either is set.
plat::InitOnce find_check_once;
bool           find_check_on     = false;
bool           find_check_forced = false;
uint32_t       checks            = 0;
uint32_t       differences       = 0;

int player_count() {
    return extended_players_enabled ? kMaxPlayerSlots : 8;
}

bool ai_flag(const CUnit* caster) {
    return computer_follows_script(caster->owner);
}

uint32_t flags_of(const CUnit* u) {
    return units_dat.flags[u->unit_type];
}

// Hit points carry 8 fractional bits and are rounded up here, so a unit with any life left counts
// at least 1: raw 1 and raw 256 both give 1, raw 257 gives 2. The sum is done in 64 bits so that
// adding 255 cannot overflow.
int32_t whole_hit_points(const CUnit* u) {
    return static_cast<int32_t>((static_cast<int64_t>(u->hit_points) + 255) >> 8);
}

bool disabled(const CUnit* u) {
    return (u->status & kUnitDisabled) || u->lock_timer != 0 || u->freeze_timer != 0 || u->stun_timer != 0;
}

bool carries_cargo(const CUnit* u) {
    return transport_has_cargo(u);
}

// The common gate of most predicates.
bool target_gate(const CUnit* caster, const CUnit* c) {
    if (c->sprite == nullptr || !sprite_visible_to(c->sprite, caster->owner)) {
        return false;
    }
    if (unit_is_hidden_from(c, caster->owner)) {
        return false;
    }
    if (!unit_is_enemy_of_unit(caster, c)) {
        return false;
    }
    if (c->unit_type == 13 || c->unit_type == 73 || c->unit_type == 85) {
        return false;
    }
    return c->order_id != 81 && c->order_id != 82 && c->order_id != 83;
}

// "Ally" here means any unit the caster's side does not count as an enemy, the caster itself
// included. Neutral targets and owners beyond the active player slots do not count. A true result
// also guarantees that order_target_unit is not null, which pred_weapon_mismatch relies on.
bool attacks_an_ally(const CUnit* caster, const CUnit* c) {
    const CUnit* t = c->order_target_unit;
    return t != nullptr && t->owner < player_count() && t->owner != kNeutralPlayer &&
           !unit_is_enemy_of_unit(caster, t);
}

// --- crowd sums

struct SumContext {
    const CUnit* caster;
    int          weapon;
    bool         organic;
    int32_t      sum;
};

// Returns false for every unit, so the inner pass never "finds" anything; its result is the sum
// left in the context. The caster's own health is left out.
bool add_enemy(CUnit* u, void* data) {
    auto* s = static_cast<SumContext*>(data);
    if (u == s->caster || (u->status & kStatusInvincible) || !weapon_can_target(s->caster, s->weapon, u) ||
        !unit_is_enemy_of_unit(s->caster, u)) {
        return false;
    }
    if (s->organic && (!(flags_of(u) & kTypeOrganic) || u->stun_timer != 0)) {
        return false;
    }
    // Weapon 60 is weighed against hit points alone; for other weapons unit_total_health supplies
    // the amount.
    s->sum += s->weapon == 60 ? whole_hit_points(u) : unit_total_health(u);
    return false;
}

// The counterpart for units that are not enemies. Unlike add_enemy it does not leave out the
// caster, so a caster near the candidate weighs against the cast if the weapon can target it.
bool add_own(CUnit* u, void* data) {
    auto* s = static_cast<SumContext*>(data);
    if ((u->status & kStatusInvincible) || !weapon_can_target(s->caster, s->weapon, u) ||
        unit_is_enemy_of_unit(s->caster, u)) {
        return false;
    }
    s->sum += unit_total_health(u);
    return false;
}

int32_t crowd_sum(const CUnit* caster, const CUnit* c, int weapon, bool organic, UnitPredicate add) {
    SumContext s{caster, weapon, organic, 0};
    find_unit_near_point(c->sprite->x, c->sprite->y, kCrowdHalf, add, &s);
    return s.sum;
}

// The crowd test after the gate and the predicate's own conditions.
bool crowd_worth_it(const CUnit* caster, const CUnit* c, int weapon, bool organic) {
    crowd_weapon = weapon;
    enemy_sum    = crowd_sum(caster, c, weapon, organic, add_enemy);
    if (in_combat_flag == 0 && enemy_sum < kCrowdWorth) {
        return false;
    }
    // organic is false here whatever the caller asked for, so own units count against the cast
    // even when they are not organic or are already stunned.
    own_sum = crowd_sum(caster, c, weapon, false, add_own);
    return own_sum * 2 < enemy_sum;
}

bool gate_and_weapon(const CUnit* caster, const CUnit* c, int weapon) {
    return target_gate(caster, c) && weapon_can_target(caster, weapon, c);
}

// --- the predicates; data is the caster

bool pred_crowd_84(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    return gate_and_weapon(caster, c, 84) && crowd_worth_it(caster, c, 84, false);
}

// The cheap tests on the candidate run before the two area passes of crowd_worth_it; a running
// affliction timer rules the candidate out, so it is not picked a second time while affected.
bool pred_crowd_60(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    return gate_and_weapon(caster, c, 60) && c->affliction_timer == 0 && !(flags_of(c) & kTypeHero) &&
           crowd_worth_it(caster, c, 60, false);
}

bool pred_crowd_58(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    return gate_and_weapon(caster, c, 58) && c->slow_timer == 0 && (c->status & kUnitCanMove) &&
           attacks_an_ally(caster, c) && crowd_worth_it(caster, c, 58, false);
}

bool pred_crowd_83(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    return gate_and_weapon(caster, c, 83) && !(flags_of(c) & kTypeBuilding) && attacks_an_ally(caster, c) &&
           crowd_worth_it(caster, c, 83, false);
}

// The candidate itself must be organic and not stunned, and the crowd sum is then limited to the
// same kind of unit through the organic argument.
bool pred_crowd_108(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!gate_and_weapon(caster, c, 108) || !(flags_of(c) & kTypeOrganic) || c->stun_timer != 0) {
        return false;
    }
    // A type 42 unit with cargo and movement flag 0x2 is accepted outright, before the building,
    // attack and crowd tests below can refuse it.
    if (c->unit_type == 42 && (c->movement_flags & 0x2) && carries_cargo(c)) {
        return true;
    }
    if ((flags_of(c) & kTypeBuilding) || !attacks_an_ally(caster, c)) {
        return false;
    }
    if (c->unit_type == 35 || c->unit_type == 36 || c->unit_type == 59 || c->unit_type == 97) {
        return false;
    }
    return crowd_worth_it(caster, c, 108, true);
}

// Looser than crowd_worth_it: own units near the candidate are not weighed, and in combat any
// candidate the weapon can target is accepted whatever the sum.
bool pred_generic_crowd(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!gate_and_weapon(caster, c, generic_weapon)) {
        return false;
    }
    crowd_weapon = generic_weapon;
    enemy_sum    = crowd_sum(caster, c, generic_weapon, false, add_enemy);
    return in_combat_flag != 0 || enemy_sum >= kCrowdWorth;
}

struct ManaContext {
    const CUnit* caster;
    bool         shields;
    int32_t      sum;
};

// Adds whole points per unit, dropping the fraction, so raw 255 adds 0. Hallucinations are left
// out of the energy sum but not of the shield sum. It returns false throughout for the same reason
// as add_enemy.
bool add_mana(CUnit* u, void* data) {
    auto* m = static_cast<ManaContext*>(data);
    if ((u->status & kStatusInvincible) || !unit_is_enemy_of_unit(m->caster, u)) {
        return false;
    }
    if (m->shields) {
        if (units_dat.shields_enabled[u->unit_type]) {
            m->sum += u->shields >> 8;
        }
    } else if ((flags_of(u) & kTypeSpellcaster) && !(u->status & kUnitHallucination)) {
        m->sum += u->energy >> 8;
    }
    return false;
}

// The threshold applies in and out of combat and own units are not weighed. Shields of 80, 80 and
// 40 add up to 200 and pass; 199 does not.
bool mana_crowd(const CUnit* caster, const CUnit* c, bool shields) {
    ManaContext m{caster, shields, 0};
    find_unit_near_point(c->sprite->x, c->sprite->y, kManaCrowdHalf, add_mana, &m);
    return m.sum >= kManaCrowdWorth;
}

bool pred_shield_crowd(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    return target_gate(caster, c) && units_dat.shields_enabled[c->unit_type] &&
           weapon_can_target(caster, 33, c) && mana_crowd(caster, c, true);
}

bool pred_energy_crowd(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    return target_gate(caster, c) && (flags_of(c) & kTypeSpellcaster) && !(c->status & kUnitHallucination) &&
           weapon_can_target(caster, 33, c) && mana_crowd(caster, c, false);
}

// In combat any targetable enemy that is not a hero will do. Out of combat the candidate must earn
// it by one of the alternatives: 100 total health, being a worker, one of three unit types, or an
// order from 123 to 129.
bool pred_weapon57(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!gate_and_weapon(caster, c, 57) || (flags_of(c) & kTypeHero)) {
        return false;
    }
    return in_combat_flag != 0 || unit_total_health(c) >= 100 || (flags_of(c) & kTypeWorker) ||
           c->unit_type == 5 || c->unit_type == 30 || c->unit_type == 34 ||
           (c->order_id >= 123 && c->order_id <= 129);
}

// The first two cases return early, so the health window and the hero test do not apply to armed
// grounded buildings or to a loaded type 125. For the rest both limits are inclusive: 200 and 450
// pass, 199 and 451 do not.
bool pred_high_value(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!target_gate(caster, c)) {
        return false;
    }
    if ((c->status & kUnitGroundedBuilding) && unit_has_weapon(c)) {
        return true;
    }
    if (c->unit_type == 125 && carries_cargo(c)) {
        return true;
    }
    if (c->unit_type == 36) {
        return false;
    }
    const int32_t health = unit_total_health(c);
    return health >= 200 && health <= 450 && !(flags_of(c) & kTypeHero);
}

// Accepts an enemy attacking one of the caster's side on the ground, where the attacked unit's
// ground weapon has behaviour 5, the attacker's has one of 0, 1, 2, 4 or 7, and the attacker's
// shots currently have no chance to miss.
bool pred_weapon_mismatch(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!target_gate(caster, c) || !attacks_an_ally(caster, c)) {
        return false;
    }
    const CUnit* t = c->order_target_unit;
    if (t->subunit != nullptr || (t->status & kUnitInAir)) {
        return false;
    }
    const int their = units_dat.ground_weapon[t->unit_type];
    // 130 is refused before the value is used as an index into weapons_dat; the attacker's weapon
    // gets the same treatment below.
    if (their == 130 || weapons_dat.behaviour[their] != 5) {
        return false;
    }
    // The weapon is looked up on the unit that holds it, which need not be the candidate itself,
    // and the miss chance is then asked for that holder.
    const CUnit* holder = unit_weapon_holder(c);
    const int    own    = units_dat.ground_weapon[holder->unit_type];
    if (own == 130) {
        return false;
    }
    const int b = weapons_dat.behaviour[own];
    if (b != 0 && b != 1 && b != 2 && b != 4 && b != 7) {
        return false;
    }
    return bullet_miss_chance(holder, t) == 0;
}

// A computer player that follows its script passes over units marked by any player; others pass
// over only those they marked themselves. The latter also want a worthwhile target: a detector,
// transport, spellcaster, worker or at least 300 total health.
bool pred_mark_target(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!target_gate(caster, c)) {
        return false;
    }
    const VisionMask128 marks = get_unit_parasite_mask(c);
    if (ai_flag(caster) && marks.any()) {
        return false;
    }
    if (marks.has(caster->owner)) {
        return false;
    }
    if (!ai_flag(caster) && !unit_can_detect(c) && !unit_is_transport(c) &&
        !(flags_of(c) & kTypeSpellcaster) && !(flags_of(c) & kTypeWorker) && unit_total_health(c) < 300) {
        return false;
    }
    return weapon_can_target(caster, 56, c);
}

// Skips units whose damage timer already runs. Only a script-following computer player out of
// combat is choosy, and takes just workers and types 34 and 42.
bool pred_weapon34(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!target_gate(caster, c) || c->dot_timer != 0 || !weapon_can_target(caster, 34, c) ||
        !unit_takes_damage_over_time(c)) {
        return false;
    }
    if (in_combat_flag != 0 || !ai_flag(caster)) {
        return true;
    }
    return (flags_of(c) & kTypeWorker) || c->unit_type == 34 || c->unit_type == 42;
}

// Wants a wounded unit of the caster's side that is busy with a target. Since hit points round up,
// raw 19200 is 75 and passes, while raw 19201 is 76 and does not.
bool pred_barrier_ally(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (c->barrier_hit_points != 0 || unit_is_enemy_of_unit(caster, c) || c->order_target_unit == nullptr ||
        (c->status & kUnitCloaked) || unit_max_hp(c) < 100 || whole_hit_points(c) > 75) {
        return false;
    }
    // tech_target_valid needs somewhere to put its error; only the yes or no matters here, so the
    // value is dropped.
    int error = 0;
    return tech_target_valid(caster, 6, c, c->unit_type, c->sprite->x, c->sprite->y, &error);
}

// Looks for enemies attacking an air unit of the caster's side. Once that holds, a ground unit
// within 256 of the caster is taken, whatever its type; beyond that, or in the air, only four unit
// types are.
bool pred_air_attacker(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!target_gate(caster, c)) {
        return false;
    }
    bool         test_attacked = true;
    const CUnit* attacked      = c->order_target_unit;
    // A loaded type 125 is judged by the target of its first cargo unit instead of its own. If no
    // first unit comes back, the target test is skipped altogether.
    if (c->unit_type == 125 && carries_cargo(c)) {
        const CUnit* first = transport_first_cargo_unit(c);
        attacked           = first != nullptr ? first->order_target_unit : nullptr;
        test_attacked      = first != nullptr;
    }
    if (test_attacked &&
        (attacked == nullptr || attacked->owner >= player_count() || attacked->owner == kNeutralPlayer ||
         !(attacked->status & kUnitInAir) || unit_is_enemy_of_unit(caster, attacked))) {
        return false;
    }
    // Units already under an area effect are passed over, so the spell is not stacked on the same
    // spot.
    if (c->status & kUnitInAreaEffect) {
        return false;
    }
    if (!(c->status & kUnitInAir) && unit_in_range_of_unit(caster, 256, c)) {
        return true;
    }
    return c->unit_type == 124 || c->unit_type == 125 || c->unit_type == 144 || c->unit_type == 162;
}

// Shared by pred_cure and the list walk in find_cure_target. The shortcut there is right only
// while pred_cure accepts nothing that this function rejects, so a new curable effect belongs here
// and not in the predicate alone.
bool carries_cure_timer(const CUnit* c) {
    return c->slow_timer != 0 || c->affliction_timer != 0 || c->dot_timer != 0 || c->lock_timer != 0 ||
           c->stun_timer != 0 || c->armour_debuff_count != 0;
}

bool pred_cure(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    return c->owner == caster->owner && weapon_can_target(caster, 102, c) && unit_total_health(c) > 60 &&
           carries_cure_timer(c);
}

// Shared by pred_marked_cure and find_marked_unit_to_cure, under the same rule as
// carries_cure_timer. Note that a running stun timer counts as well as a mark.
bool carries_mark(const CUnit* c) {
    return get_unit_parasite_mask(c).any() || c->stun_timer != 0;
}

bool pred_marked_cure(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    return c->owner == caster->owner && carries_mark(c) && weapon_can_target(caster, 102, c);
}

bool pred_detector_or_sturdy(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!target_gate(caster, c) || (flags_of(c) & kTypeBuilding) || get_unit_blind_mask(c).any()) {
        return false;
    }
    return unit_can_detect(c) || unit_total_health(c) > 80;
}

// Compares whole energy with total health: a unit with raw energy 51200, which is 200 points,
// passes with 200 health and fails with 201.
bool pred_energy_rich(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!target_gate(caster, c) || !(flags_of(c) & kTypeSpellcaster) || (flags_of(c) & kTypeHero) ||
        (c->status & (kUnitHallucination | kUnitGroundedBuilding))) {
        return false;
    }
    return (c->energy >> 8) >= unit_total_health(c);
}

// Loaded units of types 69 and 11 and the listed types pass at once. Other types must cost at
// least as much as type 61 in both minerals and gas; being dearer in only one of them is not
// enough.
bool pred_valuable(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!target_gate(caster, c) || (flags_of(c) & kTypeHero)) {
        return false;
    }
    if ((c->unit_type == 69 || c->unit_type == 11) && carries_cargo(c)) {
        return true;
    }
    switch (c->unit_type) {
        case 5:
        case 9:
        case 12:
        case 30:
        case 34:
        case 39:
        case 42:
        case 45:
        case 46:
        case 62:
        case 63:
        case 67:
        case 71:
        case 72:
        case 83:
        case 103:
            return true;
        default:
            return units_dat.minerals[c->unit_type] >= units_dat.minerals[61] &&
                   units_dat.gas[c->unit_type] >= units_dat.gas[61];
    }
}

// Units already disabled are refused first, even the types that would otherwise pass without
// attacking anyone.
bool pred_weapon32(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (!gate_and_weapon(caster, c, 32) || disabled(c)) {
        return false;
    }
    if ((c->unit_type == 69 || c->unit_type == 11) && (c->movement_flags & 0x2) && carries_cargo(c)) {
        return true;
    }
    if (c->unit_type == 72 || c->unit_type == 83) {
        return true;
    }
    return attacks_an_ally(caster, c);
}

bool pred_own_repairable_kind(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if (c->owner != caster->owner ||
        !(c->unit_type == 68 || c->unit_type == 70 || c->unit_type == 71 || c->unit_type == 72)) {
        return false;
    }
    int error = 0;
    return tech_target_valid(caster, 20, c, c->unit_type, c->sprite->x, c->sprite->y, &error);
}

struct DangerContext {
    const CUnit* caster;
    int32_t      sum;
};

// Workers and units that cannot move add their total health; other units add nothing unless they
// are decisive.
bool add_danger(CUnit* u, void* data) {
    auto* d = static_cast<DangerContext*>(data);
    if ((u->status & kStatusInvincible) || !unit_is_enemy_of_unit(d->caster, u)) {
        return false;
    }
    if (((flags_of(u) & kTypeBuilding) && unit_can_detect(u)) || u->unit_type == 146 || u->unit_type == 103) {
        // An assignment, not an addition: a sum already above 800 drops back to 800, which still
        // meets the threshold, and later units can only raise it.
        d->sum = kDangerWorth;
    } else if ((flags_of(u) & kTypeWorker) || !(u->status & kUnitCanMove)) {
        d->sum += unit_total_health(u);
    }
    return false;
}

bool dangerous(const CUnit* caster, const CUnit* c) {
    DangerContext d{caster, 0};
    find_unit_near_point(c->sprite->x, c->sprite->y, kDangerHalf, add_danger, &d);
    return d.sum >= kDangerWorth;
}

// Does not use target_gate, so the sprite visibility test and the refused unit types and orders do
// not apply here.
bool pred_dangerous_enemy(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    if ((unit_is_hidden_from(c, caster->owner)) || !unit_is_enemy_of_unit(caster, c)) {
        return false;
    }
    return dangerous(caster, c);
}

// The area's edges are inclusive, and x is normalised before the comparison while y is used as it
// stands.
bool pred_dangerous_enemy_in_area(CUnit* c, void* data) {
    const auto*   caster = static_cast<const CUnit*>(data);
    const int32_t x      = normalise_coordinate(c->sprite->x);
    const int32_t y      = c->sprite->y;
    if (x < script_area.left || x > script_area.right || y < script_area.top || y > script_area.bottom ||
        !unit_is_enemy_of_unit(caster, c)) {
        return false;
    }
    // Recorded before the danger test, so that an enemy in the area is remembered even when it is
    // then refused.
    last_candidate = c;
    return dangerous(caster, c);
}

// Shields lose their fraction in the comparison, so raw values up to 2815 count as 10 and pass;
// 2816 is 11 and fails.
bool pred_low_shield_carrier(CUnit* c, void* data) {
    const auto* caster = static_cast<const CUnit*>(data);
    return c->owner == caster->owner && c->order_target_unit != nullptr &&
           (c->unit_type == 72 || c->unit_type == 81 || c->unit_type == 82 || c->unit_type == 83) &&
           (c->shields >> 8) <= 10;
}

// --- the searches

FinderRect whole_map() {
    return FinderRect{0, 0, map_size.width_pixels, map_size.height_pixels};
}

// The caster is passed twice: as the centre of the search and as the data pointer that the
// predicates cast back to a unit.
CUnit* nearest(CUnit* caster, int32_t radius, UnitPredicate accept) {
    return find_nearest_unit_in_radius(caster, radius, accept, caster);
}

CUnit* nearest_on_map(CUnit* caster, UnitPredicate accept) {
    return find_nearest_unit_in_rect(caster, whole_map(), accept, caster);
}

// Combat overrides both radii given; the script setting matters only out of combat.
int32_t flag_radius(const CUnit* caster, bool in_combat, int32_t with_flag, int32_t without) {
    return in_combat ? kCombatRadius : (ai_flag(caster) ? with_flag : without);
}

// Opens, appends and closes for each line. If the log cannot be opened the line is dropped and the
// search result is unaffected.
void write_check_line(const char* label, const CUnit* found) {
    std::FILE* log = std::fopen(kFindCheckLogName, "a");
    if (log == nullptr) {
        return;
    }
    if (found != nullptr) {
        std::fprintf(log, "%s: found unit %u where the list said none\n", label, unit_to_id(found));
    } else {
        std::fprintf(log, "%lu checked, %lu differ\n", static_cast<unsigned long>(checks),
                     static_cast<unsigned long>(differences));
    }
    std::fclose(log);
}

// The result of a search the owner's list says cannot find anything, run anyway under the find check.
CUnit* note_check(const char* label, CUnit* found) {
    ++checks;
    if (found != nullptr) {
        ++differences;
    }
    if (found != nullptr && differences <= kCheckLoggedMax) {
        write_check_line(label, found);
    } else if (checks % kCheckLineEvery == 0) {
        write_check_line(label, found);
    }
    return found;
}

// Walks the owner's linked list and stops at the first match, which costs far less than a map
// search when no unit qualifies.
bool owner_has_unit(const CUnit* caster, bool (*test)(const CUnit* unit)) {
    for (const CUnit* u = first_player_unit(caster->owner); u != nullptr; u = u->player_next) {
        if (test(u)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void set_computer_follows_script(int player, bool on) {
    if (player >= 0 && player < kMaxPlayerSlots) {
        follows_script[player] = on;
    }
}

// Without extended players, slots from 8 up read as false even if their flag was set; setting slot
// 9 takes effect only while extended players are on.
bool computer_follows_script(int player) {
    const int players = extended_players_enabled ? kMaxPlayerSlots : kClassicComputers;
    return player >= 0 && player < players && follows_script[player];
}

bool find_check_mode() {
    find_check_once.run([] { find_check_on = std::getenv(kFindCheckVariable) != nullptr; });
    return find_check_on || find_check_forced;
}

void set_find_check_mode(bool on) {
    // The one-time read must be used up first; otherwise a later find_check_mode call would run it
    // and overwrite the value set here. Turning the mode off therefore also overrides the
    // environment variable.
    find_check_once.run([] { find_check_on = std::getenv(kFindCheckVariable) != nullptr; });
    find_check_on     = on;
    find_check_forced = on;
}

uint32_t find_check_count() {
    return checks;
}

uint32_t find_check_differences() {
    return differences;
}

void reset_find_check_counts() {
    checks      = 0;
    differences = 0;
}

CUnit* ai_spell_search_0(CUnit* caster, bool in_combat) {
    in_combat_flag = in_combat ? 1 : 0;
    return nearest(caster, flag_radius(caster, in_combat, 2048, 1024), pred_crowd_84);
}

CUnit* ai_spell_search_1(CUnit* caster, bool in_combat) {
    return in_combat ? nearest(caster, 512, pred_high_value) : nearest_on_map(caster, pred_high_value);
}

CUnit* ai_spell_search_2(CUnit* caster, bool in_combat) {
    return nearest(caster, in_combat ? kCombatRadius : 4096, pred_crowd_60);
}

CUnit* ai_spell_search_3(CUnit* caster, bool in_combat) {
    CUnit* found = nearest(caster, flag_radius(caster, in_combat, 2048, 1024), pred_weapon_mismatch);
    // When the attacker found is in the air, the result is the unit it attacks instead. The
    // pointer cannot be null, as the predicate accepts only candidates with an order target.
    if (found != nullptr && (found->status & kUnitInAir)) {
        return found->order_target_unit;
    }
    return found;
}

CUnit* ai_spell_search_4(CUnit* caster, bool in_combat) {
    return nearest(caster, flag_radius(caster, in_combat, 2048, 1024), pred_crowd_58);
}

CUnit* ai_spell_search_5(CUnit* caster, bool in_combat) {
    in_combat_flag = in_combat ? 1 : 0;
    return nearest(caster, in_combat ? kCombatRadius : 2048, pred_weapon57);
}

CUnit* ai_spell_search_6(CUnit* caster, bool in_combat) {
    return nearest(caster, in_combat ? kCombatRadius : 2048, pred_mark_target);
}

CUnit* ai_spell_search_7(CUnit* caster, bool in_combat) {
    return nearest(caster, flag_radius(caster, in_combat, 2048, 1024), pred_crowd_83);
}

CUnit* ai_spell_search_8(CUnit* caster, bool in_combat) {
    const int32_t radius = in_combat ? kCombatRadius : 2048;
    CUnit*        found  = nearest(caster, radius, pred_shield_crowd);
    // Shields have priority; the energy search is a second try, made only out of combat.
    if (found == nullptr && !in_combat) {
        found = nearest(caster, radius, pred_energy_crowd);
    }
    return found;
}

CUnit* ai_spell_search_9(CUnit* caster, bool in_combat) {
    in_combat_flag = in_combat ? 1 : 0;
    return nearest(caster, in_combat ? kCombatRadius : 2048, pred_weapon34);
}

CUnit* ai_spell_search_10(CUnit* caster, bool in_combat) {
    return nearest(caster, in_combat ? kCombatRadius : 2048, pred_barrier_ally);
}

CUnit* ai_spell_search_11(CUnit* caster, bool in_combat) {
    return nearest(caster, flag_radius(caster, in_combat, 4096, 2048), pred_air_attacker);
}

// pred_cure requires the caster's owner and a cure timer, so if no unit on that owner's list has
// one, the map search could only return null and is skipped.
CUnit* find_cure_target(CUnit* caster, bool) {
    if (owner_has_unit(caster, carries_cure_timer)) {
        return nearest(caster, 1024, pred_cure);
    }
    if (!find_check_mode()) {
        return nullptr;
    }
    return note_check("cure", nearest(caster, 1024, pred_cure));
}

CUnit* ai_spell_search_13(CUnit* caster, bool in_combat) {
    return nearest(caster, in_combat ? kCombatRadius : 1024, pred_detector_or_sturdy);
}

CUnit* ai_spell_search_14(CUnit* caster, bool in_combat) {
    return nearest(caster, flag_radius(caster, in_combat, 2048, 1024), pred_energy_rich);
}

CUnit* ai_spell_search_15(CUnit* caster, bool) {
    return nearest(caster, 1024, pred_valuable);
}

CUnit* ai_spell_search_16(CUnit* caster, bool in_combat) {
    in_combat_flag = in_combat ? 1 : 0;
    return nearest(caster, flag_radius(caster, in_combat, 2048, 1024), pred_crowd_108);
}

CUnit* ai_spell_search_17(CUnit* caster, bool in_combat) {
    return nearest(caster, flag_radius(caster, in_combat, 2048, 1024), pred_weapon32);
}

CUnit* ai_spell_search_18(CUnit* caster, bool in_combat) {
    return in_combat ? nullptr : nearest(caster, 1024, pred_own_repairable_kind);
}

// A radius of 0 asks for the usual radius for the combat state and script setting; any other value
// is used as given, in combat too.
CUnit* ai_spell_search_weapon(CUnit* caster, bool in_combat, int weapon, int32_t radius) {
    in_combat_flag = in_combat ? 1 : 0;
    generic_weapon = weapon;
    return nearest(caster, radius != 0 ? radius : flag_radius(caster, in_combat, 2048, 1024),
                   pred_generic_crowd);
}

CUnit* ai_spell_search(int kind, CUnit* caster, bool in_combat, int weapon, int32_t radius) {
    using Search                   = CUnit* (*)(CUnit*, bool);
    // The position in the table is the kind, so entries must keep their order; kind 12 is
    // find_cure_target.
    static const Search kKinds[19] = {
        ai_spell_search_0,  ai_spell_search_1,  ai_spell_search_2,  ai_spell_search_3,  ai_spell_search_4,
        ai_spell_search_5,  ai_spell_search_6,  ai_spell_search_7,  ai_spell_search_8,  ai_spell_search_9,
        ai_spell_search_10, ai_spell_search_11, find_cure_target,   ai_spell_search_13, ai_spell_search_14,
        ai_spell_search_15, ai_spell_search_16, ai_spell_search_17, ai_spell_search_18,
    };
    // Kind 20 is the only one that uses weapon and radius. Kind 19, negative kinds and those above
    // 20 give null.
    if (kind == 20) {
        return ai_spell_search_weapon(caster, in_combat, weapon, radius);
    }
    return kind >= 0 && kind < 19 ? kKinds[kind](caster, in_combat) : nullptr;
}

CUnit* find_marked_unit_to_cure(CUnit* caster, bool in_combat) {
    if (in_combat) {
        return nullptr;
    }
    if (owner_has_unit(caster, carries_mark)) {
        return nearest_on_map(caster, pred_marked_cure);
    }
    return find_check_mode() ? note_check("parasite cure", nearest_on_map(caster, pred_marked_cure))
                             : nullptr;
}

// Returns the enemy itself: the nearest one not hidden from the caster's owner whose surroundings
// reach the danger threshold.
CUnit* ai_find_threatened_ally_target(CUnit* caster) {
    return nearest_on_map(caster, pred_dangerous_enemy);
}

CUnit* ai_find_target_in_area(CUnit* caster, const FinderRect& area) {
    script_area    = area;
    // Cleared for each call so that a unit remembered from an earlier area cannot be returned. The
    // result is null only if no enemy in the area was looked at.
    last_candidate = nullptr;
    CUnit* found   = nearest_on_map(caster, pred_dangerous_enemy_in_area);
    return found != nullptr ? found : last_candidate;
}

CUnit* ai_find_shield_recharge_target(CUnit* caster) {
    return nearest_on_map(caster, pred_low_shield_carrier);
}

CUnit* ai_find_own_type125(CUnit* unit) {
    // A cheap count lookup spares the whole-map search when the owner has no completed unit of
    // this type.
    if (player_completed_count(125, unit->owner) == 0) {
        return nullptr;
    }
    return nearest_on_map(unit, [](CUnit* c, void* data) {
        return c->unit_type == 125 && c->owner == static_cast<const CUnit*>(data)->owner;
    });
}

// Finds a unit that already has this worker as its order target. Workers and buildings are left
// out, and the unit must be in the worker's region group and valid as a target of order 34.
CUnit* ai_find_repair_client(CUnit* worker) {
    return nearest(worker, 2048, [](CUnit* c, void* data) {
        const auto* w    = static_cast<const CUnit*>(data);
        int         text = 0;
        return c->owner == w->owner && !(flags_of(c) & (kTypeWorker | kTypeBuilding)) &&
               c->order_target_unit == w && units_in_same_region_group(c, w) &&
               check_order_target_unit(w, 34, c, &text);
    });
}

CUnit* ai_find_disabled_unit_of(int player, int32_t x, int32_t y) {
    return find_nearest_unit_to_point_in_rect(
        x, y, whole_map(),
        [](CUnit* c, void* data) {
            return c->owner == *static_cast<const int*>(data) && (c->status & kUnitDisabled) != 0;
        },
        &player);
}
