/*
 * Chooses whom a unit attacks, how it answers being hit, and where it heads when chasing or
 * fleeing. A search collects enemies into numbered classes in one shared record, and the finders
 * then take a member of the lowest class that is not empty. Being hit mostly fills in auto_target,
 * which the later choosing functions weigh against the present order target and a fresh search.
 * Computer units go through ai_unit_pick_target, which also weighs targets proposed by their AI,
 * and they give up on targets they failed to catch. Orders go out through unit_attack_target,
 * which keeps a subunit in step with its base.
 */
#include "units/combat/CUnitTargeting.h"

#include <algorithm>
#include <climits>

#include "base/game_random.h"
#include "map/los.h"
#include "motion/CFlingy.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "port/game/port_vision.h"
#include "port/svc/svc_modes.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/Bullets.h"
#include "units/combat/CUnitAttackOrders.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitWeapons.h"
#include "units/combat/combat_events.h"
#include "units/core/AiUnitRecord.h"
#include "units/core/CUnitCargoSlots.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/events/unit_ai_notices.h"
#include "units/events/unit_work_events.h"
#include "units/finder/UnitSearch.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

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

// One shared instance serves every search, so a visitor that started another gather would wipe the
// one in progress. Results must be read before the next gather.
Proposal proposal;

constexpr int     kTypeBurrowedAttacker  = 103;  // fights only while burrowed
constexpr int     kTypeSiegeAttacker     = 30;   // a computer's one changes mode to reach far targets
constexpr int     kTypeSiegeMode         = 5;    // whose attack order it takes then
constexpr int     kOrderSiegeMode        = 99;
constexpr int     kOrderFlee             = 6;
constexpr int     kOrderAttackUnit       = 10;
constexpr int     kOrderWaitForTransport = 96;
constexpr int     kOrderPatrol           = 152;
constexpr int32_t kSiegeSearchRadius     = 512;
// The tiles around an unseen attacker that its victim's owner sees: a shape of one tile.
constexpr int kRevealRange = 1;

// The point 3 x the chaser's own stopping distance ahead of a moving target, when that lies on the map.
void lead_point(const CUnit* chaser, const CUnit* target, int32_t* x, int32_t* y) {
    if (!(target->movement_flags & kFlingyMoving) || target->sprite == nullptr) {
        return;
    }
    // The halt distance carries 8 fraction bits, which are dropped before the tripling: 2815 >> 8
    // is 10, giving 30 pixels ahead. The cast relies on a CUnit beginning with its CFlingy part.
    const int32_t         ahead = 3 * (flingy_halt_distance(reinterpret_cast<const CFlingy*>(chaser)) >> 8);
    const DirectionVector v     = direction_to_vector(target->velocity_direction, ahead);
    const int32_t         lx    = target->sprite->x + v.x;
    const int32_t         ly    = target->sprite->y + v.y;
    if (lx >= 0 && ly >= 0 && lx < map_size.width_pixels && ly < map_size.height_pixels) {
        *x = lx;
        *y = ly;
    }
}

// Search test for unit_attack_target. The present order target is left out, so a match means that
// something else can be hit from where the unit stands.
bool enemy_already_in_range(CUnit* c, void* data) {
    const CUnit* u = static_cast<CUnit*>(data);
    return c != u && c != u->order_target_unit && unit_is_enemy_of_unit(u, c) &&
           !unit_is_hidden_from(c, u->owner) && unit_can_attack_unit(u, c, true) &&
           unit_in_weapon_range(u, c);
}

// Returns the first living unit in slot order, or null for an empty container. At most 8 slots are
// read, even when the type's space value is larger.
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

// Files each acceptable enemy under its class. It returns false on every path, accepted or not, so
// that the search goes on through all candidates instead of stopping at the first.
bool visit_candidate(CUnit* c, void*) {
    CUnit* a = proposal.attacker;
    if (c == a || c->sprite == nullptr || !sprite_visible_to(c->sprite, a->owner) ||
        !unit_can_attack_unit(a, c, true) || !unit_is_enemy_of_unit(a, c)) {
        return false;
    }
    // A candidate inside the minimum range is too close to be fired at. Zero means there is no
    // minimum, and the test is skipped.
    if (proposal.min_range != 0 && unit_in_range_of_unit(a, static_cast<uint32_t>(proposal.min_range), c)) {
        return false;
    }
    if (!unit_in_range_of_unit(a, static_cast<uint32_t>(proposal.acquire_range), c)) {
        return false;
    }
    // A weapon holder that cannot turn gets only targets its present facing allows. The ground
    // weapon value is capped at kNoWeapon before it is passed on.
    CUnit* w = unit_weapon_holder(a);
    if (!(w->status & kUnitCanTurn) &&
        !unit_facing_allows_weapon(w, std::min<int>(units_dat.ground_weapon[w->unit_type], kNoWeapon),
                                   c->sprite->x, c->sprite->y)) {
        return false;
    }
    // The same rule as ai_unit_gives_up_target: a computer's ground unit ignores an enemy marked
    // as not worth chasing until that enemy is within weapon range.
    if (player_is_computer(a->owner) && !(a->status & kUnitInAir) && !unit_in_weapon_range(a, c) &&
        (c->status & kUnitChaseGivenUp)) {
        return false;
    }
    const int k = attack_target_class(a, c);
    // A full class drops further candidates, so the finders choose among the first
    // kTargetClassMembers found, in search order. Without this bound the write would run past the
    // array.
    if (proposal.counts[k] < kTargetClassMembers) {
        proposal.members[k][proposal.counts[k]++] = c;
    }
    return false;
}

void gather(CUnit* attacker, int32_t range, int32_t min_range) {
    proposal.attacker      = attacker;
    proposal.acquire_range = range;
    proposal.min_range     = min_range;
    // The counts alone mark which members are valid. Old pointers stay in the member table, so
    // nothing may read past a class's count.
    for (int32_t& c : proposal.counts) {
        c = 0;
    }
    if (attacker->sprite != nullptr) {
        // The search reaches 64 pixels beyond the range, and visit_candidate then makes the exact
        // range test between the two units. With a range of 256 the search covers 320.
        find_unit_near_point(attacker->sprite->x, attacker->sprite->y, range + 64, visit_candidate, nullptr);
    }
}

// Lower classes are better targets, so the first one with a member wins. Returns -1 when the
// search found nothing.
int best_class() {
    for (int k = 0; k < kTargetClasses; ++k) {
        if (proposal.counts[k] != 0) {
            return k;
        }
    }
    return -1;
}

}  // namespace

bool unit_same_region_group(const CUnit* a, const CUnit* b) {
    // Without regions or without a sprite there is nothing to compare, and the answer is then
    // true, so missing data does not count as separation.
    if (region_count() == 0 || a->sprite == nullptr || b->sprite == nullptr) {
        return true;
    }
    return region_group(region_at(a->sprite->x, a->sprite->y)) ==
           region_group(region_at(b->sprite->x, b->sprite->y));
}

// Ranks a target from 0, the most urgent, to 5, and kTargetClasses must cover that span. An
// unarmed building gives 4, and 5 while it is unfinished. A container holding a unit that can hit
// the attacker gives 0 for the carried unit, then 1 because the shot must go at the container.
int attack_target_class(const CUnit* attacker, const CUnit* target) {
    const CUnit* judged = target;
    if (target->unit_type == kTypeContainer) {
        if (const CUnit* carried = first_carried(target)) {
            judged = carried;
        }
    } else if (target->unit_type == 35 || target->unit_type == 36 || target->unit_type == 59 ||
               target->unit_type == 97) {
        // These types share the last class whatever they can do, so a finder takes one only when
        // every better class is empty.
        return 5;
    }
    int k = 4;
    // Tested before the attack check, so a worker ranks 2 even when it could hit the attacker.
    if (units_dat.flags[judged->unit_type] & kTypeWorker) {
        k = 2;
    } else if (unit_can_attack_unit(judged, attacker, true)) {
        k = 0;
    } else if (unit_has_weapon(judged)) {
        k = 2;
    } else if (judged->status & kUnitCanMove) {
        k = 3;
    }
    // One step down for a unit still under construction or for a carried unit judged in its
    // container's place. Both together still cost a single step.
    if (!(judged->status & kUnitCompleted) || judged != target) {
        ++k;
    }
    // Only the top class is lowered here. An armed enemy inside an area effect ranks 1, behind
    // those that are not in one.
    if (k == 0 && (judged->status & kUnitInAreaEffect)) {
        k = 1;
    }
    return k;
}

// Takes the nearest member of the best class, so a distant enemy that can shoot back beats an idle
// one close by. Equal distances keep the one found first. Returns null when nothing qualifies.
CUnit* find_attack_target(CUnit* attacker) {
    // The range is counted in tiles of 32 pixels until the gather call. A seek range of 6 inside a
    // building becomes 8 tiles, or 256 pixels.
    int range = unit_seek_range(attacker);
    if (attacker->status & kUnitInBuilding) {
        range += 2;
    } else if (attacker->ai != nullptr) {
        range = std::max<int>(range, units_dat.sight_range[attacker->unit_type]);
    }
    const int ground = unit_ground_weapon(attacker);
    const int air    = unit_air_weapon(attacker);
    int32_t   min    = 0;
    // With two weapons the smaller minimum applies, so a target that is too close for one of them
    // but not for the other stays a candidate. This value goes to the search unscaled, unlike the
    // range.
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
    // A computer's unit of this type goes for the member with the most total health instead of the
    // nearest. Ties keep the earlier one.
    if (attacker->ai != nullptr && attacker->unit_type == 47) {
        for (int i = 1; i < proposal.counts[k]; ++i) {
            if (unit_total_health(members[i]) > unit_total_health(best)) {
                best = members[i];
            }
        }
        return best;
    }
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

// Like find_attack_target, but it applies no minimum range, does not widen a computer unit's range
// to its sight, and picks at random within the best class.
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
    // A lone candidate is returned without a random draw, so the random sequence moves on only
    // when there is a choice to make.
    if (proposal.counts[k] == 1) {
        return proposal.members[k][0];
    }
    return proposal.members[k][game_random(19) % proposal.counts[k]];
}

// Skips buildings, flyers, invincible units and types with one particular movement flag value. A
// unit that is itself in an area effect gets null without a search.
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

bool unit_under_threat(CUnit* unit) {
    if (unit->sprite == nullptr) {
        return false;
    }
    // The roles are reversed here: each enemy found is tested as the attacker of this unit. It
    // must be detected by the unit's owner, able to hit the unit and already in its own weapon
    // range, within 512 pixels.
    return find_unit_near_point(
               unit->sprite->x, unit->sprite->y, 512,
               [](CUnit* c, void* data) {
                   CUnit* u = static_cast<CUnit*>(data);
                   return c != u && unit_is_enemy_of_unit(u, c) && unit_detected_by(c, u->owner) &&
                          unit_can_attack_unit(c, u, true) && unit_in_weapon_range(c, u);
               },
               unit) != nullptr;
}

// Searches the whole map, and kNoUnitType accepts every type. The unit must have a sprite, since
// its position is the centre of the search.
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
    if (candidate == current || candidate == nullptr || !unit_is_enemy_of_unit(unit, candidate)) {
        return false;
    }
    if (current == nullptr) {
        return true;
    }
    if (unit_can_attack_unit(unit, current, true) && unit_is_enemy_of_unit(unit, current)) {
        return unit_in_weapon_range(unit, candidate) && !unit_in_weapon_range(unit, current);
    }
    return true;
}

namespace {

// Records the target without giving an order; unit_attack_auto_target or unit_choose_attack_target
// acts on it later. A real subunit gets the same target, so that base and turret agree.
void take_auto_target(CUnit* unit, CUnit* target) {
    unit->auto_target = target;
    if (unit->subunit != nullptr && unit_type_is_subunit(unit->subunit)) {
        unit->subunit->auto_target = target;
    }
}

// A point a ground unit can walk to: in its own group of regions and, for a computer player's unit, what
// its computer player's reachability check allows (a human player's unit has no such check to ask).
bool point_reachable_for(CUnit* unit, int32_t x, int32_t y) {
    if (region_count() != 0 && unit->sprite != nullptr &&
        region_group(region_at(x, y)) != region_group(region_at(unit->sprite->x, unit->sprite->y))) {
        return false;
    }
    return unit->ai == nullptr || unit_ai_notices.unit_safe_route_to(unit, x, y);
}

// The owner of a unit that was hit sees where the shot came from, one tile around it.
void reveal_attacker_to(int owner, const CUnit* attacker) {
    const bool in_air = (attacker->status & kUnitInAir) != 0;
    // The first eight players are named by a plain bit mask, so player 3 gives 8. Higher slots
    // need vision_bit and count only while extended players are on, and the neutral player gets no
    // sight.
    if (owner >= 0 && owner < 8) {
        apply_unit_sight(attacker->sprite->x, attacker->sprite->y, in_air, 1u << owner, kRevealRange);
    } else if (extended_players_enabled && owner != kNeutralPlayer && owner < kMaxPlayerSlots) {
        apply_unit_sight_extended(attacker->sprite->x, attacker->sprite->y, in_air, vision_bit(owner),
                                  kRevealRange);
    }
}

// A computer player's guard flees only from its post: away from it, it is already on its way somewhere.
bool stands_at_guard_post(const CUnit* unit) {
    int32_t x = 0;
    int32_t y = 0;
    // A unit without a guard post passes. One with a post must stand on it to the exact pixel.
    return !ai_guard_post(unit->ai, &x, &y) || (unit->position_x == x && unit->position_y == y);
}

}  // namespace

// Sorts the answer to a hit into one of four: ignore it, surface, remember the attacker, or flee.
// The tests run in that order, and fleeing is left to units that cannot hit back and to workers.
void unit_react_to_attacker(CUnit* unit, CUnit* attacker) {
    const int type = unit->unit_type;
    if (type == 35) {
        return;
    }
    const bool burrowed = (unit->status & kUnitBurrowed) != 0;
    if (burrowed && unit->dot_timer == 0 && type != kTypeBurrowedAttacker) {
        // A burrowed unit that cannot be reached by a lasting effect comes up to meet its attacker.
        if (units_dat.flags[type] & kTypeBurrowable) {
            burrowed_unit_attacked.raise({unit});
        }
        return;
    }
    const bool building = (units_dat.flags[type] & kTypeBuilding) != 0;
    const bool worker   = (units_dat.flags[type] & kTypeWorker) != 0;
    // A building takes the attacker as its target even when it cannot hit it, since fleeing is no
    // choice for it. A worker never stops here and goes on to the flee tests.
    if (building || (!worker && unit_can_attack_unit(unit, attacker, true))) {
        take_auto_target(unit, attacker);
        return;
    }
    // While burrowed, this type goes on to flee only when it belongs to a computer and its
    // dot_timer has run out.
    if (type == kTypeBurrowedAttacker && burrowed && (unit->ai == nullptr || unit->dot_timer != 0)) {
        return;
    }
    // A subunit's own order says little about what the pair is doing, so the base's order decides.
    // The bound check must come before the table lookup that uses the order as its index.
    const CUnit* base  = unit_type_is_subunit(unit) && unit->subunit != nullptr ? unit->subunit : unit;
    const int    order = base->order_id;
    if (order >= kOrderRoom || orders_dat.fleeable[order] == 0 || !(unit->status & kUnitCanMove) ||
        !stands_at_guard_post(unit) || unit_cover_chance(unit) >= 255) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    // flee_point always writes both values. When no escape point is reachable they are the unit's
    // own position, so the flee order then leads nowhere.
    flee_point(&x, &y, attacker, unit);
    order_unit_with_target(unit, kOrderFlee, order_target_at_point(x, y));
}

// Steps straight away from the attacker, trying the longest distance first and shorter ones when a
// ground unit cannot walk there. A unit that is not on the ground takes the 192 pixel step
// untested.
void flee_point(int32_t* x, int32_t* y, const CUnit* attacker, CUnit* unit) {
    static constexpr int32_t kFleeDistances[] = {192, 128, 64, 32, 16};
    *x                                        = unit->sprite != nullptr ? unit->sprite->x : unit->position_x;
    *y                                        = unit->sprite != nullptr ? unit->sprite->y : unit->position_y;
    if (attacker == nullptr || attacker->sprite == nullptr || unit->sprite == nullptr) {
        return;
    }
    const uint8_t direction =
        direction_to_point(attacker->sprite->x, attacker->sprite->y, unit->sprite->x, unit->sprite->y);
    const bool ground = (unit->path_flags & 0x1) != 0;
    for (int32_t distance : kFleeDistances) {
        const DirectionVector v  = direction_to_vector(direction, distance);
        // The point is clamped to the map. A unit at x 100 fleeing due west by 192 would reach -92
        // and gets 0 instead.
        const int32_t         cx = std::clamp<int32_t>(unit->sprite->x + v.x, 0, map_size.width_pixels - 1);
        const int32_t         cy = std::clamp<int32_t>(unit->sprite->y + v.y, 0, map_size.height_pixels - 1);
        if (ground && !point_reachable_for(unit, cx, cy)) {
            continue;
        }
        *x = cx;
        *y = cy;
        guard_post_chosen.raise({unit, cx, cy});
        return;
    }
}

// Entry point for a hit: it records who attacked, raises the event, shows the shooter to the
// victim's owner, lets the victim react and calls nearby comrades. Hits from the same owner are
// ignored.
void unit_notify_attacked(CUnit* unit, CUnit* attacker, bool reveal) {
    if (attacker == nullptr || attacker->owner == unit->owner) {
        return;
    }
    unit->last_attacking_player = attacker->owner;
    if (unit->ai != nullptr && unit->auto_target == nullptr) {
        take_auto_target(unit, attacker);
    }
    unit_attacked.raise({unit, attacker});
    if (reveal && attacker->sprite != nullptr && !unit_is_hidden_from(attacker, unit->owner)) {
        reveal_attacker_to(unit->owner, attacker);
    }
    // From here on the answer is aimed at the container, since a unit inside cannot be targeted
    // itself. The swap comes after the reveal, which uses the shooter's own sprite.
    if (attacker->status & kUnitInBuilding) {
        if (CUnit* container = attacker->connected_unit) {
            attacker = container;
        }
    }
    if (unit_prefer_new_target(unit, unit->auto_target, attacker)) {
        unit_react_to_attacker(unit, attacker);
    }
    // For units without an AI, armed comrades within a box of 96 pixels to each side also remember
    // the attacker. Workers, burrowed units and two types are left out, as are those already well
    // engaged.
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
        // Releases the list taken by get_units_in_rect. Any new early exit from the loop must
        // still reach this call.
        finder_pop_result();
    }
}

void unit_attack_target(CUnit* unit, CUnit* target, bool self_started, bool keep_order) {
    (void)keep_order;
    // A hangar child of this type is not attacked itself: the order goes to its parent, if it
    // still has one.
    if (target != nullptr && target->unit_type == 73 && target->variant1.hangar_child.parent != nullptr) {
        target = target->variant1.hangar_child.parent;
    }
    order_unit_at_unit(unit, units_dat.attack_unit_order[unit->unit_type], target);
    CUnit* sub = unit->subunit;
    if (sub != nullptr && unit_type_is_subunit(sub)) {
        order_unit_at_unit(sub, units_dat.attack_unit_order[sub->unit_type], target);
    }
    // This mark is what lets unit_choose_attack_target switch targets later. An attack started
    // without it keeps the target it was given.
    if (self_started) {
        unit->status |= kUnitSelfStarted;
        if (sub != nullptr) {
            sub->status |= kUnitSelfStarted;
        }
    }
    if (unit->ai == nullptr || unit->unit_type != kTypeSiegeAttacker || unit->order_id == kOrderSiegeMode ||
        target == nullptr || unit_in_weapon_range(unit, target)) {
        return;
    }
    // A computer's siege unit out of range of its target first looks for an enemy it can hit from where
    // it stands; only without one does it change mode to reach the target.
    if (find_unit_near_point(unit->sprite->x, unit->sprite->y, kSiegeSearchRadius, enemy_already_in_range,
                             unit) != nullptr) {
        if (keep_order) {
            siege_target_out_of_range.raise({unit, target});
        } else {
            // This comes back here with keep_order set to true, so a second pass that is still out
            // of range raises the event above instead of picking again. That ends the recursion
            // after one round.
            ai_unit_pick_target(unit, true, true, false);
        }
        return;
    }
    order_unit(unit, kOrderSiegeMode);
    // The attack order is looked up for the siege mode type because the unit still has its old
    // type here. It is queued so that the mode change runs first.
    queue_unit_order_at_unit(unit, units_dat.attack_unit_order[kTypeSiegeMode], target, false);
}

// Starts an attack on the remembered target for a unit without an AI and returns true. In every
// other case, computer units included, the remembered target is cleared.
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

// Re-evaluates the target of an attack the unit started itself. The score is the class of the best
// target so far, lower being better, and an order target of class 0 in range ends the work at
// once.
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
    if (t != nullptr && unit_can_attack_unit(unit, t, true) && !ai_unit_gives_up_target(unit, t)) {
        const int k = attack_target_class(unit, t);
        if (k == 0 && unit_in_weapon_range(unit, t)) {
            return;
        }
        best  = t;
        // A class 0 target out of range counts as 1, so that one already in range, or another
        // class 0 enemy found by the search, can replace it.
        score = k == 0 ? 1 : k;
    }
    CUnit* a = unit->auto_target;
    if (a != nullptr) {
        if (unit_can_attack_unit(unit, a, true) && unit_is_enemy_of_unit(unit, a) &&
            !ai_unit_gives_up_target(unit, a)) {
            int k = attack_target_class(unit, a);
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
    if (best == nullptr || score != 0) {
        // A computer unit's own picker comes first, and when it succeeds it has already set the
        // target, so nothing below may overwrite it.
        if (unit->ai != nullptr && ai_unit_pick_target(unit, false, true, false)) {
            return;
        }
        CUnit* found = find_attack_target(unit);
        if (found != nullptr && attack_target_class(unit, found) < score) {
            best = found;
        } else if (best != nullptr && !unit_can_attack_unit(unit, best, true)) {
            return;
        }
    }
    // When neither an old target nor a search result remains, best is null and this clears the
    // order target.
    unit->order_target_unit = best;
    CUnit* sub              = unit->subunit;
    // The turret follows only while it runs its own attack order or 107, the default from
    // hold_position_order_for_type. Under other orders its target is left alone.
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

void unit_drop_target_if_allied(CUnit* unit) {
    if (unit->order_target_unit != nullptr && !unit_is_enemy_of_unit(unit, unit->order_target_unit)) {
        unit->order_target_unit = nullptr;
    }
}

namespace {

bool attacks_under_inherited_order(const CUnit* u) {
    return u->order_id < kOrderRoom && orders_dat.subunit_inheritance[u->order_id] != 0;
}

void drop_if_targeting(CUnit* holder_of, CUnit* unit) {
    // Looks at the unit that really holds the weapon, so a turret aiming at the unit is caught as
    // well as a plain attacker.
    CUnit* holder = unit_weapon_holder(holder_of);
    if (holder->order_target_unit == unit && attacks_under_inherited_order(holder) &&
        !unit_is_enemy_of_unit(holder, unit)) {
        holder->order_target_unit = nullptr;
    }
}

}  // namespace

// Works both ways: first the unit's own target, then every hidden or visible unit that aims at it.
// Targets held under an order without subunit inheritance stay as they are.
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

bool unit_target_unreachable(CUnit* unit, const CUnit* target) {
    if (!(unit->path_flags & 0x1) || target == nullptr || target->sprite == nullptr) {
        return false;
    }
    return !point_reachable_for(unit, target->sprite->x, target->sprite->y);
}

// Needs the mark that give_up_chase puts on a target. Within weapon range the mark is ignored,
// because no chase is needed then.
bool ai_unit_gives_up_target(const CUnit* unit, const CUnit* target) {
    return player_is_computer(unit->owner) && !(unit->status & kUnitInAir) &&
           (target->status & kUnitChaseGivenUp) && !unit_in_weapon_range(unit, target);
}

void unit_lead_move_target(CUnit* unit, int32_t* x, int32_t* y) {
    const CUnit* t = unit->move_target_unit;
    if (t != nullptr) {
        lead_point(unit, t, x, y);
    }
}

void unit_chase_point(CUnit* unit, const CUnit* target, int32_t* x, int32_t* y) {
    *x = target->sprite != nullptr ? target->sprite->x : unit->order_target_x;
    *y = target->sprite != nullptr ? target->sprite->y : unit->order_target_y;
    // A target the owner cannot see is not led, so the chase heads for its plain position. Without
    // a sprite the last ordered point is used.
    if (target->sprite != nullptr && sprite_visible_to(target->sprite, unit->owner)) {
        lead_point(unit, target, x, y);
    }
}

void unit_lead_chase(CUnit* unit, CUnit* target) {
    int32_t x = 0;
    int32_t y = 0;
    unit_chase_point(unit, target, &x, &y);
    set_move_target_point(unit, x, y);
}

namespace {

bool passes_pick_tests(CUnit* unit, CUnit* c, bool allow_harmless, bool avoid_unreachable) {
    return c != nullptr && !(avoid_unreachable && unit_target_unreachable(unit, c)) &&
           unit_can_attack_unit(unit, c, true) && (allow_harmless || !unit_is_critter(c));
}

// The auto target of a computer unit stays while it still fights this unit's side (a shelter always
// counts) and the unit can hit it.
bool auto_target_holds(CUnit* unit, const CUnit* a, bool allow_harmless, bool avoid_unreachable) {
    if (unit_is_disabled(a)) {
        return false;
    }
    if (a->unit_type != kTypeContainer &&
        (a->order_target_unit == nullptr || a->order_target_unit->owner != unit->owner)) {
        return false;
    }
    if (avoid_unreachable && unit_target_unreachable(unit, a)) {
        return false;
    }
    return unit_can_attack_unit(unit, a, true) && (allow_harmless || !unit_is_critter(a));
}

// Stops the unit where it stands, marks the quarry so that computer ground units leave it alone
// out of range, and drops it as a target. move_target_unit must not be null, which the caller
// checks.
void give_up_chase(CUnit* unit) {
    CUnit* chased = unit->move_target_unit;
    if (unit->sprite != nullptr) {
        unit->move_target_x = unit->sprite->x;
        unit->move_target_y = unit->sprite->y;
    }
    unit->move_target_unit = nullptr;
    unit->status &= ~kUnitMoveGaveUp;
    chased->status |= kUnitChaseGivenUp;
    // This comparison must come before the order target is cleared, or a remembered target equal
    // to it would survive.
    if (unit->auto_target == unit->order_target_unit) {
        unit->auto_target = nullptr;
    }
    unit->order_target_unit = nullptr;
    if (unit->subunit != nullptr) {
        unit->subunit->order_target_unit = nullptr;
    }
}

}  // namespace

// Compares two targets by a fixed ladder: usable, armed, able to hit this unit, in weapon range,
// nearer. Either may be null, and the result is null when neither is usable.
CUnit* pick_better_target(CUnit* unit, CUnit* first, CUnit* second) {
    auto usable = [unit](CUnit* c) {
        return c != nullptr && unit_can_attack_unit(unit, c, true) && !ai_unit_gives_up_target(unit, c);
    };
    // A container counts as armed while it carries units, who fire from it.
    auto armed = [](const CUnit* c) {
        return unit_has_weapon(c) || (c->unit_type == kTypeContainer && transport_has_cargo(c));
    };
    if (!usable(first)) {
        first = nullptr;
    }
    if (!usable(second)) {
        second = nullptr;
    }
    if (first == nullptr || second == nullptr) {
        return first != nullptr ? first : second;
    }
    if (!armed(first) && armed(second)) {
        return second;
    }
    if (!armed(second) && armed(first)) {
        return first;
    }
    const bool first_hits  = unit_can_attack_unit(first, unit, false);
    const bool second_hits = unit_can_attack_unit(second, unit, false);
    if (!first_hits && second_hits) {
        return second;
    }
    if (!second_hits && first_hits) {
        return first;
    }
    // The first argument is favoured: if both are in range it wins even at 150 pixels against 60,
    // and it also wins a tie in distance. Callers therefore pass the target they would rather keep
    // first.
    if (unit_in_weapon_range(unit, first)) {
        return first;
    }
    if (unit_in_weapon_range(unit, second)) {
        return second;
    }
    const auto distance = [unit](const CUnit* c) {
        return approx_distance(unit->position_x, c->position_x, unit->position_y, c->position_y);
    };
    return distance(second) < distance(first) ? second : first;
}

// Returns true when the unit ends up with a target, even one it already had, and false when the
// caller should look elsewhere. Candidates are the current target, the AI's proposal and the
// remembered target; a search of its own is the last resort.
bool ai_unit_pick_target(CUnit* unit, bool keep_order, bool allow_harmless, bool avoid_unreachable) {
    if (unit->ai == nullptr || !unit_has_weapon(unit) || first_queued_order(unit) == kOrderPatrol) {
        return false;
    }
    if (unit->order_id == kOrderWaitForTransport) {
        if (unit->auto_target == nullptr && first_queued_order(unit) == kOrderAttackUnit) {
            return false;
        }
        // A unit waiting for transport considers only targets it can reach without the ride,
        // whatever the caller asked for.
        avoid_unreachable = true;
    }
    // This must run before the current target is read below, since it clears order_target_unit and
    // so keeps an abandoned enemy from being picked again as the current one.
    if (unit->order_target_unit != nullptr && (unit->status & kUnitCanMove) &&
        unit_at_move_target(unit) == 2 && unit->move_target_unit != nullptr &&
        unit_is_enemy_of_unit(unit, unit->move_target_unit)) {
        give_up_chase(unit);
    }
    // The AI is asked first for the proposal matching the unit's own element, air or ground, then
    // for the other. This local name hides the shared search record, which find_attack_target
    // still uses.
    CUnit* proposal = (unit->status & kUnitInAir) ? unit_ai_notices.ai_air_proposal(unit)
                                                  : unit_ai_notices.ai_ground_proposal(unit);
    if (proposal == nullptr) {
        proposal = (unit->status & kUnitInAir) ? unit_ai_notices.ai_ground_proposal(unit)
                                               : unit_ai_notices.ai_air_proposal(unit);
    }
    if (!passes_pick_tests(unit, proposal, allow_harmless, avoid_unreachable)) {
        proposal = nullptr;
    }
    CUnit* current = unit->order_target_unit;
    // The order target counts only under an order that subunits inherit; with other orders the
    // field may hold a unit that is not being attacked. The bound check protects the table lookup.
    if (current != nullptr &&
        (unit->order_id >= kOrderRoom || orders_dat.subunit_inheritance[unit->order_id] == 0 ||
         !passes_pick_tests(unit, current, allow_harmless, avoid_unreachable))) {
        current = nullptr;
    }
    CUnit* remembered = unit->auto_target;
    if (remembered != nullptr && !auto_target_holds(unit, remembered, allow_harmless, avoid_unreachable)) {
        unit->auto_target = nullptr;
        remembered        = nullptr;
    }
    CUnit* pick = pick_better_target(unit, pick_better_target(unit, current, proposal), remembered);
    // A pick more than 512 pixels away is compared with a fresh search, so that a closer enemy is
    // not passed by on the way.
    if (pick != nullptr && (program_rules_apply() || game_is_extended()) &&
        !unit_in_weapon_range(unit, pick) && unit_box_distance(unit, pick) > 512) {
        CUnit* near = find_attack_target(unit);
        if (passes_pick_tests(unit, near, allow_harmless, avoid_unreachable)) {
            pick = pick_better_target(unit, pick, near);
        }
    }
    if (pick == nullptr) {
        if (!unit_ai_notices.ai_allows_search(unit)) {
            return false;
        }
        // A guard that is sent back to its post does not search. The null result then fails the
        // tests below and the function returns false.
        CUnit* found = guard_return_to_post(unit, true) ? nullptr : find_attack_target(unit);
        if (!passes_pick_tests(unit, found, allow_harmless, avoid_unreachable)) {
            return false;
        }
        // With no rival this works as a filter, turning away a found target that the unit has
        // given up chasing.
        pick = pick_better_target(unit, found, nullptr);
        if (pick == nullptr) {
            return false;
        }
    }
    // Issuing the same attack again would restart the order for nothing, so an unchanged pick ends
    // here as a success.
    if (pick == unit->order_target_unit) {
        return true;
    }
    // A unit inside a building only has its target changed. It gets no attack order, since that
    // would replace the order it runs there.
    if (unit->status & kUnitInBuilding) {
        unit->order_target_unit = pick;
    } else {
        unit_attack_target(unit, pick, true, keep_order);
    }
    const int type = unit->unit_type;
    if ((type == 72 || type == 81 || type == 82 || type == 83) && !unit_in_weapon_range(unit, pick)) {
        unit->status |= kUnitSelfTargeted;
    }
    return true;
}

// A null other stands for the unit's own order target. An enemy that can hit the unit is a threat
// only while in its weapon range, but an occupied container counts at any distance.
bool unit_is_threat(const CUnit* unit, const CUnit* other) {
    if (other == nullptr) {
        other = unit->order_target_unit;
    }
    if (other == nullptr || !unit_is_enemy_of_unit(unit, other)) {
        return false;
    }
    // A hallucination below full health has been seen taking damage and is no longer treated as a
    // threat.
    if ((other->status & kUnitHallucination) && unit_total_health(other) != unit_max_total_health(other)) {
        return false;
    }
    if (unit_can_attack_unit(other, unit, true)) {
        return unit_in_weapon_range(other, unit);
    }
    return other->unit_type == kTypeContainer && first_carried(other) != nullptr;
}

// Maps a unit type to its hold position order. Types with an attack of their own kind have
// separate orders, such as 72 giving 57, and the rest share 107.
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
