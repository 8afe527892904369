/*
 * Gathers units for a computer player's captains, by moving soldiers and guards that can be spared
 * and by requesting new ones. One pass over the captains measures each against a need, its own or
 * that of the captain at its target region, or against the attack force it is staging, and closes
 * with requests for transports. Borrowing picks the nearest fitting unit, rebinds it and recounts
 * the captain that lost it. The rest serves building types 124 and 125 through flags on the
 * captains: marking sets them, the spot search clears them one at a time, and building requests go
 * out while one is set. Walks over captains start at region 1.
 */
#include "ai/AiReinforce.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "ai/AiAttacks.h"
#include "ai/AiLevel.h"
#include "ai/AiRequests.h"
#include "ai/AiTownRules.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "base/player_slot.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitWeapons.h"
#include "units/orders/CUnitCargo.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr int kShelterType        = 125;
constexpr int kAddonSiteType      = 124;
constexpr int kHeavyGunnerType    = 32;  // the shelter's preferred tenant, one per shelter
constexpr int kGunnerType         = 0;
constexpr int kOrderEnterCarrier  = 92;
constexpr int kOrderMorphing      = 106;
constexpr int kOrderBuildingMorph = 150;

// A small region is not worth defending with new units.
constexpr uint16_t kSmallRegion = 16;
// A building hit this recently makes the staging borrow at the ordinary priority.
constexpr uint32_t kRecentHitSeconds       = 30;
// Used twice while staging: as the borrowing limit in the ordinary case, and as the priority of
// each new unit requested, whatever limit the borrowing had.
constexpr int      kStagingRequestPriority = 60;
constexpr int      kShelterRequestPriority = 80;
// The priority of borrowing for a shelter: low once a closely scripted player's shelter holds someone.
constexpr int kShelterTopUpPriority = 20;
constexpr int kShelterFirstPriority = 100;

// The closing requests: the race's transport, its type-84 unit for the Aurelic race, and how many
// transports a player keeps for its defenders.
constexpr int kVelkarRace          = 1;
constexpr int kAurelicRace         = 2;
constexpr int kVelkarTransport     = 11;
constexpr int kVelkarTransportHome = 115;  // the building that must stand before the transport is asked for
constexpr int kAurelicTransport    = 69;
constexpr int kAurelicObserver     = 84;
constexpr int kScriptedTransports  = 2;
constexpr int kPlainTransports     = 5;

// Upper limits on the regions one call of mark_defence_build_regions flags, for type 125 and for
// type 124.
constexpr int kMarkShelterRegions = 3;
constexpr int kMarkAddonRegions   = 6;

bool loaded(const CUnit* unit) {
    return (unit->status & kUnitInBuilding) != 0;
}

bool is_completed(const CUnit* unit) {
    return (unit->status & kUnitCompleted) != 0;
}

bool in_state(const AiCaptain* c, std::initializer_list<int> states) {
    return std::find(states.begin(), states.end(), c->state) != states.end();
}

// Captains in these states are never robbed by find_soldier_to_borrow, and when they borrow
// themselves they leave the excluded captain's soldiers alone.
bool helps_or_stages(const AiCaptain* c) {
    return in_state(c, {kCaptainHelp, kCaptainStage, kCaptainAssault});
}

uint32_t type_strength(int type, bool air) {
    return air ? type_air_strength(type) : type_ground_strength(type);
}

// The defence list of a need: build lists first, use lists 4 further; the inaccessible case when either
// captain's region cannot be entered on the ground.
const uint16_t* defence_list(const AiCaptain* c, const AiCaptain* needy, bool air, bool use) {
    const bool inaccessible = region_is_inaccessible(c->region) || region_is_inaccessible(needy->region);
    // Three independent choices add up to an index from 0 to 7: an air need in an inaccessible
    // region looks for its use list at 1 + 2 + 4 = 7, and a plain ground build list is 0.
    const int  index        = (air ? 1 : 0) + (inaccessible ? 2 : 0) + (use ? 4 : 0);
    return ai_player(c->player)->defence_lists[index];
}

// Entries hold the type plus 1 so that 0 can end the list: type 0 is stored as 1, type 32 as 33.
// Code that reads an entry must subtract 1 again.
bool list_holds(const uint16_t* list, int type) {
    for (int i = 0; i < kAiDefenceListSize && list[i] != 0; ++i) {
        if (list[i] == type + 1) {
            return true;
        }
    }
    return false;
}

int request_priority(const AiCaptain* c) {
    // The sum is capped at 255; a captain at 200 with a bonus of 80 asks at 255, not 280.
    return std::min(255, c->priority + ai_player(c->player)->priority_bonus);
}

// The build list's types requested for the captain, each type's strength of the kind summed; a closely
// scripted player stops once the sum covers what is missing.
uint32_t request_build_list(AiCaptain* c, const uint16_t* list, bool air, uint32_t missing) {
    const int  player = c->player;
    const bool script = ai_script_flag_set(player);
    uint32_t   sum    = 0;
    for (int i = 0; i < kAiDefenceListSize && list[i] != 0; ++i) {
        const int type = list[i] - 1;
        ai_request_unit(player, c, type, request_priority(c), 0, false);
        sum += type_strength(type, air);
        // With 500 missing and types worth 300 each, a scripted player stops after the second
        // request at 600, while any other player requests the whole list whatever is missing.
        if (script && sum >= missing) {
            break;
        }
    }
    return sum;
}

// Moves a found unit to the captain: a guard leaves its post (which stays, empty), a soldier its captain
// (unloaded first when it sits in a transport); the captain that lost it recounts.
void take_unit(AiCaptain* c, CUnit* unit) {
    // The losing captain must be noted before the unit is rebound, since afterwards the unit's
    // link no longer leads to it.
    AiCaptain* lost_from = nullptr;
    if (ai_record_kind(unit) == kAiLinkGuard) {
        lost_from = captain_of_unit(unit);
        ai_forget_unit(unit);
    } else if (AiSoldier* s = soldier_of(unit)) {
        lost_from = s->captain;
        if (loaded(unit)) {
            unload_unit(unit);
        }
    }
    assign_soldier(c, unit, true);
    // No recount is needed when the unit already belonged to the captain that takes it, or had no
    // captain before.
    if (lost_from != nullptr && lost_from != c) {
        recount_captain_strength(lost_from);
    }
}

// Tries the strict search first, which leaves the giving captain its needs, and only then the one
// that goes by priority and also takes guards. Distance is measured from the centre of the
// borrower's region. The captain at the target region is passed as excluded; a target of 0 means
// there is none.
CUnit* find_borrow(AiCaptain* c, int type, int priority) {
    int32_t x = 0;
    int32_t y = 0;
    region_center_xy(c->region, &x, &y);
    const AiCaptain* excluded = c->target_region != 0 ? captain_at(c->player, c->target_region) : nullptr;
    CUnit*           found    = find_soldier_to_borrow(c, type, x, y, excluded);
    return found != nullptr ? found : find_unit_to_borrow(c, priority, type, x, y, excluded);
}

// Keeps the nearest of the candidates the test lets pass.
template <typename Test>
CUnit* nearest_unit_of(int player, int32_t x, int32_t y, Test test) {
    CUnit*  best      = nullptr;
    int32_t best_dist = 0;
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (!test(u)) {
            continue;
        }
        const int32_t d = approx_distance(x, u->position_x, y, u->position_y);
        // The strict comparison keeps the first unit met when two are equally near, so the result
        // depends on the order of the player's unit list.
        if (best == nullptr || d < best_dist) {
            best      = u;
            best_dist = d;
        }
    }
    return best;
}

void reinforce_needy(AiCaptain* c, AiCaptain* needy) {
    uint32_t got = 0;
    // Requested strength counts in got as if it had arrived, which is what ends the loop. With a
    // need of 1000, a total of 400, nothing to borrow and a build list worth 250, three rounds of
    // requests bring the count to 1150.
    while (uint32_t{c->air_total} + got < needy->need_air) {
        const uint32_t gap = needy->need_air - (uint32_t{c->air_total} + got);
        // A captain in the plain defend state never borrows for its need; it goes straight to the
        // build list, and not even that in a region smaller than 16.
        if (needy->state == kCaptainDefend) {
            if (region_size(needy->region) < kSmallRegion) {
                break;
            }
        } else {
            const uint32_t moved = borrow_soldiers(c, defence_list(c, needy, true, true), true);
            if (moved != 0) {
                got += moved;
                continue;
            }
        }
        const uint16_t* build = defence_list(c, needy, true, false);
        if (build[0] == 0) {
            break;
        }
        const uint32_t sum = request_build_list(c, build, true, gap);
        // A build list whose types have no air strength adds nothing, so without this exit the
        // loop would never end.
        if (sum == 0) {
            break;
        }
        got += sum;
    }
    got = 0;
    while (uint32_t{c->ground_total} + got < needy->need_ground) {
        const uint32_t gap    = needy->need_ground - (uint32_t{c->ground_total} + got);
        // Each call either borrows or requests, never both, so the loop comes back with the
        // remaining gap until it is covered or nothing more can be had.
        const uint32_t gained = request_captain_strength(c, needy, needy->enemy_air != 0, gap);
        if (gained == 0 || gained == kNoStrengthToHave) {
            break;
        }
        got += gained;
    }
    // Comes after both loops because their requests add the bonus to their priority. It runs once
    // per call, even when nothing was missing.
    lower_priority_bonus(c->player);
}

void reinforce_stage(AiCaptain* c) {
    const int       player = c->player;
    const AiPlayer* r      = ai_player(player);
    const bool      script = ai_script_flag_set(player);
    // A stamp of 0 means no hit: without that test, the first 30 seconds of a game would count as
    // recently hit.
    const bool      recently_hit =
        r->building_hit_stamp != 0 && game_seconds() - r->building_hit_stamp < kRecentHitSeconds;
    // The borrowing search takes only from captains of lower priority, so 60 reaches captains up
    // to 59 and 160 those up to 159.
    const int priority = script || recently_hit ? kStagingRequestPriority : 160;
    uint16_t  missing[kAiAttackForceSize];
    missing_attack_units(c, !script, missing);
    int length = 0;
    while (length < kAiAttackForceSize && r->attack_force[length] != 0) {
        ++length;
    }
    // Only as many entries of missing are read as the attack force has before its closing 0.
    for (int i = 0; i < length; ++i) {
        const int type = missing[i];
        // Skips entries that name no unit: the value must lie below kNoUnitType or be a valid type
        // from the added range.
        if (!(type < kNoUnitType || (type >= kFirstModUnitType && unit_type_is_valid(type)))) {
            continue;
        }
        if (!borrow_soldier_of_type(c, type, priority)) {
            ai_request_unit(player, c, type, kStagingRequestPriority, kAiCaptainsContent, true);
        }
    }
}

void request_transports(int player, AiCaptain* defender) {
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    if (slot == nullptr) {
        return;
    }
    int transport = 0;
    if (slot->race == kVelkarRace) {
        if (player_completed_count(kVelkarTransportHome, player) == 0) {
            return;
        }
        transport = kVelkarTransport;
    } else if (slot->race == kAurelicRace) {
        // Stands before the defender test on purpose of order: this request needs no captain, so
        // it goes out even when nobody defends.
        if (player_unit_count(kAurelicObserver, player) < 2) {
            ai_request_free_unit(player, kAurelicObserver, 80);
        }
        transport = kAurelicTransport;
    } else {
        return;
    }
    if (defender == nullptr) {
        return;
    }
    const int      most  = ai_script_flag_set(player) ? kScriptedTransports : kPlainTransports;
    const uint32_t owned = player_unit_count(transport, player);
    // Tops the count up to the limit. A scripted player without transports makes two requests at
    // 80; an unscripted one with three makes two at 50; one already at the limit makes none.
    for (uint32_t n = owned; n < static_cast<uint32_t>(most); ++n) {
        ai_request_unit(player, defender, transport, owned != 0 ? 50 : 80, kAiCaptainsContent, true);
    }
}

bool any_captain_wants(int player, uint8_t flag) {
    // From the array straight: two town steps ask this of every region each time.
    const AiCaptain* const captains = captain_array_of(player);
    // A player without a captain array gets a count of 0, so the answer is false rather than a
    // read through null.
    const int32_t          count    = captains != nullptr ? captain_count() : 0;
    for (int32_t r = 1; r < count; ++r) {
        if ((captains[r].flags & flag) != 0) {
            return true;
        }
    }
    return false;
}

// Any type other than 125 is taken as 124, so callers must pass one of these two.
uint8_t wanted_flag(int type) {
    return type == kShelterType ? kCaptainWantsType125 : kCaptainWantsType124;
}

bool player_has_type_at(int player, int type, int region) {
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        // Completion is not tested: a building still under construction counts, which keeps its
        // region from being marked for a second one.
        if (u->unit_type == type && !unit_is_dead(u) && unit_region(u) == region) {
            return true;
        }
    }
    return false;
}

bool shelter_holds(const CUnit* shelter, int type) {
    for (int n = 0; n < kCargoSlots; ++n) {
        const CUnit* u = transport_cargo_unit(shelter, n);
        if (u != nullptr && u->unit_type == type) {
            return true;
        }
    }
    return false;
}

}  // namespace

void request_captain_units(int player) {
    AiCaptain*       defender = nullptr;
    AiCaptain* const captains = captain_array_of(player);
    const int32_t    count    = captains != nullptr ? captain_count() : 0;
    for (int32_t r = 1; r < count; ++r) {
        AiCaptain* c = &captains[r];
        switch (c->state) {
            case kCaptainStage:
                reinforce_stage(c);
                break;
            case kCaptainDefend:
            case kCaptainWatch:
                // Overwritten at each match, so the defending or watching captain with the highest
                // region number is the one the transports are requested for.
                defender = c;
                reinforce_needy(c, c);
                break;
            case kCaptainFight:
                reinforce_needy(c, c);
                break;
            case kCaptainHelp:
            case kCaptainAssault:
                // These captains gather for the need at their target region and not for their own;
                // the strength compared with it is still their own.
                if (AiCaptain* needy = captain_at(player, c->target_region)) {
                    reinforce_needy(c, needy);
                }
                break;
            default:
                break;  // idle, attacking and lost captains ask for nothing
        }
    }
    if ((ai_player(player)->flags & kAiNoClosingRequests) == 0) {
        request_transports(player, defender);
    }
}

uint32_t request_captain_strength(AiCaptain* c, AiCaptain* needy, bool air, uint32_t missing) {
    if (c == nullptr || needy == nullptr) {
        return kNoStrengthToHave;
    }
    // A plain defender skips borrowing altogether; for other states the build list is reached only
    // when borrowing moved no strength.
    if (needy->state == kCaptainDefend) {
        if (region_size(needy->region) < kSmallRegion) {
            return kNoStrengthToHave;
        }
    } else if (const uint32_t moved = borrow_soldiers(c, defence_list(c, needy, air, true), air)) {
        return moved;
    }
    const uint16_t* build = defence_list(c, needy, air, false);
    if (build[0] == 0) {
        return kNoStrengthToHave;
    }
    return request_build_list(c, build, air, missing);
}

uint32_t borrow_soldiers(AiCaptain* c, const uint16_t* list, bool air) {
    uint32_t moved = 0;
    // Takes at most one unit per list entry, so a type listed twice can give two. The result is
    // the summed strength of the requested kind, not a count of units.
    for (int i = 0; c != nullptr && i < kAiDefenceListSize && list[i] != 0; ++i) {
        const int type = list[i] - 1;
        if (CUnit* unit = find_borrow(c, type, c->priority)) {
            take_unit(c, unit);
            moved += type_strength(type, air);
        }
    }
    return moved;
}

bool borrow_soldier_of_type(AiCaptain* c, int type, int priority) {
    CUnit* unit = c != nullptr ? find_borrow(c, type, priority) : nullptr;
    if (unit == nullptr) {
        return false;
    }
    take_unit(c, unit);
    return true;
}

CUnit* find_soldier_to_borrow(const AiCaptain* c, int type, int32_t x, int32_t y, const AiCaptain* excluded) {
    // Type 5 is left to find_unit_to_borrow, whose test also accepts units of type 30 for it.
    if (c == nullptr || type == 5) {
        return nullptr;
    }
    return nearest_unit_of(c->player, x, y, [&](const CUnit* u) {
        const AiSoldier* s = soldier_of(u);
        if (s == nullptr || !unit_may_join_army(u, type, true)) {
            return false;
        }
        const AiCaptain* from = s->captain;
        if (from == c || helps_or_stages(from) || (helps_or_stages(c) && from == excluded)) {
            return false;
        }
        // Taking the unit must leave its captain what that captain needs.
        const int32_t a = u->air_strength;
        const int32_t g = u->ground_strength;
        // The two kinds differ at the edge: air may fall exactly to the need, ground must stay
        // above it. From a total of 500, a unit worth 100 may leave against an air need of 400 but
        // not against a ground need of 400. A kind in which the unit has no strength is not
        // checked.
        if (a != 0 && int32_t{from->air_total} - a < from->need_air) {
            return false;
        }
        return !(g != 0 && int32_t{from->need_ground} >= int32_t{from->ground_total} - g);
    });
}

CUnit* find_unit_to_borrow(const AiCaptain* c, int priority, int type, int32_t x, int32_t y,
                           const AiCaptain* excluded) {
    if (c == nullptr) {
        return nullptr;
    }
    const bool script = ai_script_flag_set(c->player);
    const bool stages = c->state == kCaptainStage || c->state == kCaptainAssault;
    return nearest_unit_of(c->player, x, y, [&](const CUnit* u) {
        if (!unit_may_join_army(u, type, false)) {
            return false;
        }
        if (ai_record_kind(u) == kAiLinkGuard) {
            // Guards leave their posts for a scripted player's captain in any state but help, and
            // for other players only while the captain stages or assaults.
            return script ? c->state != kCaptainHelp : stages;
        }
        const AiSoldier* s = soldier_of(u);
        if (s == nullptr) {
            return false;
        }
        const AiCaptain* from = s->captain;
        // Only a captain of strictly lower priority gives up soldiers, whatever it needs itself;
        // equal priority is refused.
        if (from == c || from->priority >= priority || (helps_or_stages(c) && from == excluded)) {
            return false;
        }
        if (!script && (from->state == kCaptainAttack || from->state == kCaptainAttackLarge)) {
            return false;
        }
        // The top-up priority doubles as a signal: at exactly 20 no loaded unit is taken, so
        // topping up one shelter does not empty another. At other values a loaded unit may go when
        // its owner is scripted or the borrower stages or assaults.
        return !loaded(u) || (priority != kShelterTopUpPriority && (ai_script_flag_set(u->owner) || stages));
    });
}

bool unit_may_join_army(const CUnit* unit, int type, bool not_loaded) {
    if (unit == nullptr || ai_excluded_unit(unit) || unit_is_dying(unit) || unit->ai == nullptr ||
        (units_dat.flags[unit->unit_type] & kTypeSubunit) != 0 || !is_completed(unit) ||
        unit->order_id == kOrderMorphing || unit->order_id == kOrderBuildingMorph) {
        return false;
    }
    if (unit->unit_type != type && !(type == 5 && unit->unit_type == 30)) {
        return false;
    }
    const CUnit* target = unit->order_target_unit;
    // A unit whose target can hit back stays where it is, so borrowing does not pull it out of a
    // fight.
    if ((target != nullptr && target_can_hit_back(unit, target)) || (not_loaded && loaded(unit))) {
        return false;
    }
    switch (classic_unit_type(unit->unit_type)) {
        case kGunnerType:
            return unit->order_id != kOrderEnterCarrier;
        case 32:
        case 37:
        case 38:
        case 65:
        case 66:
            return true;
        default:
            // Other types need at least half their full health: with a maximum of 100, 50 passes
            // and 49 does not. Doubling the current value avoids rounding an odd maximum. The
            // types listed above pass at any health.
            return unit_total_health(unit) * 2 >= unit_max_total_health(unit);
    }
}

void fill_shelters(int player, AiTown* town) {
    if (any_captain_wants(player, kCaptainWantsType125)) {
        ai_request_for_town(player, town, 0, kShelterType, kShelterRequestPriority);
    }
    const uint16_t* use    = ai_player(player)->defence_lists[kDefenceUseGround];
    const bool      script = ai_script_flag_set(player);
    for (CUnit* shelter = first_player_unit(player); shelter != nullptr; shelter = shelter->player_next) {
        if (shelter->unit_type != kShelterType || !is_completed(shelter) || unit_is_dead(shelter) ||
            !transport_has_room(shelter)) {
            continue;
        }
        int tenant = -1;
        // Type 32 is chosen only while fewer of them are completed than shelters: with three
        // shelters and two such units a shelter lacking one asks for it, with three it falls
        // through to type 0.
        if (list_holds(use, kHeavyGunnerType) && !shelter_holds(shelter, kHeavyGunnerType) &&
            player_completed_count(kHeavyGunnerType, player) < player_completed_count(kShelterType, player)) {
            tenant = kHeavyGunnerType;
        } else if (list_holds(use, kGunnerType)) {
            tenant = kGunnerType;
        } else {
            // The use list is the same for every shelter, so when it names neither tenant the
            // remaining shelters need no look.
            break;
        }
        AiCaptain* c = captain_of_unit(shelter);
        const int  priority =
            script && transport_has_cargo(shelter) ? kShelterTopUpPriority : kShelterFirstPriority;
        // A shelter without a captain is passed over, and one whose tenant was borrowed needs no
        // request.
        if (c == nullptr || borrow_soldier_of_type(c, tenant, priority)) {
            continue;
        }
        ai_request_unit(player, c, tenant, priority, kAiCaptainsContent, true);
        // One request at the first priority ends the walk, leaving the other shelters to later
        // calls; top-up requests let it go on. An unscripted player always has the first priority
        // here, so it makes at most one tenant request per call.
        if (priority == kShelterFirstPriority) {
            break;
        }
    }
}

void request_type124_building(int player, AiTown* town) {
    if (any_captain_wants(player, kCaptainWantsType124)) {
        ai_request_for_town(player, town, 0, kAddonSiteType, kShelterRequestPriority);
    }
}

// Hands out the flagged region with the lowest number and clears its flag, so each call gives a
// different region until the flags run out. On false, x and y are left as they were.
bool next_wanted_building_spot(int player, int type, int32_t* x, int32_t* y) {
    const uint8_t flag = wanted_flag(type);
    for (int32_t r = 1; r < captain_count(); ++r) {
        AiCaptain* c = captain_at(player, r);
        if (c != nullptr && (c->flags & flag) != 0) {
            note_captain_written(c);
            c->flags = static_cast<uint8_t>(c->flags & ~flag);
            region_center_xy(c->region, x, y);
            return true;
        }
    }
    return false;
}

void mark_defence_build_regions(int player, int type) {
    const bool    shelter = type == kShelterType;
    const uint8_t flag    = wanted_flag(type);
    int           left    = shelter ? kMarkShelterRegions : kMarkAddonRegions;
    for (int32_t r = 1; r < captain_count() && left > 0; ++r) {
        AiCaptain* c = captain_at(player, r);
        if (c == nullptr || (c->flags & kCaptainBase) == 0 || player_has_type_at(player, type, r) ||
            (shelter && !player_has_base_unit_at(player, r))) {
            continue;
        }
        note_captain_written(c);
        c->flags = static_cast<uint8_t>(c->flags | flag);
        // A region already flagged is counted again, so with five eligible regions two calls in a
        // row mark the same first three for type 125. Later regions get their turn once the
        // earlier ones hold the building or lose their base mark.
        --left;
    }
}

bool defence_builds_done(int player, int type) {
    // True as soon as no flag is left, which means the spots were handed out, not that the
    // buildings stand. Also true for a player without captains.
    return !any_captain_wants(player, wanted_flag(type));
}
