#include "ai/AiAttacks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ai/AiLevel.h"
#include "ai/AiTowns.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "base/game_random.h"
#include "base/player_slot.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/combat/CUnitDetection.h"
#include "units/combat/CUnitTargeting.h"
#include "units/combat/CUnitWeapons.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitStatus.h"
#include "units/finder/UnitFinder.h"
#include "units/orders/CUnitCargo.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

namespace {

// The order of the ring values a staging region is looked for in: v - 1 region steps from the target.
// Pass 0 keeps only the values above 3, so that an army never gathers right at the enemy's door.
constexpr uint8_t kRingOrder[] = {4, 3, 5, 6, 2};
constexpr int     kRingCount   = 5;
// A staging region must be this large (in tiles) to be chosen by distance; a smaller one is only a
// fallback for players that follow their scripts closely.
constexpr uint16_t kStagingRegionSize = 60;
// Candidates farther than the best by more than this (pixels from the town) lose; nearer ones win unless
// their enemy is no weaker.
constexpr int32_t kTargetDistanceSlack = 640;
// Half side of the square whose enemies weigh a candidate target, and the reach of the enemy sums that
// attack_force_stronger weighs the army against.
constexpr int32_t kTargetEnemyHalf = 512;
constexpr int32_t kForceEnemyReach = 1024;
// check_enemy_rush: a building of the nearest enemy this close to the target ends the search.
constexpr int32_t kRushOwnerReach = 320;
// Game seconds before the army comparison starts, and the sums that start the all-out attack.
constexpr uint32_t kCompareAfter       = 360;
constexpr uint32_t kAllOutAfter        = 2699;
constexpr int64_t  kAllOutGroupAbove   = 5999;
constexpr uint8_t  kArmyCountdown      = 24;
constexpr uint8_t  kRandomStagingPick  = 40;
constexpr uint8_t  kRandomChargeList   = 54;
constexpr int      kOrderMove          = 6;
constexpr int      kOrderMorphing      = 106;
constexpr int      kOrderBuildingMorph = 150;
constexpr uint8_t  kAiFlagInternal     = 0x1;  // units.dat AI flag: the AI does not count the type
constexpr int      kTypeSiegeMode      = 30;   // counts as its tank form, type 5
constexpr int      kTypeTankForm       = 5;

bool alive(const CUnit* u) {
    return u != nullptr && !unit_is_dying(u);
}

uint32_t type_flags(int type) {
    return type >= 0 && type < kUnitTypeRoom ? units_dat.flags[type] : 0;
}

bool is_subunit(const CUnit* u) {
    return (type_flags(u->unit_type) & kTypeSubunit) != 0;
}

bool is_base_type(int type) {
    return (type_flags(type) & (kTypeBuilding | kTypeWorker)) != 0;
}

int counted_type(int type) {
    return type == kTypeSiegeMode ? kTypeTankForm : type;
}

bool in_attack_state(int state) {
    return state == kCaptainAttack || state == kCaptainAttackLarge || state == kCaptainStage ||
           state == kCaptainAssault;
}

int region_total() {
    return std::max(captain_count(), 0);
}

int32_t center_distance(uint16_t region, int32_t x, int32_t y) {
    int32_t cx = 0;
    int32_t cy = 0;
    region_center_xy(region, &cx, &cy);
    return approx_distance(x, cx, y, cy);
}

template <typename Visit>
void each_neighbour(uint16_t region, bool full, Visit visit) {
    const uint16_t* list = nullptr;
    const int count = full ? region_neighbor_list_all(region, &list) : region_neighbor_list(region, &list);
    const int total = region_total();
    for (int i = 0; i < count; ++i) {
        if (list[i] != 0 && list[i] < total) {
            visit(list[i]);
        }
    }
}

AiCaptain* staging_captain(int player) {
    const uint16_t g = ai_player(player)->gathering_captain;
    return g == 0 ? nullptr : captain_at(player, g - 1);
}

// The captain of the region the staged army goes to, or null.
uint16_t staged_target(int player) {
    const AiCaptain* s = staging_captain(player);
    return s == nullptr ? 0 : s->target_region;
}

bool attack_list_air_only(const AiPlayer& r) {
    if (r.attack_force[0] == 0) {
        return false;
    }
    for (int i = 0; i < kAiAttackForceSize && r.attack_force[i] != 0; ++i) {
        if ((type_flags(r.attack_force[i] - 1) & kTypeFlyer) == 0) {
            return false;
        }
    }
    return true;
}

uint32_t completed(int type, int player) {
    return player_completed_count(type, player);
}

bool rush_pattern_holds(int e, int pattern) {
    auto           c = [e](int type) { return completed(type, e); };
    const uint32_t g = c(0) + std::min(c(0), 4 * c(125));
    const uint32_t a = c(38) + c(43) + 2 * c(144);
    const uint32_t b = c(38) + 2 * c(146);
    switch (pattern) {
        case 0:
            return player_unit_count(111, e) == 0 && player_unit_count(142, e) == 0 &&
                   player_unit_count(160, e) == 0;
        case 1:
            return g <= 16 && b <= 10 && c(65) <= 6;
        case 2:
            return g <= 24 && a <= 10;
        case 3:
            return g <= 5 && b <= 2 && c(135) == 0 && c(65) <= 1;
        case 4:
            return g <= 16 && b <= 10 && c(65) <= 8;
        case 5:
            return g <= 6 && b <= 6 && c(65) <= 3;
        case 6:
            return g <= 12 && c(146) <= 1 && c(66) <= 1;
        case 7:
            return c(5) == 0 && c(45) == 0 && c(65) <= 6;
        case 8:
            return g <= 5 && b <= 2 && c(65) <= 1;
        case 9:
            return g <= 9 && b <= 4 && c(65) <= 5;
        case 10:
            return g <= 4 && b <= 4 && c(65) <= 2;
        case 11:
            return g <= 10 && b <= 10 && c(65) <= 5;
        case 12:
            return g <= 16 && a <= 5 && c(70) + c(66) <= 2;
        case 13:
            return g <= 24 && a <= 10 && c(70) + c(66) <= 7;
        default:
            return false;
    }
}

// The type an egg or cocoon will hatch into, or its own type.
int produced_type(const CUnit* u) {
    const int t = u->unit_type;
    if (t == 36 || t == 59 || t == 97) {
        const uint16_t q = u->build_queue[u->build_queue_slot % kBuildQueueSize];
        if (q != kNoUnitType) {
            return q;
        }
    }
    return t;
}

void strike_entry(uint16_t out[kAiAttackForceSize], int type) {
    for (int i = 0; i < kAiAttackForceSize && out[i] != kAttackListEnd; ++i) {
        if (out[i] == type) {
            out[i] = kAttackEntryMatched;
            return;
        }
    }
}

bool players_hostile(int a, int b) {
    return *player_alliance_entry(a, b) == 0;
}

int64_t squared_distance(const CUnit* a, const CUnit* b) {
    const int64_t dx = int64_t{a->sprite->x} - b->sprite->x;
    const int64_t dy = int64_t{a->sprite->y} - b->sprite->y;
    return dx * dx + dy * dy;
}

// The nearest unit of one player's list, from `start` on, that the charging unit may go for. A target a
// computer's ground unit gave up chasing is passed over until the marks are cleared: charged again, the
// soldiers gave it up again a frame later, and a side whose nearest enemy they could not reach charged it
// every time and never another.
CUnit* nearest_in_list(CUnit* unit, CUnit* start, bool armed) {
    CUnit*  best      = nullptr;
    int64_t best_dist = 0;
    for (CUnit* t = start; t != nullptr; t = t->player_next) {
        if (!alive(t) || t->sprite == nullptr || (armed && !unit_can_attack_unit(unit, t, true)) ||
            ai_unit_gives_up_target(unit, t)) {
            continue;
        }
        const int64_t d = squared_distance(unit, t);
        if (best == nullptr || d < best_dist) {
            best      = t;
            best_dist = d;
        }
    }
    return best;
}

// The unit's target is an enemy that can hit it back.
bool engaged_with_danger(const CUnit* u) {
    const CUnit* t = u->order_target_unit;
    return t != nullptr && unit_is_enemy_of_unit(u, t) && unit_can_attack_unit(t, u, true);
}

}  // namespace

// --- the search ---

std::vector<uint8_t> mark_attack_regions(int player) {
    const int            total = region_total();
    std::vector<uint8_t> marks(static_cast<size_t>(std::max(pathing_limits.region_capacity, total)), 0);
    bool                 buildings = false;
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (alive(u) && (type_flags(u->unit_type) & (kTypeBuilding | kTypeSubunit)) == kTypeBuilding) {
            buildings = true;
            break;
        }
    }
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (!alive(u) || is_subunit(u) || (buildings && !(type_flags(u->unit_type) & kTypeBuilding))) {
            continue;
        }
        const uint16_t r = unit_region(u);
        if (r < marks.size()) {
            marks[r] = kMarkOwn;
        }
    }
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (!alive(u) || !unit_is_enemy_of(player, u) ||
            (!unit_has_weapon(u) && !(type_flags(u->unit_type) & kTypeBuilding)) ||
            ((u->status & kUnitCloakBits) != 0 && !unit_detected_by(u, player))) {
            continue;
        }
        const uint16_t r = unit_region(u);
        if (r < marks.size()) {
            marks[r] = kMarkEnemy;
        }
    }
    // The territory grows over free regions a step at a time; the enemy regions a step meets become the
    // frontier, and the free regions beside the frontier are marked but not grown from. A region marked never
    // goes back to free or to enemy, so a region grown from once marks nothing the next time: each step grows
    // from the regions the step before reached, and what a step marks does not depend on the order it takes
    // them in.
    std::vector<uint16_t> growing;
    for (int r = 1; r < total; ++r) {
        if (marks[static_cast<size_t>(r)] == kMarkOwn) {
            growing.push_back(static_cast<uint16_t>(r));
        }
    }
    std::vector<uint16_t> reached;
    std::vector<uint16_t> met;
    while (!growing.empty()) {
        reached.clear();
        met.clear();
        for (const uint16_t r : growing) {
            each_neighbour(r, true, [&](uint16_t n) {
                if (marks[n] == kMarkEnemy) {
                    marks[n] = kMarkEnemyReached;
                    met.push_back(n);
                } else if (marks[n] == kMarkNone) {
                    marks[n] = kMarkReachableFree;
                    reached.push_back(n);
                }
            });
        }
        for (const uint16_t r : met) {
            marks[r] = kMarkFrontier;
            each_neighbour(r, true, [&](uint16_t n) {
                if (marks[n] == kMarkNone) {
                    marks[n] = kMarkNearFrontier;
                }
            });
        }
        growing.swap(reached);
    }
    return marks;
}

int rate_attack_region(int player, int region, const std::vector<uint8_t>& marks, int32_t x, int32_t y,
                       int pass, bool air_only) {
    const int total = region_total();
    if (region <= 0 || region >= total || marks[static_cast<size_t>(region)] != kMarkFrontier) {
        return 0;
    }
    // The target has ring value 1; rings[i] lists the regions of value i + 1, i region steps from it.
    std::vector<uint8_t>               value(marks.size(), 0);
    std::vector<std::vector<uint16_t>> rings(kRingCount + 1);
    value[static_cast<size_t>(region)] = 1;
    rings[0].push_back(static_cast<uint16_t>(region));
    // The captains from the array straight: the rings ask for one at every neighbour they pass.
    const AiCaptain* const captains   = captain_array_of(player);
    const int32_t          count      = captains != nullptr ? captain_count() : 0;
    const auto             captain_of = [&](uint16_t r) { return r < count ? &captains[r] : nullptr; };
    for (int i = 1; i <= kRingCount; ++i) {
        for (uint16_t r : rings[static_cast<size_t>(i - 1)]) {
            each_neighbour(r, air_only, [&](uint16_t n) {
                const AiCaptain* c = captain_of(n);
                if (value[n] != 0 || marks[n] != kMarkReachableFree || c == nullptr ||
                    (c->state != kCaptainIdle && c->state != kCaptainDefend && c->state != kCaptainWatch)) {
                    return;
                }
                value[n] = static_cast<uint8_t>(i + 1);
                rings[static_cast<size_t>(i)].push_back(n);
            });
        }
        // The choice below goes by region order, whatever order the rings grew in.
        std::sort(rings[static_cast<size_t>(i)].begin(), rings[static_cast<size_t>(i)].end());
    }
    int      largest      = 0;
    uint16_t largest_size = 0;
    for (uint8_t v : kRingOrder) {
        if (pass == 0 && v <= 3) {
            continue;
        }
        int     nearest      = 0;
        int32_t nearest_dist = 0;
        for (uint16_t r : rings[static_cast<size_t>(v - 1)]) {
            const AiCaptain* c = captain_of(r);
            if (c == nullptr || (c->flags & kCaptainAttacked) != 0) {
                continue;
            }
            const uint16_t size = region_size(r);
            if (largest == 0 || size > largest_size) {
                largest      = r;
                largest_size = size;
            }
            if (size < kStagingRegionSize) {
                continue;
            }
            const int32_t d = center_distance(r, x, y);
            if (nearest == 0 || d < nearest_dist) {
                nearest      = r;
                nearest_dist = d;
            }
        }
        if (nearest != 0) {
            return nearest + 1;
        }
    }
    return largest != 0 && ai_script_flag_set(player) ? largest + 1 : 0;
}

int choose_attack_region(int player, const std::vector<uint8_t>& marks, int32_t x, int32_t y, int pass,
                         bool air_only, bool restamp) {
    struct Candidate {
        uint16_t target;
        uint16_t staging;
    };
    std::vector<Candidate> candidates;
    const int              total = region_total();
    for (int t = 1; t < total; ++t) {
        const int s = rate_attack_region(player, t, marks, x, y, pass, air_only);
        if (s != 0) {
            candidates.push_back({static_cast<uint16_t>(t), static_cast<uint16_t>(s - 1)});
        }
    }
    if (candidates.empty()) {
        return 0;
    }
    Candidate pick = candidates.front();
    int32_t   tx   = 0;
    int32_t   ty   = 0;
    if (candidates.size() > 1 && ai_script_flag_set(player)) {
        pick = candidates[static_cast<size_t>(game_random(kRandomStagingPick)) % candidates.size()];
    } else if (candidates.size() > 1 && first_town_centre(player, &tx, &ty)) {
        int32_t best_dist     = 0;
        int64_t best_strength = 0;
        bool    first         = true;
        for (const Candidate& c : candidates) {
            int32_t cx = 0;
            int32_t cy = 0;
            region_center_xy(c.target, &cx, &cy);
            const int32_t d      = approx_distance(tx, cx, ty, cy);
            int64_t       ground = 0;
            int64_t       air    = 0;
            CUnit**       found  = find_units_in_rect(FinderRect{cx - kTargetEnemyHalf, cy - kTargetEnemyHalf,
                                                          cx + kTargetEnemyHalf, cy + kTargetEnemyHalf});
            for (CUnit** at = found; *at != nullptr; ++at) {
                if (unit_is_enemy_of(player, *at)) {
                    ground += (*at)->ground_strength;
                    air += (*at)->air_strength;
                }
            }
            finder_pop_result();
            const int64_t s = std::max(ground, air);
            if (!first && (d > best_dist + kTargetDistanceSlack ||
                           (s >= best_strength && d + kTargetDistanceSlack >= best_dist))) {
                continue;
            }
            first         = false;
            pick          = c;
            best_dist     = d;
            best_strength = s;
        }
    }
    set_gathering_captain(player, pick.staging, restamp);
    AiCaptain* staging = captain_at(player, pick.staging);
    set_captain_state(staging, kCaptainStage);
    if (staging != nullptr) {
        note_captain_written(staging);
        staging->target_region = pick.target;
    }
    return 1;
}

int prepare_attack(int player, int32_t x, int32_t y, int restamp, int second_pass) {
    AiPlayer* r = ai_player(player);
    if (r->attack_pause != 0) {
        return 1;
    }
    if (r->gathering_captain != 0) {
        const AiCaptain* s = staging_captain(player);
        return s != nullptr && s->state == kCaptainStage ? 0 : 1;
    }
    const std::vector<uint8_t> marks    = mark_attack_regions(player);
    const bool                 air_only = attack_list_air_only(*r);
    r->flags |= kAiLendDetector;
    for (int pass = 0; pass < 2; ++pass) {
        if (choose_attack_region(player, marks, x, y, pass, air_only, restamp != 0)) {
            return 0;
        }
    }
    if (second_pass == 0 || air_only) {
        return 1;
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (choose_attack_region(player, marks, x, y, pass, true, restamp != 0)) {
            return 0;
        }
    }
    r->attack_pause = 1;
    return 1;
}

// --- the scripts' tests ---

bool attack_force_stronger(int player, int32_t x, int32_t y) {
    if (prepare_attack(player, x, y, 0, 0) == 1) {
        return false;
    }
    const AiPlayer& r         = *ai_player(player);
    int64_t         army_air  = 0;
    int64_t         army_gnd  = 0;
    int64_t         enemy_air = 0;
    int64_t         enemy_gnd = 0;
    for (int i = 0; i < kAiAttackForceSize && r.attack_force[i] != 0; ++i) {
        army_air += type_air_strength(r.attack_force[i] - 1);
        army_gnd += type_ground_strength(r.attack_force[i] - 1);
    }
    int32_t cx = 0;
    int32_t cy = 0;
    region_center_xy(staged_target(player), &cx, &cy);
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (alive(u) && u->sprite != nullptr && unit_is_enemy_of(player, u) &&
            approx_distance(cx, u->sprite->x, cy, u->sprite->y) <= kForceEnemyReach) {
            enemy_air += u->air_strength;
            enemy_gnd += u->ground_strength;
        }
    }
    return enemy_air < army_air || enemy_gnd < army_gnd;
}

bool check_enemy_rush(int player, int pattern, int32_t x, int32_t y) {
    if (prepare_attack(player, x, y, 0, 0) == 1) {
        return false;
    }
    int32_t cx = 0;
    int32_t cy = 0;
    region_center_xy(staged_target(player), &cx, &cy);
    const CUnit* nearest   = nullptr;
    int32_t      best_dist = 0;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (!alive(u) || u->sprite == nullptr || !(type_flags(u->unit_type) & kTypeBuilding) ||
            !unit_is_enemy_of(player, u)) {
            continue;
        }
        const int32_t d = approx_distance(cx, u->sprite->x, cy, u->sprite->y);
        if (nearest != nullptr && nearest->owner == u->owner && d <= kRushOwnerReach) {
            break;
        }
        if (nearest == nullptr || d <= best_dist) {
            nearest   = u;
            best_dist = d;
        }
    }
    if (nearest == nullptr) {
        return false;
    }
    const int enemy = nearest->owner;
    clear_attack_force(player, true);
    return rush_pattern_holds(enemy, pattern);
}

// --- the army ---

int missing_attack_units(const AiCaptain* captain, bool completed_only, uint16_t out[kAiAttackForceSize]) {
    for (int i = 0; i < kAiAttackForceSize; ++i) {
        out[i] = kAttackListEnd;
    }
    if (captain == nullptr) {
        return 0;
    }
    const int       player = captain->player;
    const AiPlayer& r      = *ai_player(player);
    for (int i = 0; i < kAiAttackForceSize && r.attack_force[i] != 0; ++i) {
        out[i] = static_cast<uint16_t>(r.attack_force[i] - 1);
    }
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (!alive(u) || is_subunit(u) ||
            (u->unit_type < kUnitTypeRoom && (units_dat.ai_internal[u->unit_type] & kAiFlagInternal))) {
            continue;
        }
        const bool unready = !(u->status & kUnitCompleted) || u->order_id == kOrderMorphing ||
                             u->order_id == kOrderBuildingMorph;
        if (unready) {
            if (completed_only) {
                continue;
            }
            const int made = counted_type(produced_type(u));
            strike_entry(out, made);
            if (made != u->unit_type && (type_flags(made) & kTypeTwoInEgg)) {
                strike_entry(out, made);
            }
            continue;
        }
        const AiSoldier* s = soldier_of(u);
        if (s != nullptr && s->captain == captain) {
            strike_entry(out, counted_type(u->unit_type));
        }
    }
    int missing = 0;
    for (int i = 0; i < kAiAttackForceSize && out[i] != kAttackListEnd; ++i) {
        missing += out[i] < kAttackEntryMatched ? 1 : 0;
    }
    return missing;
}

bool has_transport_means(int player) {
    return completed(69, player) > 0 || completed(11, player) > 0 ||
           (get_upgrade_level(player, 24) > 0 && completed(42, player) > 0);
}

bool attack_under_way(int player) {
    const int total = region_total();
    for (int r = 1; r < total; ++r) {
        const AiCaptain* c = captain_at(player, r);
        if (c != nullptr && in_attack_state(c->state)) {
            return true;
        }
    }
    return false;
}

void clear_staging_captains(int player) {
    const bool script = ai_script_flag_set(player);
    const int  total  = region_total();
    for (int r = 1; r < total; ++r) {
        AiCaptain* c = captain_at(player, r);
        if (c == nullptr || c->region == 0 || c->state != kCaptainStage) {
            continue;
        }
        note_captain_written(c);
        c->state    = kCaptainIdle;
        c->priority = (c->flags & kCaptainKeepNeed) && !script ? 40 : 10;
        c->flags    = static_cast<uint8_t>(c->flags & ~kCaptainAttacked);
    }
}

namespace {

// A live unit of the player other than a worker that carries a weapon and can go for an enemy.
bool has_armed_mover(int player) {
    for (const CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (alive(u) && !is_subunit(u) && u->sprite != nullptr &&
            (u->status & (kUnitCanMove | kUnitBurrowed)) && (type_flags(u->unit_type) & kTypeWorker) == 0 &&
            unit_has_weapon(u)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void charge_nearest_enemy(CUnit* unit) {
    if (!alive(unit) || unit->sprite == nullptr || !(unit->status & (kUnitCanMove | kUnitBurrowed))) {
        return;
    }
    const bool armed  = unit_has_weapon(unit);
    CUnit*     target = nullptr;
    CUnit*     aimed  = unit->order_target_unit;
    if (aimed != nullptr && unit_is_enemy_of_unit(unit, aimed)) {
        game_random(kRandomChargeList);  // drawn and not used, as every copy of the game does
        target = nearest_in_list(unit, aimed, armed);
    } else {
        std::vector<CUnit*> heads;
        const int           players = ai_players_in_play();
        for (int p = 0; p < players; ++p) {
            CUnit* head = first_player_unit(p);
            if (head != nullptr && players_hostile(unit->owner, p)) {
                heads.push_back(head);
            }
        }
        if (heads.empty()) {
            return;
        }
        // The draw picks the list the search starts in, which breaks ties between enemies as far away;
        // every enemy's list is searched, so the unit goes for the enemy nearest to it. Searched in one
        // enemy's list alone, a charge of a game of many sides sent each soldier across the map after
        // whichever side the draw named, and the armies spread over every far corner while the neighbour
        // they could finish stood.
        const size_t start     = static_cast<size_t>(game_random(kRandomChargeList)) % heads.size();
        int64_t      best_dist = 0;
        for (size_t k = 0; k < heads.size(); ++k) {
            CUnit* nearest = nearest_in_list(unit, heads[(start + k) % heads.size()], armed);
            if (nearest == nullptr) {
                continue;
            }
            const int64_t d = squared_distance(unit, nearest);
            if (target == nullptr || d < best_dist) {
                target    = nearest;
                best_dist = d;
            }
        }
    }
    if (target == nullptr) {
        return;
    }
    if (armed) {
        unit_attack_target(unit, target, false, false);
    } else {
        order_unit_at_unit(unit, kOrderMove, target);
    }
    ai_forget_unit(unit);
}

void send_army_to_attack(int player, int all) {
    if (all != 0) {
        // A worker goes only when it carries a weapon and nothing else of the player could fight: while
        // soldiers are left, a worker sent off is income lost for good (the towns may train no more), and
        // one without a weapon can only stand beside the enemy, while at home it mines what pays for the
        // next soldiers.
        const bool workers_too = !has_armed_mover(player);
        for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
            if (alive(u) && !is_subunit(u) && u->unit_type != 14 && u->unit_type != 35 &&
                !unit_sprite_hidden(u) && !engaged_with_danger(u) && !ai_excluded_unit(u) &&
                ((type_flags(u->unit_type) & kTypeWorker) == 0 || (workers_too && unit_has_weapon(u)))) {
                charge_nearest_enemy(u);
            }
        }
        return;
    }
    AiPlayer* r = ai_player(player);
    if (r->army_countdown != 0) {
        return;
    }
    const bool          script = ai_script_flag_set(player);
    std::vector<CUnit*> free_units;
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (!alive(u) || u->ai == nullptr || ai_excluded_unit(u) || unit_is_transport(u) ||
            ((u->status & kUnitInBuilding) && !script)) {
            continue;
        }
        const int kind = ai_record_kind(u);
        if (kind == kAiLinkGuard) {
            // The post stays, empty, to be rebuilt.
            ai_forget_unit(u);
            assign_soldier(captain_of_unit(u), u, true);
            if (soldier_of(u) == nullptr) {
                continue;
            }
        } else if (kind != kAiLinkSoldier) {
            continue;
        } else if (in_attack_state(soldier_of(u) != nullptr ? soldier_of(u)->captain->state : 0)) {
            continue;
        }
        free_units.push_back(u);
    }
    size_t first = 0;
    for (; first < free_units.size(); ++first) {
        if (first == 0) {
            clear_attack_force(player, false);
        }
        const CUnit* u = free_units[first];
        if (prepare_attack(player, u->sprite->x, u->sprite->y, 0, 1) == 0) {
            break;
        }
    }
    if (first == free_units.size()) {
        return;
    }
    r->army_countdown  = kArmyCountdown;
    AiCaptain* staging = staging_captain(player);
    for (size_t i = first; i < free_units.size(); ++i) {
        ai_forget_unit(free_units[i]);
        assign_soldier(staging, free_units[i], true);
    }
}

void compare_army_strengths() {
    if (game_seconds() <= kCompareAfter) {
        return;
    }
    const int players = ai_players_in_play();
    for (int p = 0; p < players; ++p) {
        if (ai_script_flag_set(p)) {
            return;
        }
    }
    std::vector<int64_t> total(static_cast<size_t>(players), 0);
    std::vector<int64_t> mobile(static_cast<size_t>(players), 0);
    for (int p = 0; p < players; ++p) {
        for (CUnit* u = first_player_unit(p); u != nullptr; u = u->player_next) {
            if (!alive(u)) {
                continue;
            }
            total[static_cast<size_t>(p)] += u->ground_strength;
            if (!is_base_type(u->unit_type)) {
                mobile[static_cast<size_t>(p)] += u->ground_strength;
            }
        }
    }
    std::vector<int64_t> group(static_cast<size_t>(players), 0);
    for (int k = 0; k < players; ++k) {
        group[static_cast<size_t>(k)] = mobile[static_cast<size_t>(k)];
        for (int j = 0; j < players; ++j) {
            if (j != k && *player_alliance_entry(j, k) == 2) {
                group[static_cast<size_t>(k)] += mobile[static_cast<size_t>(j)];
            }
        }
    }
    for (int j = 0; j < players; ++j) {
        if (!ai_is_computer_slot(j)) {
            continue;
        }
        int64_t hostile   = 0;
        int64_t strongest = 0;
        for (int k = 0; k < players; ++k) {
            if (*player_alliance_entry(k, j) == 0 || *player_alliance_entry(j, k) == 0) {
                hostile += total[static_cast<size_t>(k)];
            }
            if (*player_alliance_entry(k, j) == 0) {
                strongest = std::max(strongest, group[static_cast<size_t>(k)]);
            }
        }
        if (strongest < total[static_cast<size_t>(j)]) {
            set_ai_player_flag(j, kAiArmyStronger);
        } else {
            clear_ai_player_flag(j, kAiArmyStronger);
        }
        const int64_t mine = group[static_cast<size_t>(j)];
        if ((mine > kAllOutGroupAbove || game_seconds() > kAllOutAfter) && hostile != 0 &&
            hostile * 2 < mine) {
            send_army_to_attack(j, 0);
            arm_attack_timer(j, 0);
        }
    }
}
