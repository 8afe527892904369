/*
 * Chooses what units attack and decides how they respond to being attacked. A search gathers
 * enemies into classes, where a lower number is a better target, and picks one from the best class
 * that has members. Attack notices store a proposed enemy in auto_target; unit_attack_auto_target
 * turns that into an order, and unit_choose_attack_target weighs it against the present target and
 * a new search. The searches share one working record, so a second search overwrites the first
 * one's candidates. The last functions drop targets that are no longer enemies and judge threats.
 */
#include "units/CUnitTargeting.h"

#include <climits>

#include "base/game_random.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "sprites/CSprite.h"
#include "svc/svc_map.h"
#include "svc/svc_unit_parts.h"
#include "svc/svc_units.h"
#include "units/CUnit.h"
#include "units/CUnitDetection.h"
#include "units/CUnitOrders.h"
#include "units/CUnitQueries.h"
#include "units/CUnitWeapons.h"
#include "units/DatTables.h"
#include "units/UnitSearch.h"
#include "units/UnitsDat.h"

namespace {

constexpr int kTypeContainer = 125;  // a bunker-like container: judged by what it carries

// The working state of one proposal: cleared at the start of each, read by nothing after it.
struct Proposal {
    CUnit*  attacker;
    int32_t acquire_range;
    int32_t min_range;
    int32_t counts[kTargetClasses];
    CUnit*  members[kTargetClasses][kTargetClassMembers];
};

// One record serves both target searches. gather refills it, and its candidates must be used
// before gather runs again.
Proposal proposal;

// Returns the first living unit on board, looking at no more than 8 slots even if the type
// provides more. Empty slots, ids that no longer lead to a unit and dying units are passed over;
// null means nobody counts as carried.
CUnit* first_carried(const CUnit* container) {
    const int slots = units_dat.space_provided[container->unit_type];
    for (int i = 0; i < slots && i < 8; ++i) {
        if (container->loaded_units[i] != 0) {
            CUnit* carried = unit_from_id(static_cast<UnitId>(container->loaded_units[i]));
            if (carried != nullptr && !unit_is_dying(carried)) {
                return carried;
            }
        }
    }
    return nullptr;
}

// Files each suitable enemy under its class. It returns false even for units it accepts, because
// true would end the search at the first match.
bool visit_candidate(CUnit* c, void*) {
    CUnit* a = proposal.attacker;
    if (c == a || c->sprite == nullptr || !sprite_visible_to(c->sprite, a->owner) ||
        !unit_can_attack_unit(a, c, true) || !unit_is_enemy_of_unit(a, c)) {
        return false;
    }
    // A minimum of 0 means none, and the check is skipped. Otherwise enemies within the minimum
    // range are too close and are left out.
    if (proposal.min_range != 0 && unit_in_range_of_unit(a, static_cast<uint32_t>(proposal.min_range), c)) {
        return false;
    }
    if (!unit_in_range_of_unit(a, static_cast<uint32_t>(proposal.acquire_range), c)) {
        return false;
    }
    // When the part that holds the weapon can't turn, only targets that its present facing allows
    // are kept.
    CUnit* w = unit_weapon_holder(a);
    if (!(w->status & kUnitCanTurn) &&
        !unit_facing_allows_weapon(w, std::min<int>(units_dat.ground_weapon[w->unit_type], kNoWeapon),
                                   c->sprite->x, c->sprite->y)) {
        return false;
    }
    // For a player of slot type 1, a unit on the ground skips targets marked as given up, unless
    // they are already within weapon range.
    if (a->owner < kClassicPlayerSlots && player_slots[a->owner].type == 1 && !(a->status & kUnitInAir) &&
        !unit_in_weapon_range(a, c) && (c->status & kUnitChaseGivenUp)) {
        return false;
    }
    const int k = attack_target_class(a, c);
    // Once a class is full, further finds are dropped, even nearer ones. The later choice is
    // therefore among the first kTargetClassMembers found.
    if (proposal.counts[k] < kTargetClassMembers) {
        proposal.members[k][proposal.counts[k]++] = c;
    }
    return false;
}

// The area searched reaches 64 beyond the range, and visit_candidate then applies the exact range
// test. The counts are reset before the sprite check, so an attacker without a sprite ends with no
// candidates instead of those of the previous search.
void gather(CUnit* attacker, int32_t range, int32_t min_range) {
    proposal.attacker      = attacker;
    proposal.acquire_range = range;
    proposal.min_range     = min_range;
    for (int32_t& c : proposal.counts) {
        c = 0;
    }
    if (attacker->sprite != nullptr) {
        find_unit_near_point(attacker->sprite->x, attacker->sprite->y, range + 64, visit_candidate, nullptr);
    }
}

int best_class() {
    for (int k = 0; k < kTargetClasses; ++k) {
        if (proposal.counts[k] != 0) {
            return k;
        }
    }
    return -1;
}

}  // namespace

// Without regions, or when either unit has no sprite, the answer is true, so missing data doesn't
// rule a pair out.
bool unit_same_region_group(const CUnit* a, const CUnit* b) {
    if (region_count() == 0 || a->sprite == nullptr || b->sprite == nullptr) {
        return true;
    }
    return region_group(region_at(a->sprite->x, a->sprite->y)) ==
           region_group(region_at(b->sprite->x, b->sprite->y));
}

// Rates a target for this attacker from 0, the best, to 5. A container is judged by the first
// living unit inside it, or by itself when there is none. Class 0 is kept for completed units that
// can strike the attacker directly.
int attack_target_class(const CUnit* attacker, const CUnit* target) {
    const CUnit* judged = target;
    if (target->unit_type == kTypeContainer) {
        if (const CUnit* carried = first_carried(target)) {
            judged = carried;
        }
    } else if (target->unit_type == 35 || target->unit_type == 36 || target->unit_type == 59 ||
               target->unit_type == 97) {
        return 5;
    }
    // Workers are tested first, so a worker gets 2 even if it could hit back. Units armed but
    // unable to hit this attacker also get 2, other mobile units 3 and the rest 4.
    int k = 4;
    if (units_dat.flags[judged->unit_type] & kTypeWorker) {
        k = 2;
    } else if (unit_can_attack_unit(judged, attacker, true)) {
        k = 0;
    } else if (unit_has_weapon(judged)) {
        k = 2;
    } else if (judged->status & kUnitCanMove) {
        k = 3;
    }
    // An unfinished unit, or one judged through its container, is one class worse: a passenger
    // able to hit the attacker makes the container 0 + 1 = 1. An unfinished unit from class 4
    // reaches 5, so the class arrays need at least six rows.
    if (!(judged->status & kUnitCompleted) || judged != target) {
        ++k;
    }
    if (k == 0 && (judged->status & kUnitInAreaEffect)) {
        k = 1;
    }
    return k;
}

// Picks the nearest member of the best class, so a distant class 0 enemy beats a close one of
// class 2. Ranges here are in steps of 32 pixels: a seek range of 7 inside a building becomes 9,
// or 288 pixels.
CUnit* find_attack_target(CUnit* attacker) {
    int range = unit_seek_range(attacker);
    if (attacker->status & kUnitInBuilding) {
        range += 2;
    } else if (attacker->ai != nullptr) {
        range = std::max<int>(range, units_dat.sight_range[attacker->unit_type]);
    }
    const int ground = unit_ground_weapon(attacker);
    const int air    = unit_air_weapon(attacker);
    int32_t   min    = 0;
    // With two weapons the smaller minimum counts, so that an enemy too close for one weapon isn't
    // lost to the other. Minima of 64 and 0 give 0.
    if (ground != kNoWeapon && air != kNoWeapon) {
        min = static_cast<int32_t>(std::min(weapons_dat.min_range[ground], weapons_dat.min_range[air]));
    } else if (ground != kNoWeapon) {
        min = static_cast<int32_t>(weapons_dat.min_range[ground]);
    } else if (air != kNoWeapon) {
        min = static_cast<int32_t>(weapons_dat.min_range[air]);
    }
    gather(attacker, range * 32, min);
    const int k = best_class();
    if (k < 0) {
        return nullptr;
    }
    CUnit** members = proposal.members[k];
    CUnit*  best    = members[0];
    // An AI unit of type 47 takes the member with the most total health and ignores distance.
    if (attacker->ai != nullptr && attacker->unit_type == 47) {
        for (int i = 1; i < proposal.counts[k]; ++i) {
            if (unit_total_health(members[i]) > unit_total_health(best)) {
                best = members[i];
            }
        }
        return best;
    }
    // The attacker's sprite can be read without a check, since gather finds nobody for a unit that
    // has none. At equal distance the member found first stays.
    int32_t best_distance = INT32_MAX;
    for (int i = 0; i < proposal.counts[k]; ++i) {
        const int32_t d = approx_distance(attacker->sprite->x, members[i]->sprite->x, attacker->sprite->y,
                                          members[i]->sprite->y);
        if (d < best_distance) {
            best_distance = d;
            best          = members[i];
        }
    }
    return best;
}

// Unlike find_attack_target, this applies no minimum range and doesn't widen the range to an AI
// unit's sight.
CUnit* find_random_attack_target(CUnit* attacker) {
    int32_t range = unit_seek_range(attacker) * 32;
    if (attacker->status & kUnitInBuilding) {
        range += 64;
    }
    gather(attacker, range, 0);
    const int k = best_class();
    if (k < 0) {
        return nullptr;
    }
    // A lone candidate is returned without drawing from game_random.
    if (proposal.counts[k] == 1) {
        return proposal.members[k][0];
    }
    return proposal.members[k][game_random(19) % proposal.counts[k]];
}

CUnit* find_nearest_ground_enemy(CUnit* unit) {
    if (unit->status & kUnitInAreaEffect) {
        return nullptr;
    }
    return find_nearest_unit_in_radius(
        unit, unit_seek_range(unit) * 32,
        [](CUnit* c, void* data) {
            const CUnit* u = static_cast<CUnit*>(data);
            return unit_is_enemy_of_unit(u, c) && !(units_dat.flags[c->unit_type] & kTypeBuilding) &&
                   !(c->status & (kUnitInAir | kUnitInvincible)) &&
                   units_dat.movement_flags[c->unit_type] != 0xC1;
        },
        unit);
}

// Asks whether an enemy that the unit's owner can detect is able to hit the unit from where it
// stands now. Only enemies found within 512 pixels are considered.
bool unit_under_threat(CUnit* unit) {
    if (unit->sprite == nullptr) {
        return false;
    }
    return find_unit_near_point(
               unit->sprite->x, unit->sprite->y, 512,
               [](CUnit* c, void* data) {
                   CUnit* u = static_cast<CUnit*>(data);
                   return c != u && unit_is_enemy_of_unit(u, c) && unit_detected_by(c, u->owner) &&
                          unit_can_attack_unit(c, u, true) && unit_in_weapon_range(c, u);
               },
               unit) != nullptr;
}

// Searches the whole map from the unit's sprite, which must exist. kNoUnitType accepts an enemy of
// any type.
CUnit* find_nearest_enemy_of_type(CUnit* unit, int type) {
    struct Want {
        CUnit* unit;
        int    type;
    } want{unit, type};
    const FinderRect whole = {0, 0, map_size.width_pixels, map_size.height_pixels};
    return find_nearest_unit_to_point_in_rect(
        unit->sprite->x, unit->sprite->y, whole,
        [](CUnit* c, void* data) {
            const Want* w = static_cast<Want*>(data);
            return (w->type == kNoUnitType || c->unit_type == w->type) && unit_is_enemy_of_unit(w->unit, c);
        },
        &want);
}

CUnit* find_armed_enemy_near(CUnit* unit) {
    return find_nearest_unit_in_radius(
        unit, 256,
        [](CUnit* c, void* data) {
            return unit_is_enemy_of_unit(static_cast<CUnit*>(data), c) && unit_has_weapon(c);
        },
        unit);
}

// --- being attacked ---------------------------------------------------------------------------------------

bool unit_prefer_new_target(const CUnit* unit, const CUnit* current, const CUnit* candidate) {
    // Decides whether an attacker should replace the present target. With no present target, or
    // one that can't be attacked or is no longer an enemy, any enemy candidate wins.
    if (candidate == current || candidate == nullptr || !unit_is_enemy_of_unit(unit, candidate)) {
        return false;
    }
    if (current == nullptr) {
        return true;
    }
    // A target that is still valid is given up only for a candidate within weapon range while the
    // target itself is out of range. This keeps a unit from switching back and forth under fire
    // from several sides.
    if (unit_can_attack_unit(unit, current, true) && unit_is_enemy_of_unit(unit, current)) {
        return unit_in_weapon_range(unit, candidate) && !unit_in_weapon_range(unit, current);
    }
    return true;
}

namespace {

// The turret gets the same proposal, so that unit and turret don't aim at different attackers.
void take_auto_target(CUnit* unit, CUnit* target) {
    unit->auto_target = target;
    if (unit->subunit != nullptr && unit_type_is_subunit(unit->subunit)) {
        unit->subunit->auto_target = target;
    }
}

}  // namespace

void unit_react_to_attacker(CUnit* unit, CUnit* attacker) {
    if (unit->unit_type == 35) {
        return;
    }
    const bool burrowed = (unit->status & kUnitBurrowed) != 0;
    // A burrowed unit ignores the attacker unless its dot_timer is running or it is of type 103.
    // Among those that react, buildings take the attacker as auto target without a check that they
    // can hit it, while workers don't take it at all.
    if (!burrowed || unit->dot_timer || unit->unit_type == 103) {
        const bool building = (units_dat.flags[unit->unit_type] & kTypeBuilding) != 0;
        const bool worker   = (units_dat.flags[unit->unit_type] & kTypeWorker) != 0;
        if (building || (!worker && unit_can_attack_unit(unit, attacker, true))) {
            take_auto_target(unit, attacker);
        }
        // Fleeing needs the free-spot and region searches of the movement layer.
        return;
    }
}

// Records who attacked, lets the victim respond and then alerts its neighbours. Hits from the
// unit's own player are ignored entirely.
void unit_notify_attacked(CUnit* unit, CUnit* attacker, bool reveal) {
    if (attacker == nullptr || attacker->owner == unit->owner) {
        return;
    }
    unit->last_attacking_player = attacker->owner;
    // This runs before the container swap below, so an AI unit without a proposal stores the
    // attacker itself, even one sitting inside a building.
    if (unit->ai != nullptr && unit->auto_target == nullptr) {
        take_auto_target(unit, attacker);
    }
    (void)reveal;  // revealing the attacker's spot is the fog layer's sight operation
    // From here on the container stands for an attacker inside it, both for the victim's response
    // and for the neighbours.
    if (attacker->status & kUnitInBuilding) {
        if (CUnit* container = attacker->connected_unit) {
            attacker = container;
        }
    }
    if (unit_prefer_new_target(unit, unit->auto_target, attacker)) {
        unit_react_to_attacker(unit, attacker);
    }
    // Units of the same owner in a box reaching 96 pixels to each side take the attacker as well,
    // if they are armed, not workers, not burrowed and would prefer it to their own proposal.
    if (unit->ai == nullptr && unit->sprite != nullptr) {
        const FinderRect r    = {unit->sprite->x - 96, unit->sprite->y - 96, unit->sprite->x + 96,
                                 unit->sprite->y + 96};
        CUnit**          list = get_units_in_rect(r);
        for (CUnit** p = list; *p != nullptr; ++p) {
            CUnit* n = *p;
            if (n == unit || n->owner != unit->owner || n->unit_type == 71 || n->unit_type == 86 ||
                (units_dat.flags[n->unit_type] & kTypeWorker) || (n->status & kUnitBurrowed) ||
                !unit_has_weapon(n) || !unit_prefer_new_target(n, n->auto_target, attacker)) {
                continue;
            }
            take_auto_target(n, attacker);
        }
        // Releases the result list of get_units_in_rect. The loop has no early return, so this is
        // reached each time; an exit added above would have to release the list too.
        finder_pop_result();
    }
}

void unit_attack_target(CUnit* unit, CUnit* target, bool self_started, bool keep_order) {
    (void)keep_order;
    // A unit of type 73 that still has a parent is not attacked itself; the order goes to the
    // parent.
    if (target != nullptr && target->unit_type == 73 && target->variant1.hangar_child.parent != nullptr) {
        target = target->variant1.hangar_child.parent;
    }
    order_unit_at_unit(unit, units_dat.attack_unit_order[unit->unit_type], target);
    CUnit* sub = unit->subunit;
    if (sub != nullptr && unit_type_is_subunit(sub)) {
        order_unit_at_unit(sub, units_dat.attack_unit_order[sub->unit_type], target);
    }
    // The mark matters later: unit_choose_attack_target changes targets only for units that carry
    // it, so a target given without it is left alone.
    if (self_started) {
        unit->status |= kUnitSelfStarted;
        if (sub != nullptr) {
            sub->status |= kUnitSelfStarted;
        }
    }
}

// Acts on the stored proposal for units without AI. In all other cases the proposal is cleared, so
// for an AI unit this drops auto_target and returns false.
bool unit_attack_auto_target(CUnit* unit) {
    CUnit* t = unit->auto_target;
    if (unit->ai == nullptr && t != nullptr && unit_is_enemy_of_unit(unit, t) &&
        unit_can_attack_unit(unit, t, true)) {
        unit_attack_target(unit, t, true, false);
        return true;
    }
    unit->auto_target = nullptr;
    return false;
}

// Compares the present target, the auto target and a fresh search by class, where the lowest score
// wins and a tie keeps the earlier choice.
void unit_choose_attack_target(CUnit* unit) {
    if (!(unit->status & kUnitSelfStarted)) {
        return;
    }
    CUnit* best  = nullptr;
    int    score = INT_MAX;
    CUnit* t     = unit->order_target_unit;
    if (t != nullptr && unit->ai != nullptr && !unit_is_enemy_of_unit(unit, t)) {
        return;
    }
    if (t != nullptr && unit_can_attack_unit(unit, t, true)) {
        const int k = attack_target_class(unit, t);
        // A class 0 target in weapon range can't be bettered, so nothing changes. Out of range it
        // scores 1, which lets only a class 0 rival replace it.
        if (k == 0 && unit_in_weapon_range(unit, t)) {
            return;
        }
        best  = t;
        score = k == 0 ? 1 : k;
    }
    CUnit* a = unit->auto_target;
    if (a != nullptr) {
        if (unit_can_attack_unit(unit, a, true) && unit_is_enemy_of_unit(unit, a)) {
            int k = attack_target_class(unit, a);
            // The same penalty applies here: against a present target of class 2, an auto target
            // of class 0 out of range scores 1 and takes over.
            if (k == 0 && !unit_in_weapon_range(unit, a)) {
                k = 1;
            }
            if (k < score) {
                best  = a;
                score = k;
            }
        } else {
            unit->auto_target = nullptr;
        }
    }
    // Only an auto target of class 0 within range reaches score 0, and then the search is skipped.
    if (best == nullptr || score != 0) {
        if (unit->ai != nullptr) {
            ai_unit_pick_target(unit);
        }
        CUnit* found = find_attack_target(unit);
        if (found != nullptr && attack_target_class(unit, found) < score) {
            best = found;
        } else if (best != nullptr && !unit_can_attack_unit(unit, best, true)) {
            return;
        }
    }
    unit->order_target_unit = best;
    // The turret follows only while it carries out its own attack order or order 107, so that
    // other turret orders keep their target.
    CUnit* sub              = unit->subunit;
    if (sub != nullptr && unit_type_is_subunit(sub) &&
        (sub->order_id == units_dat.attack_unit_order[sub->unit_type] || sub->order_id == 107)) {
        sub->order_target_unit = best;
    }
}

void unit_clear_target(CUnit* unit) {
    unit->order_target_unit = nullptr;
    if (unit->subunit != nullptr) {
        unit->subunit->order_target_unit = nullptr;
    }
}

// Applies whatever the order is, whereas unit_drop_allied_targets first checks the order's
// inheritance entry.
void unit_drop_target_if_allied(CUnit* unit) {
    if (unit->order_target_unit != nullptr && !unit_is_enemy_of_unit(unit, unit->order_target_unit)) {
        unit->order_target_unit = nullptr;
    }
}

namespace {

// The bound is tested first, because an order id of kOrderRoom or more has no entry in the table.
bool attacks_under_inherited_order(const CUnit* u) {
    return u->order_id < kOrderRoom && orders_dat.subunit_inheritance[u->order_id] != 0;
}

void drop_if_targeting(CUnit* holder_of, CUnit* unit) {
    CUnit* holder = unit_weapon_holder(holder_of);
    if (holder->order_target_unit == unit && attacks_under_inherited_order(holder) &&
        !unit_is_enemy_of_unit(holder, unit)) {
        holder->order_target_unit = nullptr;
    }
}

}  // namespace

// Works in both directions: the unit loses a target that is no longer its enemy, and units in the
// hidden and visible lists lose this unit. set_unit_owner calls it after the owner field has
// changed, since the enemy tests must see the new owner.
void unit_drop_allied_targets(CUnit* unit) {
    if (unit->order_target_unit != nullptr && attacks_under_inherited_order(unit) &&
        !unit_is_enemy_of_unit(unit, unit->order_target_unit)) {
        unit->order_target_unit = nullptr;
    }
    for (CUnit* u = first_hidden_unit(); u != nullptr; u = u->next) {
        drop_if_targeting(u, unit);
    }
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        drop_if_targeting(u, unit);
    }
}

// Passing null for other asks about the unit's own order target.
bool unit_is_threat(const CUnit* unit, const CUnit* other) {
    if (other == nullptr) {
        other = unit->order_target_unit;
    }
    if (other == nullptr || !unit_is_enemy_of_unit(unit, other)) {
        return false;
    }
    // A hallucination counts as a threat only while its total health is full.
    if ((other->status & kUnitHallucination) && unit_total_health(other) != unit_max_total_health(other)) {
        return false;
    }
    if (unit_can_attack_unit(other, unit, true)) {
        return unit_in_weapon_range(other, unit);
    }
    // A container that can't attack by itself is a threat as soon as it carries a living unit,
    // with no test of range.
    return other->unit_type == kTypeContainer && first_carried(other) != nullptr;
}

int hold_position_order_for_type(int type) {
    switch (type) {
        case 72:
        case 82:
            return 57;
        case 81:
        case 83:
            return 62;
        case 45:
        case 49:
            return 108;
        case 47:
        case 50:
            return 136;
        case 34:
            return 178;
        default:
            return 107;
    }
}
