/*
 * Turns a hit or a sighting into orders for a computer player's units. ai_unit_attacked is the
 * hub: it settles which enemy to answer, handles cloaking, burrowing and transports, spreads the
 * news through allies_join_fight and alert_captains, and leaves the unit's own choice to
 * answer_attacker. Allies and the two notice scans come back into the same hub with neighbour set,
 * which stops the call from spreading further. The fallbacks form a chain: unit_retreat_from may
 * try unit_flee_to_safety, then a plain move to a flee point. Shared state lives in the captains
 * (state, needs, flags) and in the unit's order and auto_target, so the order of the steps decides
 * which reaction wins.
 */
#include "ai/AiAttackReactions.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ai/AiGuards.h"
#include "ai/AiTownRules.h"
#include "ai/AiTowns.h"
#include "ai/AiUnitOrders.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/combat/Bullets.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/economy/CUnitConstruct.h"
#include "units/finder/UnitFinder.h"
#include "units/orders/CUnitCargo.h"
#include "units/orders/CUnitStep.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

// Orders by number.
constexpr int kOrderMove         = 6;
constexpr int kOrderMorph        = 106;
constexpr int kOrderBuildMorph   = 150;
constexpr int kOrderRepairSelf   = 33;
constexpr int kOrderUnloadAll    = 111;
constexpr int kOrderMoveUnload   = 112;
constexpr int kOrderBurrow       = 116;
constexpr int kOrderUnburrowing  = 118;
constexpr int kOrderEnterCarrier = 92;
constexpr int kOrderDetector     = 159;
constexpr int kOrderFollowArmy   = 163;
constexpr int kOrderLeaderMove   = 177;
constexpr int kOrderHarassCast   = 146;
constexpr int kOrderFieldCast    = 139;
// Casting orders a unit that only noticed an enemy keeps running.
constexpr int kCastingOrders[] = {113, 115, 119, 121, 122, 142, 143, 144, 146, 147};
// Orders a detector-type unit is free to leave for a call.
constexpr int kIdleDetectorOrders[] = {122, 156, 159, 160, 163};
// A unit on one of these orders may still cast a spell in answer_attacker, but is then left alone:
// it neither flees, retreats nor picks a target there.
constexpr int kOrderKeepsPlace[]    = {66, 6};

// Unit types by number.
constexpr int kTypeHangarChild  = 73;
constexpr int kTypeFieldCloaker = 71;
constexpr int kTypeBurrower     = 103;
constexpr int kTypeCarrier      = 72;
constexpr int kTypeLeader       = 34;
constexpr int kTypeWorkerMate   = 37;  // a worker's attacker that workers stand up to
constexpr int kTypeNeverRetreat = 35;
constexpr int kTypeShelter      = 125;
constexpr int kTypeFlyingTruck  = 42;
constexpr int kTypeHarasser     = 45;
constexpr int kTypeFieldCaster  = 107;
constexpr int kDetectorTypes[]  = {9, 84, 42};
constexpr int kFleeQuarter[]    = {8, 43, 71};   // flee at three quarters of their life
constexpr int kFleeThird[]      = {12, 70, 72};  // flee at two thirds

constexpr int kTechHarass    = 17;
constexpr int kTechField     = 4;
constexpr int kTechSelfBoost = 0;
// A self boost costs life: only against a target with this much life (whole points) left.
constexpr int32_t kBoostTargetLife = 100;

// Half sides of the square allies join from: a player that follows its scripts closely calls fewer.
constexpr int32_t kJoinHalfUnit          = 96;
constexpr int32_t kJoinHalfBuilding      = 288;
constexpr int32_t kJoinHalfUnitLoose     = 288;
constexpr int32_t kJoinHalfBuildingLoose = 576;
// A guard joins only a fight its weapon reaches from its post with this much to spare.
constexpr int32_t kGuardJoinSlack = 192;
// The scans: the disabled unit's countdown, and the two reaches of an offer.
constexpr uint8_t  kNoticeInterval = 15;
constexpr int32_t  kOfferNear      = 640;
constexpr int32_t  kOfferFar       = 1280;
constexpr uint8_t  kMarksToNotice  = 3;
constexpr uint32_t kWatchAfter     = 60;  // game seconds before an attacker's region is watched

template <size_t N>
bool one_of(int value, const int (&list)[N]) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// A type outside the table has no flags, so every class test built on this is false for it instead
// of reading past the array.
uint32_t type_flags(int type) {
    return type >= 0 && type < kUnitTypeRoom ? units_dat.flags[type] : 0;
}

// Accepts null, unlike is_building, because the attacker passed in may be absent.
bool is_worker(const CUnit* u) {
    return u != nullptr && (type_flags(u->unit_type) & kTypeWorker) != 0;
}

bool is_building(const CUnit* u) {
    return (type_flags(u->unit_type) & kTypeBuilding) != 0;
}

bool alive(const CUnit* u) {
    return u != nullptr && !unit_is_dying(u);
}

bool completed(const CUnit* u) {
    return (u->status & kUnitCompleted) != 0;
}

bool busy(const CUnit* u) {
    return (u->status & kUnitOrderLock) != 0;
}

// True for the four captain states of an army that is staging or attacking. Such soldiers call
// just their fellow soldiers and do not alert the region's captain.
bool in_army(const AiSoldier* s) {
    if (s == nullptr || s->captain == nullptr) {
        return false;
    }
    const int state = s->captain->state;
    return state == kCaptainAttack || state == kCaptainAttackLarge || state == kCaptainStage ||
           state == kCaptainAssault;
}

// Reads the hangar part of variant1, so test for the carrier type first, as both callers do.
int hangar_units(const CUnit* u) {
    return u->variant1.hangar.inside_count + u->variant1.hangar.outside_count;
}

// The nearest of the player's units (to `to`) that passes the test.
template <typename Test>
CUnit* nearest_own(int player, const CUnit* to, Test test) {
    // Walks the player's whole unit list. On equal distances the unit met first stays, and the
    // reference unit can itself be returned if it is in the list and passes the test. The
    // reference unit must have a sprite.
    CUnit*  best      = nullptr;
    int32_t best_dist = 0;
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (!alive(u) || u->sprite == nullptr || !test(u)) {
            continue;
        }
        const int32_t d = approx_distance(to->sprite->x, u->sprite->x, to->sprite->y, u->sprite->y);
        if (best == nullptr || d < best_dist) {
            best      = u;
            best_dist = d;
        }
    }
    return best;
}

// The table holds energy in whole points while units count it in 256ths, hence the shift: a cost
// of 100 is compared as 25600. The 16-bit cast holds costs up to 255 points.
bool tech_ready(const CUnit* u, int tech) {
    return tech >= 0 && tech < kTechRoom &&
           !unit_lacks_energy(u, static_cast<uint16_t>(tech_dat.energy[tech] << 8)) &&
           tech_use_allowed(tech, u->owner, u) == 1;
}

// The bound on tech comes before tech_use_allowed, so a number past the table is rejected without
// being looked up. An already cloaked unit is refused as well.
bool cloak_usable(const CUnit* u) {
    const int tech = unit_cloak_tech(u);
    return (u->status & kUnitCloaked) == 0 && tech < kTechRoom && tech_use_allowed(tech, u->owner, u) == 1;
}

// The units in the square, copied out of the finder (reactions below search the finder themselves).
std::vector<CUnit*> units_around(const CUnit* u, int32_t half) {
    std::vector<CUnit*> out;
    CUnit**             found = find_units_in_rect(
                    FinderRect{u->sprite->x - half, u->sprite->y - half, u->sprite->x + half, u->sprite->y + half});
    for (CUnit** at = found; *at != nullptr; ++at) {
        out.push_back(*at);
    }
    // The result is released before anything reacts, so a reaction that runs its own search does
    // not nest inside this one. The copied pointers stay in the vector; callers test again whether
    // each unit is alive.
    finder_pop_result();
    return out;
}

// A guard joins only a fight its weapon reaches from its post.
bool guard_reaches(const CUnit* guard, const CUnit* attacker) {
    // Distance is measured from the post, not from where the guard stands now, so a guard already
    // drawn away is not pulled further step by step. With a weapon range of 128 pixels, an
    // attacker up to 320 pixels from the post is accepted. No post or no valid weapon means no
    // joining.
    int32_t px = 0;
    int32_t py = 0;
    if (!guard_position(guard, &px, &py)) {
        return false;
    }
    // A unit with a subunit carries its weapons there, so both the weapon and its range are asked
    // of the subunit.
    const CUnit* holder = guard->subunit != nullptr ? guard->subunit : guard;
    const int    weapon = (guard->status & kUnitInAir) ? unit_air_weapon(holder) : unit_ground_weapon(holder);
    if (!weapon_is_valid(weapon)) {
        return false;
    }
    return approx_distance(px, attacker->sprite->x, py, attacker->sprite->y) <=
           unit_weapon_range(holder, weapon) + kGuardJoinSlack;
}

bool move_to_flee_point(CUnit* unit, CUnit* attacker) {
    if (attacker == nullptr || attacker->sprite == nullptr) {
        return false;
    }
    int32_t x = unit->sprite->x;
    int32_t y = unit->sprite->y;
    flee_point(&x, &y, attacker, unit);
    // flee_point rewrites the coordinates in place. If they come back unchanged there is nowhere
    // to go, and false tells the caller that no order was given.
    if (x == unit->sprite->x && y == unit->sprite->y) {
        return false;
    }
    order_unit_at_point(unit, kOrderMove, x, y);
    return true;
}

// The attacker to answer: a carrier's child stands for its carrier when U reaches it, a loaded unit for its
// transport, a unit under a cloaking field for the field's source. Null when there is none to answer.
CUnit* attacker_to_answer(CUnit* unit, CUnit* a) {
    if (a == nullptr) {
        return nullptr;
    }
    if (a->unit_type == kTypeHangarChild) {
        CUnit* parent = a->variant1.hangar_child.parent;
        // The parent is taken only if the unit can shoot it from here or walk to it. An immobile
        // unit out of the parent's range keeps answering the child.
        if (parent != nullptr && (unit_in_weapon_range(unit, parent) || (unit->status & kUnitCanMove))) {
            a = parent;
        }
    }
    if (a->status & kUnitInBuilding) {
        a = a->connected_unit;
        if (a == nullptr) {
            return nullptr;
        }
    }
    // A burrowed attacker is left as it is. For the others the nearest field source of the
    // attacker's owner is taken, and if that player has none the result is null, which ends the
    // reaction in ai_unit_attacked.
    if ((a->status & kUnitFieldCloaked) && !(a->status & kUnitBurrowed)) {
        a = nearest_own(a->owner, a, [](const CUnit* u) { return u->unit_type == kTypeFieldCloaker; });
    }
    return a;
}

// The captains' side of a hit: the region fights, the attacker's region is watched and the needs rise.
void alert_captains(CUnit* unit, CUnit* a, AiCaptain* here, bool neighbour) {
    const int  player = unit->owner;
    const int  kind   = ai_record_kind(unit);
    const bool script = ai_script_flag_set(player);
    // A guard's trouble counts for the captains only when the player's script flag is off. Units
    // with any other kind of record, or with none, change nothing here.
    const bool takes  = kind == kAiLinkSoldier || kind == kAiLinkWorker || kind == kAiLinkBuilding ||
                       (kind == kAiLinkGuard && !script);
    if (!takes || here == nullptr) {
        return;
    }
    // This runs before the watch test below, so that test already sees the new state. A captain in
    // any other state keeps it.
    if (here->state == kCaptainDefend || here->state == kCaptainWatch) {
        set_captain_state(here, kCaptainFight);
    }
    AiCaptain* there = a != nullptr ? captain_at(player, unit_region(a)) : nullptr;
    if (there == nullptr) {
        return;
    }
    if (here->state != kCaptainIdle && there->state == kCaptainIdle && game_seconds() > kWatchAfter) {
        set_captain_state(there, kCaptainWatch);
    }
    // Strengths are measured for the first report alone. Neighbours called into the same fight
    // skip this, which avoids repeating the two strength sums for each of them.
    if (!neighbour) {
        note_captain_written(there);
        there->enemy_air    = static_cast<uint16_t>(enemy_strength_near(player, there->region, true));
        there->enemy_ground = static_cast<uint16_t>(enemy_strength_near(player, there->region, false));
        note_captain_written(here);
        // Needs only rise here: a need of 300 against an enemy strength of 500 becomes 500, and a
        // later reading of 200 leaves it at 500.
        here->need_air    = std::max(here->need_air, there->enemy_air);
        here->need_ground = std::max(here->need_ground, there->enemy_ground);
    }
}

// Step 8, by the unit's order and kind: what U does about A itself.
void answer_attacker(CUnit* unit, CUnit* a, bool damaged) {
    // The tests run from strongest claim to weakest: orders that must not be broken, spells,
    // fleeing, worker rules, calling for help, attacking, and last a retreat. The first one that
    // applies usually returns, so moving a step changes which reaction wins.
    const int order = unit->order_id;
    if (order == kOrderRepairSelf || order == kOrderBuildMorph || order == kOrderMorph) {
        return;
    }
    if (!damaged && one_of(order, kCastingOrders)) {
        return;
    }
    if (classic_unit_type(unit->unit_type) == 0 && order == kOrderEnterCarrier) {
        return;
    }
    // Taken once, before the spell attempt. A locked unit may still flee or call for help below,
    // but it casts nothing and picks no new target.
    const bool is_busy = busy(unit);
    if (!is_busy && ai_cast_spells(unit, false) == 1) {
        return;
    }
    // Reads order_id afresh instead of the copy made at the top, since the spell attempt lies in
    // between.
    if (one_of(unit->order_id, kOrderKeepsPlace)) {
        return;
    }
    const int  type   = unit->unit_type;
    const bool script = ai_script_flag_set(unit->owner);
    if (damaged) {
        if (type == kTypeCarrier && hangar_units(unit) <= 2 && unit_flee_to_safety(unit)) {
            return;
        }
        // Fleeing by life applies when the attacker is unknown or cannot move, and the script flag
        // is off. A mobile attacker leaves the unit to the later steps.
        if ((a == nullptr || !(a->status & kUnitCanMove)) && !script) {
            const int32_t life = unit_total_health(unit);
            const int32_t full = unit_max_total_health(unit);
            // Fractions are compared by cross-multiplying in 64 bits, so nothing is lost to
            // division. With 200 full life, the quarter list flees at 150 (600 <= 600) but not at
            // 151; the third list flees at 133 (399 <= 400) but not at 134.
            if ((one_of(type, kFleeQuarter) && int64_t{life} * 4 <= int64_t{full} * 3) ||
                (one_of(type, kFleeThird) && int64_t{life} * 3 <= int64_t{full} * 2)) {
                if (unit_flee_to_safety(unit)) {
                    return;
                }
            }
        }
        // ai_unit_attacked has already tried to send this type underground. If that order took
        // hold, the unit is left to finish it; otherwise it backs away.
        if (type == kTypeBurrower && !(unit->status & kUnitBurrowed) && unit->order_id != kOrderBurrow &&
            unit->order_id != kOrderUnburrowing && unit_retreat_from(unit, a)) {
            return;
        }
        // The attacker stands where this unit cannot walk, so chasing it is pointless. If no flee
        // point is found, the later steps still run.
        if (!is_busy && (unit->status & kUnitCanMove) && a != nullptr && a->sprite != nullptr &&
            !unit_can_reach_point(unit, a->sprite->x, a->sprite->y) && unit_retreat_from(unit, a)) {
            return;
        }
    }
    // Already fighting this attacker: picking again would only disturb the current order.
    if (a == nullptr || a == unit->order_target_unit) {
        return;
    }
    // A worker fights back only against another worker or the one excepted type. Against anything
    // else it retreats when hit and ignores a mere sighting.
    if (is_worker(unit) && !is_worker(a) && a->unit_type != kTypeWorkerMate) {
        if (damaged) {
            unit_retreat_from(unit, a);
        }
        return;
    }
    // Placed before the busy test so that a unit locked in its order can still call for detection.
    // It does not return: the unit goes on to attack or retreat by itself.
    if (damaged && unit->ai != nullptr && unit_is_hidden_from(a, unit->owner)) {
        call_for_help(unit, a);
    }
    if (is_busy) {
        return;
    }
    if (unit_can_attack_unit(unit, a, true)) {
        // The attacker is recorded on the subunit too, so that both halves have the same candidate
        // when ai_unit_pick_target chooses.
        unit->auto_target = a;
        if (unit->subunit != nullptr) {
            unit->subunit->auto_target = a;
        }
        ai_unit_pick_target(unit, false, true, false);
        return;
    }
    if (unit->ai == nullptr) {
        return;
    }
    // A unit sent out as a detector steps away from an enemy it cannot attack, even when it was
    // not hit.
    if (unit->order_id == kOrderDetector) {
        move_to_flee_point(unit, a);
        return;
    }
    // Reached when the unit cannot attack the one who hit it. If it has another target it can
    // attack, it keeps that fight; otherwise it retreats. The leader type holds on either way.
    if (damaged && type != kTypeLeader) {
        const CUnit* t = unit->order_target_unit;
        if (t != nullptr && unit_can_attack_unit(unit, t, true)) {
            return;
        }
        unit_retreat_from(unit, a);
    }
}

// Offering U to the computer units around it: those that could hit it take it as their attacker.
void offer_unit(CUnit* u, int32_t reach, bool first_pass) {
    if (u->sprite == nullptr) {
        return;
    }
    for (CUnit* r : units_around(u, reach)) {
        // Fliers are considered in both passes. Ground units are considered only in the first
        // pass, and not when the offered unit stands in an area effect, which would draw them into
        // it. Units that already have an auto_target are passed over, and immobile ones must have
        // the offered unit in range.
        if (r == u || r->ai == nullptr || !alive(r) ||
            (!(r->status & kUnitInAir) && !(first_pass && !(u->status & kUnitInAreaEffect))) ||
            !unit_is_enemy_of_unit(r, u) || r->auto_target != nullptr || !unit_can_attack_unit(r, u, true) ||
            (!(r->status & kUnitCanMove) && !unit_in_weapon_range(r, u))) {
            continue;
        }
        ai_unit_attacked(r, u, false, true);
    }
}

}  // namespace

void ai_unit_attacked(CUnit* unit, CUnit* attacker, bool damaged, bool neighbour) {
    if (!alive(unit) || unit->sprite == nullptr || unit->owner >= ai_players_in_play() ||
        !ai_is_computer_slot(unit->owner)) {
        return;
    }
    const int player = unit->owner;
    // The stamp and the town mark are set for sightings and neighbour calls as well as for hits,
    // but only for buildings with an AI record.
    if (is_building(unit) && unit->ai != nullptr) {
        ai_player(player)->building_hit_stamp = game_seconds();
        town_mark_attacked(unit);
        // A building going up that will not survive is given up while it still refunds.
        if (damaged && attacker != nullptr && !is_worker(attacker) && !completed(unit) &&
            unit_total_health(unit) < unit_max_total_health(unit) / 4) {
            unit_cancel_construction(unit);
            return;
        }
    }
    CUnit* a = attacker_to_answer(unit, attacker);
    // Two kinds of null must be told apart: no attacker at all lets the reaction go on, so a
    // damaged unit can still flee, while an attacker that resolves to nobody ends it here.
    if (attacker != nullptr && a == nullptr) {
        return;
    }
    if (damaged) {
        if (cloak_usable(unit)) {
            unit_begin_cloak(unit);
        }
        if (unit->unit_type == kTypeBurrower && !(unit->status & kUnitBurrowed) &&
            unit->order_id != kOrderBurrow) {
            order_unit(unit, kOrderBurrow);
        }
    }
    AiSoldier* soldier = soldier_of(unit);
    // The first contact of a mobile soldier moves its whole army on from the plain attack state.
    // in_army accepts both states, so the result just below is the same either way.
    if (soldier != nullptr && soldier->captain->state == kCaptainAttack && unit_is_mobile_soldier(unit)) {
        set_captain_state(soldier->captain, kCaptainAttackLarge);
    }
    const bool army   = in_army(soldier);
    bool       skip_c = false;
    if (damaged && unit_is_transport(unit) && (unit->status & kUnitCanMove)) {
        // A loaded transport puts its cargo down and does nothing else. The order is not given
        // again while it is already unloading, so repeated hits do not restart it.
        if (transport_has_cargo(unit)) {
            if (unit->order_id != kOrderUnloadAll) {
                order_unit(unit, kOrderUnloadAll);
            }
            return;
        }
        const bool fled = ai_record_kind(unit) == kAiLinkGuard ? guard_return_to_post(unit, false)
                                                               : unit_flee_to_safety(unit);
        if (fled) {
            return;
        }
        // An empty transport that found nowhere to go still reaches its own answer below, but
        // under the script flag it raises neither allies nor captains.
        skip_c = ai_script_flag_set(player);
    }
    AiCaptain* here = captain_of_unit(unit);
    if (!skip_c) {
        // The neighbour test is what ends the recursion: a unit called by an ally or a scan does
        // not call its own allies.
        if (!neighbour && a != nullptr) {
            allies_join_fight(unit, a, army);
        }
        if (!army) {
            alert_captains(unit, a, here, neighbour);
        }
    }
    if (here != nullptr) {
        note_captain_written(here);
        // Regions with this flag are passed over when a staging region is chosen for an attack, so
        // armies do not gather where the player is being hit.
        here->flags |= kCaptainAttacked;
    }
    // Unfinished units still bring allies and alert the captain, but take no order for themselves.
    if (!completed(unit)) {
        return;
    }
    answer_attacker(unit, a, damaged);
}

void allies_join_fight(CUnit* unit, CUnit* attacker, bool army_only) {
    if (unit->sprite == nullptr || attacker == nullptr || attacker->sprite == nullptr) {
        return;
    }
    const bool    script = ai_script_flag_set(unit->owner);
    const bool    big    = is_building(unit);
    // For a unit the square is 192 pixels wide under the script flag and 576 without it; for a
    // building it is 576 and 1152.
    const int32_t half   = script ? (big ? kJoinHalfBuilding : kJoinHalfUnit)
                                  : (big ? kJoinHalfBuildingLoose : kJoinHalfUnitLoose);
    for (CUnit* r : units_around(unit, half)) {
        // Soldiers do not need to be able to hit the attacker: one it could hit reacts too, and
        // may retreat. A burrowed unit that cannot fight back is left hidden, and workers join
        // only against a worker.
        if (r == unit || r->owner != unit->owner || !alive(r) || (is_worker(r) && !is_worker(attacker)) ||
            r->unit_type == kTypeFieldCloaker ||
            !(unit_can_attack_unit(r, attacker, true) ||
              (unit_can_attack_unit(attacker, r, true) && !(r->status & kUnitBurrowed)))) {
            continue;
        }
        if (army_only) {
            if (!in_army(soldier_of(r))) {
                continue;
            }
            ai_unit_attacked(r, attacker, false, true);
        }
        if (ai_record_kind(r) == kAiLinkGuard && !guard_reaches(r, attacker)) {
            continue;
        }
        ai_unit_attacked(r, attacker, false, true);
    }
}

void call_for_help(CUnit* unit, CUnit* attacker) {
    if (unit->ai == nullptr || unit->sprite == nullptr) {
        return;
    }
    const int player = unit->owner;
    // Set before any search, so the request stands even if no detector or caster can be sent now.
    set_ai_player_flag(player, kAiLendDetector);
    AiCaptain* captain = nullptr;
    // A soldier asks its own captain, wherever it has strayed. A guard asks the captain of the
    // region its post is in. Other units have no captain here and go straight to the player-wide
    // search.
    if (const AiSoldier* s = soldier_of(unit)) {
        captain = s->captain;
    } else if (ai_record_kind(unit) == kAiLinkGuard) {
        int32_t x = 0;
        int32_t y = 0;
        if (guard_position(unit, &x, &y)) {
            captain = captain_at(player, region_at(x, y));
        }
    }
    // The captain's own detector settles the call: no caster is sent in addition.
    if (captain != nullptr && captain->detector != nullptr) {
        order_unit_at_unit(captain->detector, kOrderDetector, unit);
        return;
    }
    CUnit* detector = nearest_own(player, unit, [](const CUnit* u) {
        return one_of(u->unit_type, kDetectorTypes) &&
               !(u->unit_type == kTypeFlyingTruck && transport_has_cargo(u)) && u->blind == 0 &&
               one_of(u->order_id, kIdleDetectorOrders);
    });
    // Searched for now but ordered last, because a field cast below takes precedence. It stays
    // null unless there is an attacker this unit could fight.
    CUnit* harasser = nullptr;
    if (attacker != nullptr && unit_can_attack_unit(unit, attacker, true) &&
        attacker->unit_type != kTypeBurrower) {
        harasser = nearest_own(player, unit, [](const CUnit* u) {
            return u->unit_type == kTypeHarasser &&
                   !unit_lacks_energy(u, order_energy_cost(kOrderHarassCast)) &&
                   tech_use_allowed(kTechHarass, u->owner, u) == 1;
        });
    }
    const bool worth_a_field = (unit->unit_type == kTypeShelter && transport_has_cargo(unit)) ||
                               (unit_has_weapon(unit) && !is_worker(unit));
    if (attacker != nullptr && worth_a_field) {
        // Takes the first ready caster in list order, not the nearest. One already on its way to
        // cast is skipped, so a second call picks another. Once one is sent, the detector and
        // harasser found above are not used.
        for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
            if (alive(u) && u->unit_type == kTypeFieldCaster && completed(u) && tech_ready(u, kTechField) &&
                u->order_id != kOrderFieldCast) {
                order_unit_at_unit(u, kOrderFieldCast, attacker);
                return;
            }
        }
    }
    if (detector != nullptr) {
        order_unit_at_point(detector, kOrderFollowArmy, unit->sprite->x, unit->sprite->y);
    }
    // A harasser is found only when an attacker was given, so the pointer can be read here without
    // its own null test. Both this unit and the detector may be sent by one call.
    if (harasser != nullptr && attacker->sprite != nullptr) {
        order_unit_at_point(harasser, kOrderHarassCast, attacker->sprite->x, attacker->sprite->y);
    }
}

bool unit_retreat_from(CUnit* unit, CUnit* attacker) {
    if (unit == nullptr || unit->sprite == nullptr || !(unit->status & kUnitCanMove) ||
        unit->order_id == kOrderUnburrowing || unit->unit_type == kTypeNeverRetreat ||
        (unit->unit_type == kTypeBurrower && (unit->status & kUnitBurrowed))) {
        return false;
    }
    const uint32_t flags  = type_flags(unit->unit_type);
    // A hallucination of a caster is treated as an ordinary unit and goes straight to the flee
    // point.
    const bool     caster = (flags & kTypeSpellcaster) && !(unit->status & kUnitHallucination);
    // The hangar limit here is 4, against 2 in answer_attacker: a carrier with three or four
    // children left does not flee at the hit itself, but heads for a defended region once it has
    // to retreat. If no region is found, the flee point is used.
    if ((caster || unit->unit_type == kTypeFlyingTruck ||
         (unit->unit_type == kTypeCarrier && hangar_units(unit) <= 4)) &&
        unit_flee_to_safety(unit)) {
        return true;
    }
    return move_to_flee_point(unit, attacker);
}

bool unit_flee_to_safety(CUnit* unit) {
    if (unit == nullptr || unit->ai == nullptr || unit->sprite == nullptr) {
        return false;
    }
    const int player = unit->owner;
    auto      safe   = [player](const AiCaptain* c) {
        return c != nullptr && (c->state == kCaptainDefend || c->state == kCaptainWatch) &&
               player_has_base_unit_at(player, c->region);
    };
    // A unit already in such a region gets false, not true: no order was given, and the caller
    // goes on to fight or retreat locally.
    if (safe(captain_of_unit(unit))) {
        return false;
    }
    AiCaptain* best      = nullptr;
    int32_t    best_dist = 0;
    const int  count     = captain_count();
    // Region 0 is not a candidate. The cheap state and distance tests come first, so the base
    // lookup in the lambda runs only for a region that would beat the best so far.
    for (int r = 1; r < count; ++r) {
        AiCaptain* c = captain_at(player, r);
        if (c == nullptr || (c->state != kCaptainDefend && c->state != kCaptainWatch)) {
            continue;
        }
        int32_t x = 0;
        int32_t y = 0;
        region_center_xy(static_cast<uint16_t>(r), &x, &y);
        const int32_t d = approx_distance(unit->sprite->x, x, unit->sprite->y, y);
        if ((best == nullptr || d < best_dist) && safe(c)) {
            best      = c;
            best_dist = d;
        }
    }
    if (best == nullptr) {
        return false;
    }
    // The old record is dropped before the new one is made, so the soldier does not belong to two
    // captains. Guards and other units keep their record and just move.
    if (soldier_of(unit) != nullptr) {
        ai_forget_unit(unit);
        assign_soldier(best, unit, true);
    }
    int32_t x = 0;
    int32_t y = 0;
    region_center_xy(best->region, &x, &y);
    int order = kOrderMove;
    // A transport that was unloading carries on doing so at the destination, where a plain move
    // would lose that intent.
    if (unit->order_id == kOrderUnloadAll || unit->order_id == kOrderMoveUnload) {
        order = kOrderMoveUnload;
    } else if (unit->unit_type == kTypeLeader) {
        order = kOrderLeaderMove;
    }
    order_unit_at_point(unit, order, x, y);
    return true;
}

void notice_disabled_unit(CUnit* unit) {
    if (unit == nullptr || unit->order_timer != 0) {
        return;
    }
    // The countdown restarts before the state is tested, so a unit that is not disabled also waits
    // before it is looked at again.
    unit->order_timer = kNoticeInterval;
    if (unit->lock_timer != 0 || unit->stun_timer != 0 || (unit->status & kUnitInAreaEffect)) {
        offer_unit(unit, kOfferNear, true);
    }
}

void notice_marked_unit(CUnit* unit) {
    if (unit == nullptr) {
        return;
    }
    CUnit* offered = unit;
    // Four marks or more offer the unit itself, even a hangar child. With three or fewer, only a
    // child whose parent is known goes on, and it offers that parent.
    if (unit->armour_debuff_count <= kMarksToNotice) {
        CUnit* parent = unit->unit_type == kTypeHangarChild ? unit->variant1.hangar_child.parent : nullptr;
        // Once per frame over all units: the unit step clears the mark at the frame's start.
        if (parent == nullptr || unit_step_state.frame_alert) {
            return;
        }
        unit_step_state.frame_alert = true;
        offered                     = parent;
    }
    // The near scan may bring ground units and fliers, the far one fliers alone. Units that took a
    // target in the first scan are skipped in the second.
    offer_unit(offered, kOfferNear, true);
    offer_unit(offered, kOfferFar, false);
}

void ai_use_self_boost(CUnit* unit) {
    CUnit*    t       = unit->order_target_unit;
    const int classic = classic_unit_type(unit->unit_type);
    // Hit points are kept in 256ths and the maximum in whole points. With a maximum of 40 the unit
    // needs at least 20 left (5120 * 2 = 40 * 256). It also must not be boosted already, and the
    // target must be in range and able to hit back.
    if ((classic != 0 && classic != 32) || t == nullptr || unit->haste_timer != 0 ||
        int64_t{unit->hit_points} * 2 < int64_t{unit_max_hp(unit)} * 256 ||
        !unit_can_attack_unit(t, unit, true) || !unit_in_weapon_range(unit, t) ||
        tech_use_allowed(kTechSelfBoost, unit->owner, unit) != 1 || unit_total_health(t) < kBoostTargetLife) {
        return;
    }
    unit_self_boost(unit);
}

void ai_cloak_unit(CUnit* unit) {
    if (cloak_usable(unit)) {
        unit_begin_cloak(unit);
    }
}
