/*
 * Rates unit types and single units by fighting strength, then uses the ratings to pick targets
 * and to sum up what stands in each region. build_strength_tables has to run first; until then the
 * type look-ups find empty tables and answer 0. A unit's figure is its type's figure scaled by the
 * life it has left, and update_unit_strength stores it in the unit. The enemy and captain recounts
 * add up these stored figures, while target choice works from the type figure and the candidate's
 * present life. recount_captain_strength raises a captain's needs to the enemy sums as they stand,
 * so recount_enemy_strength belongs before it. Each finder search here is paired with one
 * finder_pop_result, in the searching function or in find_region_target.
 */
#include "ai/MilitaryStrength.h"

#include <algorithm>
#include <vector>

#include "ai/AiGuards.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "base/player_slot.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitQueries.h"
#include "units/finder/UnitFinder.h"
#include "units/finder/UnitSearch.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

constexpr int kTypeShelter = 125;  // rated by the space of what it carries

// Types worth nothing to an army: they are not fighters whatever their tables say.
bool type_is_worthless(int type) {
    return type == 35 || type == 36 || type == 59 || type == 97;
}

// Both tables are indexed by unit type: air holds the strength against flying targets, ground the
// strength against targets on the ground.
struct StrengthTables {
    std::vector<uint32_t> air;
    std::vector<uint32_t> ground;
};

StrengthTables tables;

// Newton's method from above: the guess falls until it stops getting smaller, and the last one is
// the root rounded down. For 10 the guesses are 10, 5, 3, and the next is 3 again, so the answer
// is 3.
uint64_t isqrt(uint64_t n) {
    if (n < 2) {
        return n;
    }
    uint64_t x = n;
    uint64_t y = (x + 1) / 2;
    while (y < x) {
        x = y;
        y = (x + n / x) / 2;
    }
    return x;
}

// Corrects the computed figure for single classic types, rounding down: 100 becomes 25, 0, 200, 6
// or 10 by group. Type -1, which rate_type passes for a mod type, falls to the default and leaves
// the value alone.
uint32_t adjust_type_strength(int type, uint32_t value) {
    switch (type) {
        case 7:
        case 41:
        case 64:
            return value >> 2;
        case 13:
        case 73:
        case 85:
            return 0;
        case 32:
        case 43:
        case 65:
            return value * 2;
        case 47:
        case 50:
            return value >> 4;
        case 83:
            return value / 10;
        default:
            return value;
    }
}

// An invalid subunit entry means the type has no turret, so the type's own weapon entries are
// read.
int turret_or_self(int type) {
    const int sub = units_dat.subunit[type];
    return unit_type_is_valid(sub) ? sub : type;
}

// The weapons of a hangar carrier are its children's; a type with a turret fights with the turret's.
int weapon_source(int type) {
    if (type == 72 || type == 82) {
        return 73;
    }
    if (type == 81 || type == 83) {
        return 85;
    }
    return turret_or_self(type);
}

// A classic type takes its own correction and the carrier rules; a mod type neither (the mod tables do
// not say which classic type it stands for).
void rate_type(int type, bool classic) {
    uint32_t air    = 0;
    uint32_t ground = 0;
    if (!(classic && type_is_worthless(type))) {
        // Only the weapons are taken from d. Life still comes from the type itself, so a carrier
        // is rated as its own body firing its children's weapons.
        const int d          = classic ? weapon_source(type) : turret_or_self(type);
        const int correction = classic ? type : -1;
        // 1 stands for "no weapon of this kind" and is settled below, once both figures are known.
        air                  = 1;
        ground               = 1;
        if (units_dat.air_weapon[d] != kNoWeapon) {
            air = adjust_type_strength(correction, weapon_strength(type, units_dat.air_weapon[d]));
        }
        if (units_dat.ground_weapon[d] != kNoWeapon) {
            ground = adjust_type_strength(correction, weapon_strength(type, units_dat.ground_weapon[d]));
        }
        // A type that can fight only one way gets 0 for the other: no air weapon and a ground
        // figure of 100 end as air 0, ground 100. A type with no weapon at all keeps 1 and 1, so
        // it still counts for a little.
        if (air == 1 && ground > 1) {
            air = 0;
        } else if (ground == 1 && air > 1) {
            ground = 0;
        }
    }
    tables.air[static_cast<size_t>(type)]    = air;
    tables.ground[static_cast<size_t>(type)] = ground;
}

// Types outside the table, negative ones included, rate 0 instead of reading past the end.
uint32_t table_value(const std::vector<uint32_t>& table, int type) {
    return type >= 0 && static_cast<size_t>(type) < table.size() ? table[static_cast<size_t>(type)] : 0;
}

// Current life in whole points. Hit points are kept in 256ths and rounded up, so a unit with any
// left counts at least 1: a raw value of 1 gives 1, and 10240 gives 40. Shields are rounded down.
int32_t whole_life(const CUnit* unit) {
    int32_t life = (unit->hit_points + 255) >> 8;
    if (units_dat.shields_enabled[unit->unit_type]) {
        life += unit->shields >> 8;
    }
    return life;
}

// Full life on the same scale as whole_life. unit_max_shields is added without a shift because it
// is already in whole points, unlike the unit's current shields.
int32_t full_life(const CUnit* unit) {
    int32_t life = unit_max_hit_points(unit) >> 8;
    if (units_dat.shields_enabled[unit->unit_type]) {
        life += unit_max_shields(unit);
    }
    return life;
}

}  // namespace

// Combines a weapon's range and damage rate with the life of the type that carries it. An invalid
// weapon or a type without life rates 0.
uint32_t weapon_strength(int type, int weapon) {
    if (!weapon_is_valid(weapon)) {
        return 0;
    }
    // A judgement of the type, not of a unit: the type's own figures, whoever would own it.
    uint64_t life = static_cast<uint64_t>(units_dat.hit_points[type] >> 8);
    if (units_dat.shields_enabled[type]) {
        life += units_dat.shields[type];
    }
    if (life == 0) {
        return 0;
    }
    // A weapon table with cooldown 0 would divide by zero: it fires as often as cooldown 1 allows.
    const uint64_t cooldown = std::max<uint64_t>(weapons_dat.cooldown[weapon], 1);
    const uint64_t hit =
        static_cast<uint64_t>(weapons_dat.damage[weapon]) * weapons_dat.damage_factor[weapon];
    // The range is divided by the cooldown in whole numbers before the damage comes in: range 128,
    // cooldown 15 and hit 6 give 8 x 6 = 48. With 40 life the second term is (40 x 819) >> 8 =
    // 127, and strength_root(175) makes that a strength of 100.
    const uint64_t rate  = static_cast<uint64_t>(weapons_dat.max_range[weapon]) / cooldown * hit;
    const uint64_t extra = (life * ((hit * 2048) / cooldown)) >> 8;
    return strength_root(rate + extra);
}

uint32_t strength_root(uint64_t sum) {
    // floor(sqrt(v) x 7.58) = floor(sqrt(v x 758^2) / 100) = floor(isqrt(v x 758^2) / 100): the integer
    // square root never crosses a multiple of 100 that the real one does not. Below the limit v x 758^2
    // fits in 64 bits easily.
    const uint64_t v = std::min(sum, kStrengthSumLimit - 1);
    return static_cast<uint32_t>(isqrt(v * 758 * 758) / 100);
}

void build_strength_tables() {
    // The tables have room for the classic types even when the type count is smaller, since the
    // first loop writes all of them. Slots that neither loop reaches keep 0.
    const size_t room = static_cast<size_t>(std::max<int>(unit_type_count_value, kClassicUnitTypes));
    tables.air.assign(room, 0);
    tables.ground.assign(room, 0);
    for (int type = 0; type < kClassicUnitTypes; ++type) {
        rate_type(type, true);
    }
    for (int type = kFirstModUnitType; type < unit_type_count_value; ++type) {
        rate_type(type, false);
    }
}

uint32_t type_air_strength(int type) {
    return table_value(tables.air, type);
}

uint32_t type_ground_strength(int type) {
    return table_value(tables.ground, type);
}

// The strength of a unit's type as this unit carries it, before life is considered. The kind says
// whether air or ground targets are meant.
uint32_t unit_type_strength(const CUnit* unit, int kind) {
    const int type  = unit->unit_type;
    uint32_t  value = 0;
    if (type == kTypeShelter) {
        uint32_t space = 0;
        for (uint32_t id : unit->loaded_units) {
            const CUnit* cargo = id != 0 ? unit_from_id(static_cast<UnitId>(id)) : nullptr;
            if (cargo != nullptr) {
                space += units_dat.space_required[cargo->unit_type];
            }
        }
        // Each point of space carried counts as one unit of type 0, whatever is really inside:
        // cargo of space 1, 1 and 2 gives four times type 0's figure. An empty shelter gives 0.
        value = space * (kind == kStrengthAir ? type_air_strength(0) : type_ground_strength(0));
    } else {
        value = kind == kStrengthAir ? type_air_strength(type) : type_ground_strength(type);
    }
    if ((units_dat.flags[type] & kTypeSpellcaster) && !(unit->status & kUnitHallucination)) {
        // Energy is kept in 256ths, so a caster with 200 whole points gains 100. The gain is the
        // same for both kinds, and a hallucination gets none.
        value += (unit->energy >> 8) / 2;
    }
    return value;
}

// Scales the type's figure by the share of life left: 100 with 30 of 40 life gives 75. Full life
// is taken as at least 1 to keep the division defined.
uint32_t unit_strength(const CUnit* unit, int kind) {
    if (type_is_worthless(unit->unit_type)) {
        return 0;
    }
    const int32_t full = std::max<int32_t>(full_life(unit), 1);
    const int32_t life = whole_life(unit);
    // A hallucination counts like the real unit until it is hurt, then for nothing. Current life
    // rounds up and full life rounds down, so rounding alone cannot make an unhurt unit look
    // damaged.
    if ((unit->status & kUnitHallucination) && life < full) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(unit_type_strength(unit, kind)) *
                                 static_cast<uint64_t>(std::max<int32_t>(life, 0)) /
                                 static_cast<uint64_t>(full));
}

// Stores both figures in the 16-bit fields that the recounts read. They are a snapshot: later
// changes of life, energy or cargo do not show in them until this runs again.
void update_unit_strength(CUnit* unit) {
    unit->air_strength    = static_cast<uint16_t>(unit_strength(unit, kStrengthAir));
    unit->ground_strength = static_cast<uint16_t>(unit_strength(unit, kStrengthGround));
}

// --- threats and per-region sums ---

namespace {

constexpr int kTypeMineLayer     = 2;  // counts its carried mines
constexpr int kTypeMissileCaller = 1;  // while calling a strike (orders 123..129) it is the threat
constexpr int kTypeLeader        = 34;
constexpr int kTypeHarasser      = 8;  // goes for gatherers first
constexpr int kTypeHeavySiege    = 30;
constexpr int kTypeShieldBearer  = 84;

// The place a guard watches and the room around a unit that still counts as its region.
constexpr int32_t kGuardWatch    = 192;
constexpr int32_t kAttackerReach = 288;
constexpr int32_t kRegionMargin  = 288;
// Half the side of the square searched around a region's centre: 512 across for a player's own
// units, 1024 for enemies nearby.
constexpr int32_t kOwnUnitsHalf  = 256;
constexpr int32_t kNearEnemyHalf = 512;

bool is_carrier_of_cargo(int type) {
    return type == 11 || type == 42 || type == 57 || type == 69;
}

uint32_t cargo_space(const CUnit* unit) {
    uint32_t space = 0;
    for (uint32_t id : unit->loaded_units) {
        const CUnit* cargo = id != 0 ? unit_from_id(static_cast<UnitId>(id)) : nullptr;
        if (cargo != nullptr) {
            space += units_dat.space_required[cargo->unit_type];
        }
    }
    return space;
}

// An idle gatherer: a worker standing in its type's idle order, with nothing to carry back.
bool unit_is_idle_gatherer(const CUnit* unit) {
    return (units_dat.flags[unit->unit_type] & kTypeWorker) && !(unit->status & kUnitHarvesting) &&
           unit->order_id == units_dat.idle_order[unit->unit_type];
}

bool within_of_point(const CUnit* unit, int32_t x, int32_t y, int32_t reach) {
    return approx_distance(unit->position_x, x, unit->position_y, y) <= reach;
}

// Scores how much a candidate is worth shooting at: high for much strength behind little life.
// Worthless types and damaged hallucinations get 0 and critters 1, below the least score of an
// ordinary unit that can move.
int64_t target_score(const CUnit* attacker, const CUnit* candidate, int kind) {
    const int type = candidate->unit_type;
    if (type_is_worthless(type) || hallucination_is_damaged(candidate)) {
        return 0;
    }
    if (unit_is_critter(candidate)) {
        return 1;
    }
    int64_t o = unit_type_strength(candidate, kind);
    // While it calls a strike the type's own strength is replaced by a flat 1000. The other cases
    // add to the strength instead: three carried mines add 300, and cargo of four spaces adds 400.
    if (type == kTypeMissileCaller && candidate->order_id >= 123 && candidate->order_id <= 129) {
        o = 1000;
    } else if (type == kTypeMineLayer) {
        o += 100 * int64_t{candidate->variant1.mines.mine_count};
    } else if (is_carrier_of_cargo(type)) {
        o += 100 * int64_t{cargo_space(candidate)};
    } else if (type == kTypeHeavySiege) {
        o += o / 4;
    } else if (type == kTypeLeader) {
        o += kind == kStrengthAir ? type_air_strength(0) : type_ground_strength(0);
    } else if (type == kTypeShieldBearer) {
        o += 50;
    }
    const int32_t life  = std::max<int32_t>(whole_life(candidate), 1);
    // Strength is weighed against remaining life: 100 with 40 life scores 320, and the same
    // strength with 200 life only 64. Life is held to at least 1 above, so the division is
    // defined.
    int64_t       score = o * 128 / life;
    // Units with no strength, or too little for their life, still get a rank: those that can move
    // come before those that cannot.
    if (score == 0) {
        score = (candidate->status & kUnitCanMove) ? 2 : 1;
    }
    if (attacker != nullptr && attacker->unit_type == kTypeHarasser && unit_is_idle_gatherer(candidate) &&
        (candidate->status & kUnitCanMove)) {
        // Added after the division by life, so the full 1000 counts however healthy the gatherer
        // is.
        score += 1000;
    }
    return score;
}

// Decides whether a candidate stands where the attacker may care about it. Without an attacker
// only the region counts; with one, a candidate outside the region also passes when its box is
// within 288 of the attacker's.
bool passes_place(const CUnit* attacker, const CUnit* candidate, int region) {
    int32_t post_x = 0;
    int32_t post_y = 0;
    if (attacker != nullptr && ai_record_kind(attacker) == kAiLinkGuard &&
        guard_position(attacker, &post_x, &post_y)) {
        // A guard judges by its post, not by where it stands now. Outside the post's region a
        // target passes only if both it and the guard are within 192 of the post, which keeps the
        // guard from being drawn away.
        return unit_region(candidate) == region_at(post_x, post_y) ||
               (within_of_point(candidate, post_x, post_y, kGuardWatch) &&
                within_of_point(attacker, post_x, post_y, kGuardWatch));
    }
    return unit_region(candidate) == region ||
           (attacker != nullptr && unit_box_distance(attacker, candidate) <= kAttackerReach);
}

// Sorts out what cannot or should not be shot at: units that are not enemies, invincible ones,
// cloaked ones the player does not detect, and damaged hallucinations. Critters pass without being
// enemies, except for a player whose script flag is set. The tests on what the attacker can do are
// skipped when there is none.
bool is_candidate(int player, const CUnit* attacker, const CUnit* u) {
    const bool critter = unit_is_critter(u);
    if (!critter && !unit_is_enemy_of(player, u)) {
        return false;
    }
    if ((u->status & kUnitInvincible) || ((u->status & kUnitCloakBits) && !unit_detected_by(u, player)) ||
        hallucination_is_damaged(u)) {
        return false;
    }
    if (attacker != nullptr && !unit_can_attack_unit(attacker, u, false)) {
        return false;
    }
    if (critter && ai_script_flag_set(player)) {
        return false;
    }
    return attacker == nullptr || !ai_unit_gives_up_target(attacker, u);
}

// The units whose boxes meet the region's bounding box and that stand in the region.
CUnit** units_in_region(int region) {
    int32_t l = 0;
    int32_t t = 0;
    int32_t r = 0;
    int32_t b = 0;
    region_bounds(static_cast<uint16_t>(region), &l, &t, &r, &b);
    CUnit** found = find_units_in_rect(FinderRect{l, t, r, b});
    finder_filter_result(
        found, [](CUnit* u, void* data) { return unit_region(u) == *static_cast<const int*>(data); },
        &region);
    return found;
}

uint16_t larger_stored(const CUnit* u) {
    return std::max(u->air_strength, u->ground_strength);
}

}  // namespace

// Picks the best-scoring unit from a finder result and releases that result, so the caller must
// neither pop it nor use it afterwards. A null list gives null and pops nothing.
CUnit* find_region_target(int player, CUnit* attacker, int region, CUnit** units, int kind) {
    CUnit*  best       = nullptr;
    int64_t best_score = -1;
    for (CUnit** at = units; at != nullptr && *at != nullptr; ++at) {
        CUnit* u = *at;
        if (!is_candidate(player, attacker, u) || !passes_place(attacker, u, region)) {
            continue;
        }
        const int64_t score = target_score(attacker, u, kind);
        // Starting from -1 lets a candidate with score 0 win when there is no better one. On equal
        // scores the unit found first is kept.
        if (score > best_score) {
            best       = u;
            best_score = score;
        }
    }
    if (units != nullptr) {
        finder_pop_result();
    }
    return best;
}

void region_threat_targets(int player, int region, CUnit** air, CUnit** ground) {
    // find_region_target's choice for both kinds over one gathering of the region's units: without an
    // attacker whether a unit counts does not depend on the kind, and only its score does.
    CUnit*  best[2]       = {};
    // Both arrays are indexed by kind, so this relies on kStrengthAir and kStrengthGround being 0
    // and 1.
    int64_t best_score[2] = {-1, -1};
    CUnit** units         = units_in_region(region);
    for (CUnit** at = units; *at != nullptr; ++at) {
        CUnit* u = *at;
        if (!is_candidate(player, nullptr, u) || !passes_place(nullptr, u, region)) {
            continue;
        }
        for (const int kind : {kStrengthAir, kStrengthGround}) {
            const int64_t score = target_score(nullptr, u, kind);
            if (score > best_score[kind]) {
                best[kind]       = u;
                best_score[kind] = score;
            }
        }
    }
    finder_pop_result();
    *air    = best[kStrengthAir];
    *ground = best[kStrengthGround];
}

// Proposes a target for a unit with an AI link, or null without one. Soldiers take the threat kept
// for them instead of searching, and get none when they are not mobile; the other link kinds
// search around their region.
CUnit* unit_region_target(CUnit* unit, int kind) {
    if (unit == nullptr || unit->ai == nullptr) {
        return nullptr;
    }
    if (unit->ai->kind == kAiLinkSoldier) {
        if (!unit_is_mobile_soldier(unit)) {
            return nullptr;
        }
        return kind == kStrengthAir ? soldier_air_threat(unit) : soldier_ground_threat(unit);
    }
    const int region = unit_region(unit);
    int32_t   l      = 0;
    int32_t   t      = 0;
    int32_t   r      = 0;
    int32_t   b      = 0;
    region_bounds(static_cast<uint16_t>(region), &l, &t, &r, &b);
    // The box is wider than the region so that it can hold units outside the region but within the
    // attacker's reach, which passes_place lets through. find_region_target pops the result.
    CUnit** found = find_units_in_rect(
        FinderRect{l - kRegionMargin, t - kRegionMargin, r + kRegionMargin, b + kRegionMargin});
    return find_region_target(unit->owner, unit, region, found, kind);
}

CUnit* ai_air_proposal(CUnit* unit) {
    return unit_region_target(unit, kStrengthAir);
}

CUnit* ai_ground_proposal(CUnit* unit) {
    return unit_region_target(unit, kStrengthGround);
}

// Sums the present strength of enemies standing in the region itself, either the flying ones or
// those on the ground. Each counts with the larger of its two figures, worked out afresh and not
// read from the stored fields.
uint32_t enemy_strength_near(int player, int region, bool air) {
    uint32_t sum   = 0;
    CUnit**  found = units_in_region(region);
    for (CUnit** at = found; *at != nullptr; ++at) {
        const CUnit* u = *at;
        if (unit_is_enemy_of(player, u) && ((u->status & kUnitInAir) != 0) == air) {
            sum += std::max(unit_strength(u, kStrengthAir), unit_strength(u, kStrengthGround));
        }
    }
    finder_pop_result();
    return sum;
}

// Rebuilds, for each computer player, the enemy strength in each region from one walk over the
// visible units. enemy_air is the strength of enemies that fly, not their strength against air; a
// captain answers it with its own air figures.
void recount_enemy_strength() {
    const int     players = ai_players_in_play();
    const int32_t count   = captain_count();
    // The computer players and their arrays, looked up once: the walk below asks them for every unit.
    struct Counter {
        int        player;
        AiCaptain* captains;
    };
    std::vector<Counter> counters;
    for (int p = 0; p < players; ++p) {
        AiCaptain* array = captain_array_of(p);
        for (int32_t r = 1; array != nullptr && r < count; ++r) {
            // Only the sums there are make a write for the state hash to read again.
            if (array[r].enemy_air != 0 || array[r].enemy_ground != 0) {
                note_captain_written(&array[r]);
                array[r].enemy_air    = 0;
                array[r].enemy_ground = 0;
            }
        }
        const PlayerSlot* slot = get_player_slot(player_slots, p);
        // This test comes after the clearing above, so a player whose slot is no longer a
        // computer's loses its old sums but gathers no new ones.
        if (array != nullptr && slot != nullptr && slot->type == kSlotComputerGame) {
            counters.push_back(Counter{p, array});
        }
    }
    // Who is whose enemy by owner: one table per recount instead of a look-up per unit and player. The
    // neutral player's units count for their sprite's player, so they keep the full test.
    const size_t k = counters.size();
    if (k == 0) {
        return;  // no computer player counts anything
    }
    std::vector<uint8_t> hostile(static_cast<size_t>(kMaxPlayerSlots) * k, 0);
    for (int owner = 0; owner < kMaxPlayerSlots; ++owner) {
        for (size_t i = 0; i < k; ++i) {
            // An alliance entry of 0 means hostile. Each owner has a row of k entries: with three
            // counters, owner 2 against counter 1 is at 2 x 3 + 1 = 7.
            hostile[static_cast<size_t>(owner) * k + i] =
                *player_alliance_entry(counters[i].player, owner) == 0;
        }
    }
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        // Each unit counts once per hostile player, with the larger of its stored figures. Units
        // stored as 0, such as the worthless types, drop out before the costlier region look-up.
        const uint16_t s = larger_stored(u);
        if (s == 0 || unit_is_dying(u)) {
            continue;
        }
        const uint16_t region = unit_region(u);
        if (region >= count) {
            continue;
        }
        const bool     air     = (u->status & kUnitInAir) != 0;
        const bool     neutral = u->owner == kNeutralPlayer;
        // The owner is held to the last row so that a larger value cannot read past the table. For
        // the neutral player the row is not consulted.
        const uint8_t* enemy_of =
            &hostile[static_cast<size_t>(std::min<int>(u->owner, kMaxPlayerSlots - 1)) * k];
        for (size_t i = 0; i < k; ++i) {
            const Counter& j = counters[i];
            if (j.player == u->owner || (neutral ? !unit_is_enemy_of(j.player, u) : enemy_of[i] == 0)) {
                continue;
            }
            // The sums are 16-bit and wrap, as the classic tables do.
            AiCaptain& c   = j.captains[region];
            uint16_t&  sum = air ? c.enemy_air : c.enemy_ground;
            sum            = static_cast<uint16_t>(sum + s);
            note_captain_written(&c);
        }
    }
}

// With near unset this reads the captain's sums from the last recount, flying and ground together,
// and gives 0 where there is no captain. With near set it searches a square around the region's
// centre, which may take in units of neighbouring regions, and adds their stored strengths.
uint32_t region_enemy_strength(int player, int region, bool near) {
    if (!near) {
        const AiCaptain* c = captain_at(player, region);
        return c == nullptr ? 0 : uint32_t{c->enemy_air} + c->enemy_ground;
    }
    int32_t x = 0;
    int32_t y = 0;
    region_center_xy(static_cast<uint16_t>(region), &x, &y);
    uint32_t sum   = 0;
    CUnit**  found = find_units_in_rect(
         FinderRect{x - kNearEnemyHalf, y - kNearEnemyHalf, x + kNearEnemyHalf, y + kNearEnemyHalf});
    for (CUnit** at = found; *at != nullptr; ++at) {
        if (unit_is_enemy_of(player, *at)) {
            sum += larger_stored(*at);
        }
    }
    finder_pop_result();
    return sum;
}

namespace {

// The census of the open sweep: a stamp per player and region, the current one where a unit stands.
struct OwnUnitCensus {
    bool                  open       = false;
    bool                  taken      = false;
    uint32_t              generation = 0;
    int32_t               regions    = 0;
    int32_t               players    = 0;
    std::vector<uint32_t> stamps;
};

OwnUnitCensus census;

void take_own_unit_census() {
    const int32_t regions = captain_count();
    const int32_t players = ai_players_in_play();
    // Raising the generation makes all old stamps stale without clearing them. The array is
    // refilled when its dimensions change or when the counter wraps to 0, since 0 is the value of
    // a slot never stamped.
    if (regions != census.regions || players != census.players || ++census.generation == 0) {
        census.regions    = regions;
        census.players    = players;
        census.generation = 1;
        census.stamps.assign(static_cast<size_t>(regions) * static_cast<size_t>(players), 0);
    }
    // Every unit in use, whatever its state: the recount's finder answer holds no other.
    for (const RecordList<CUnit>* list :
         {&unit_table.visible_list, &unit_table.hidden_list, &unit_table.dead_list}) {
        for (const CUnit* u = list->head; u != nullptr; u = u->next) {
            // The owner first: the neutral player's resources are many of the units, and the region is a
            // look-up in the map's tiles.
            if (u->owner >= players) {
                continue;
            }
            const uint16_t region = unit_region(u);
            if (region < regions) {
                census.stamps[static_cast<size_t>(u->owner) * static_cast<size_t>(regions) + region] =
                    census.generation;
            }
        }
    }
    census.taken = true;
}

}  // namespace

// Opening only marks the census as wanted; the units are walked at the first question. Later
// questions get answers from that moment, so a unit that changes region afterwards goes unnoticed
// until the census is opened again.
void open_own_unit_census() {
    census.open  = true;
    census.taken = false;
}

void close_own_unit_census() {
    census.open  = false;
    census.taken = false;
}

// False means that no unit of the player stood in the region when the census was taken. True is
// only a "maybe": it is also the answer when the census is closed or the player or region is
// outside it, so callers must still look for themselves.
bool own_units_may_stand_in(int player, int region) {
    if (!census.open) {
        return true;
    }
    if (!census.taken) {
        take_own_unit_census();
    }
    if (player < 0 || player >= census.players || region < 0 || region >= census.regions) {
        return true;
    }
    return census.stamps[static_cast<size_t>(player) * static_cast<size_t>(census.regions) +
                         static_cast<size_t>(region)] == census.generation;
}

// Rebuilds a captain's own strength, in its region and overall, then lifts its needs to match the
// enemy there. The enemy sums are read and not refreshed.
void recount_captain_strength(AiCaptain* captain) {
    if (captain == nullptr) {
        return;
    }
    note_captain_written(captain);
    captain->ground_here  = 0;
    captain->air_here     = 0;
    captain->ground_total = 0;
    captain->air_total    = 0;
    auto add              = [captain](const CUnit* u, bool here) {
        captain->air_total    = static_cast<uint16_t>(captain->air_total + u->air_strength);
        captain->ground_total = static_cast<uint16_t>(captain->ground_total + u->ground_strength);
        if (here) {
            captain->air_here    = static_cast<uint16_t>(captain->air_here + u->air_strength);
            captain->ground_here = static_cast<uint16_t>(captain->ground_here + u->ground_strength);
        }
    };
    for (const AiSoldier* s = captain->soldiers; s != nullptr;
         s                  = reinterpret_cast<const AiSoldier*>(s->link.next)) {
        // Soldiers inside a building count neither here nor in the totals; those elsewhere on the
        // map count in the totals only.
        if (s->unit != nullptr && !(s->unit->status & kUnitInBuilding)) {
            add(s->unit, unit_region(s->unit) == captain->region);
        }
    }
    const bool script = ai_script_flag_set(captain->player);
    // The census spares the box search for regions where the player has no unit. After a "maybe"
    // the loop still checks owner, building state and region for each unit found.
    if (script && own_units_may_stand_in(captain->player, captain->region)) {
        int32_t x = 0;
        int32_t y = 0;
        region_center_xy(captain->region, &x, &y);
        CUnit** found = find_units_in_rect(
            FinderRect{x - kOwnUnitsHalf, y - kOwnUnitsHalf, x + kOwnUnitsHalf, y + kOwnUnitsHalf});
        for (CUnit** at = found; *at != nullptr; ++at) {
            const CUnit* u = *at;
            if (u->owner == captain->player && !(u->status & kUnitInBuilding) &&
                unit_region(u) == captain->region) {
                add(u, true);
            }
        }
        finder_pop_result();
    }
    // A need only rises to what the enemy has (half again for a player that does not follow its scripts
    // closely); it never wraps past the 16 bits it is kept in.
    auto rise = [script](uint16_t& need, uint16_t enemy) {
        // An enemy sum of 101 asks for 101 with the script flag and for 151 without it. The sum is
        // taken in 32 bits, so 50000 gives 75000, which is then cut to 65535 instead of wrapping.
        const uint32_t wanted = script ? enemy : uint32_t{enemy} + enemy / 2;
        if (need < wanted) {
            need = static_cast<uint16_t>(std::min<uint32_t>(wanted, 0xFFFF));
        }
    };
    rise(captain->need_air, captain->enemy_air);
    rise(captain->need_ground, captain->enemy_ground);
    // A cap of 0 means no limit. It is applied after the rise, so it also pulls down a need that
    // was already above it.
    const uint16_t cap = ai_player(captain->player)->need_cap;
    if (cap != 0) {
        captain->need_air    = std::min(captain->need_air, cap);
        captain->need_ground = std::min(captain->need_ground, cap);
    }
}
