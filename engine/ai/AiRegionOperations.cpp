#include "ai/AiRegionOperations.h"

#include <algorithm>
#include <vector>

#include "ai/AiTownRules.h"
#include "ai/SAI_Banker.h"
#include "ai/Sai_path_areas.h"
#include "ai/TAI_Captain.h"
#include "pathing/PathingData.h"
#include "units/core/CUnitQueries.h"
#include "units/economy/CUnitHarvest.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"

namespace {

// Needs a strong base asks for: what its captain keeps against ground units.
constexpr uint16_t kStrongBaseNeed = 1000;
// The least needs of a region on alert.
constexpr uint16_t kAlertNeed = 200;
// A depot's region without the script flag: the needs that make its captain fight for it.
constexpr uint16_t kDepotGroundNeed = 1500;
constexpr uint16_t kDepotAirNeed    = 1000;
// With the script flag a depot's region asks for this many times the player's default need.
constexpr uint16_t kDepotNeedFactor = 6;
// Steps a depot's captain holds its fight before it may calm down.
constexpr uint8_t kDepotHoldSteps = 45;
// Regions small enough for the second growth pass of the defended area: chokes and ramps.
constexpr uint16_t kSmallRegion = 10;
// The priority a settled lone captain defends with, below what a threat gives.
constexpr uint8_t kSettledPriority = 40;
// The routes defend_approaches defends hold at most this many regions (the route search's answer).
constexpr int kApproachRegions = 3;
// Kinds a merge pairs, and the order each runs while it merges.
constexpr int kMergeKindA  = 61;
constexpr int kMergeKindB  = 67;
constexpr int kMergeOrderA = 183;
constexpr int kMergeOrderB = 105;
// A kind-B unit merges from a quiet captain only with more than this much energy (whole points).
constexpr int32_t kMergeEnergy = 74;

int regions() {
    return std::min(region_count(), captain_count());
}

bool has_script_flag(int player) {
    return ai_script_flag_set(player);
}

bool is_quiet_or_attacking(const AiCaptain* c) {
    return c != nullptr && c->state <= kCaptainLost;
}

// The captain defends its region as a base; keep is whether its need stays.
void defend_as_base(AiCaptain* c, bool keep) {
    set_captain_state(c, kCaptainDefend);
    note_captain_written(c);
    c->flags = static_cast<uint8_t>(c->flags | kCaptainBase | (keep ? kCaptainKeepNeed : 0));
}

// One growth pass: the base marks of the pass's regions go, then every idle neighbour of a region whose
// captain defends or fights becomes a base.
void grow_defended_area(int player, bool small_only) {
    const int            count  = regions();
    const bool           flag20 = has_script_flag(player);
    std::vector<uint8_t> marked(static_cast<size_t>(std::max(count, 0)), 0);
    for (int r = 1; r < count; ++r) {
        const uint16_t region = static_cast<uint16_t>(r);
        if (small_only && region_size(region) > kSmallRegion) {
            continue;
        }
        AiCaptain* c    = captain_at(player, r);
        uint8_t    lose = kCaptainBase | (flag20 ? kCaptainKeepNeed : 0);
        note_captain_written(c);
        c->flags = static_cast<uint8_t>(c->flags & ~lose);
        if (c->state <= kCaptainLost) {
            continue;
        }
        const uint16_t* list = nullptr;
        const int       n    = region_neighbor_list_all(region, &list);
        for (int i = 0; i < n; ++i) {
            if (list[i] < count) {
                marked[list[i]] = 1;
            }
        }
    }
    for (int r = 1; r < count; ++r) {
        AiCaptain* c = captain_at(player, r);
        if (marked[r] != 0 && c->state == kCaptainIdle) {
            defend_as_base(c, flag20);
        }
    }
}

bool allied_both_ways(int a, int b) {
    return *player_alliance_entry(a, b) != 0 && *player_alliance_entry(b, a) != 0;
}

}  // namespace

void defend_region(int player, int region, bool strong) {
    AiCaptain* c = captain_at(player, region);
    if (c == nullptr || c->state != kCaptainIdle) {
        return;
    }
    defend_as_base(c, strong || has_script_flag(player));
    if (strong && !region_is_inaccessible(static_cast<uint16_t>(region))) {
        note_captain_written(c);
        c->need_ground = kStrongBaseNeed;
    }
}

// The route regions come from the pathing's target-region walk: for each enemy toward whom the player's
// entry is 0, its unit nearest to the start and the shortest answer of the alternative-route search.
void defend_approaches(int player, int32_t x, int32_t y) {
    const uint16_t start = region_at(x, y);
    if (!region_is_valid(start)) {
        return;
    }
    ai_collect_target_regions(player, start, kApproachRegions);
    for (int i = 0; i < ai_target_regions.count; ++i) {
        defend_region(player, ai_target_regions.regions[i], true);
    }
}

void mark_defend_regions(int player) {
    if (captain_array_of(player) == nullptr) {
        return;
    }
    grow_defended_area(player, false);
    grow_defended_area(player, true);
}

void alert_region_at(int player, int32_t x, int32_t y) {
    AiCaptain* c = captain_at(player, region_at(x, y));
    if (c == nullptr || c->state > kCaptainDefend) {
        return;
    }
    set_captain_state(c, kCaptainWatch);
    note_captain_written(c);
    c->need_ground = std::max(c->need_ground, kAlertNeed);
    c->need_air    = std::max(c->need_air, kAlertNeed);
}

void idle_captains_in_area(int player, const int32_t* rect) {
    if (captain_array_of(player) == nullptr) {
        return;
    }
    const int count = regions();
    for (int r = 1; r < count; ++r) {
        int32_t cx = 0;
        int32_t cy = 0;
        region_center_xy(static_cast<uint16_t>(r), &cx, &cy);
        if (cx >= rect[0] && cx <= rect[2] && cy >= rect[1] && cy <= rect[3]) {
            set_captain_state(captain_at(player, r), kCaptainIdle);
        }
    }
}

// The captains are looked at in region order and a settled one counts as settled for the regions after it,
// so two lone neighbours do not both stay where they are.
void settle_isolated_regions(int player) {
    if (captain_array_of(player) == nullptr) {
        return;
    }
    const int count = regions();
    for (int r = 1; r < count; ++r) {
        AiCaptain* c = captain_at(player, r);
        if (!is_quiet_or_attacking(c)) {
            continue;
        }
        const uint16_t* list  = nullptr;
        const int       n     = region_neighbor_list_all(static_cast<uint16_t>(r), &list);
        int             quiet = 0;
        for (int i = 0; i < n && quiet < 2; ++i) {
            if (is_quiet_or_attacking(captain_at(player, list[i]))) {
                ++quiet;
            }
        }
        if (quiet <= 1) {
            set_captain_state(c, kCaptainDefend);
            note_captain_written(c);
            c->priority = kSettledPriority;
        }
    }
}

void help_allied_bases(int player) {
    if (captain_array_of(player) == nullptr) {
        return;
    }
    const int count   = regions();
    const int players = ai_players_in_play();
    for (int i = 0; i < players; ++i) {
        if (i == player || captain_array_of(i) == nullptr || !allied_both_ways(player, i)) {
            continue;
        }
        for (int r = 1; r < count; ++r) {
            AiCaptain* ally = captain_at(i, r);
            if (captain_at(player, r)->state != kCaptainIdle && ally->state == kCaptainIdle) {
                set_captain_state(ally, kCaptainDefend);
            }
        }
    }
}

void assign_to_captain_at(CUnit* unit, int32_t x, int32_t y) {
    AiCaptain* c = captain_at(unit->owner, region_at(x, y));
    if (c == nullptr) {
        return;
    }
    ai_forget_unit(unit);
    assign_soldier(c, unit, true);
}

void assign_to_attack_at(CUnit* unit, CUnit* other) {
    AiCaptain* c = captain_at(unit->owner, unit_region(other));
    if (c == nullptr) {
        return;
    }
    if (c->state == kCaptainIdle) {
        set_captain_state(c, kCaptainAttack);
    }
    assign_soldier(c, other, true);
}

void mark_base_region_of_unit(int player, CUnit* unit) {
    const uint16_t region = unit_region(unit);
    AiCaptain*     c      = captain_at(player, region);
    if (c == nullptr) {
        return;
    }
    const bool flag20 = has_script_flag(player);
    if (c->state == kCaptainIdle || c->state == kCaptainDefend) {
        set_captain_state(c, kCaptainWatch);
        note_captain_written(c);
        c->flags          = static_cast<uint8_t>(c->flags | kCaptainBase | (flag20 ? 0 : kCaptainKeepNeed));
        const int players = ai_players_in_play();
        for (int i = 0; i < players; ++i) {
            AiCaptain* ally = i == player ? nullptr : captain_at(i, region);
            if (ally != nullptr && !has_script_flag(i) && *player_alliance_entry(i, player) != 0 &&
                ally->state == kCaptainIdle) {
                set_captain_state(ally, kCaptainDefend);
            }
        }
    }
    const bool base_unit =
        unit_is_resource_depot(unit) || unit->unit_type == race_unit_type(player, kRoleTownHall);
    if (!base_unit) {
        return;
    }
    set_captain_state(c, kCaptainFight);
    if (flag20) {
        const uint16_t need = static_cast<uint16_t>(kDepotNeedFactor * ai_player(player)->default_need);
        c->need_ground      = need;
        c->need_air         = need;
    } else {
        c->flags       = static_cast<uint8_t>(c->flags | kCaptainKeepNeed);
        c->need_ground = kDepotGroundNeed;
        c->need_air    = kDepotAirNeed;
    }
    note_captain_written(c);
    c->hold_steps = kDepotHoldSteps;
}

// --- makers for morphs and merges ---

CUnit* find_morph_candidate(int player, int type) {
    CUnit* fallback = nullptr;
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        if (u->unit_type != type || unit_is_dead(u) || u->auto_target != nullptr ||
            u->order_target_unit != nullptr || u->ai == nullptr) {
            continue;
        }
        if (u->ai->kind == kAiLinkGuard) {
            return u;
        }
        const AiSoldier* s = soldier_of(u);
        if (s == nullptr) {
            continue;
        }
        const uint8_t state = s->captain->state;
        if (state == kCaptainIdle || state == kCaptainDefend || state == kCaptainWatch) {
            return u;
        }
        fallback = u;
    }
    return fallback;
}

// The first two guards or soldiers of quiet or staging captains (kind B with more than 74 energy), else any
// two soldiers: the first and the last met (kind A) or the two with the least energy (kind B), so that the
// merge costs the least.
bool find_merge_pair(int player, int kind, CUnit* pair[2]) {
    CUnit*    found[2]   = {};
    int       count      = 0;
    CUnit*    first      = nullptr;
    CUnit*    last       = nullptr;
    CUnit*    least      = nullptr;
    CUnit*    next_least = nullptr;
    const int busy       = kind == kMergeKindA ? kMergeOrderA : kMergeOrderB;
    for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
        const int type = kind == kMergeKindA ? u->unit_type : classic_unit_type(u->unit_type);
        if (type != kind || unit_is_dead(u) || !(u->status & kUnitCompleted) ||
            (u->status & kUnitInTransport) || u->ai == nullptr || u->order_id == busy) {
            continue;
        }
        const AiSoldier* s     = soldier_of(u);
        bool             quiet = u->ai->kind == kAiLinkGuard;
        if (s != nullptr) {
            const uint8_t st = s->captain->state;
            quiet            = st == kCaptainIdle || st == kCaptainDefend || st == kCaptainWatch ||
                    st == kCaptainStage || st == kCaptainAssault;
        }
        if (quiet && (kind != kMergeKindB || (u->energy >> 8) > kMergeEnergy) && count < 2) {
            found[count++] = u;
        }
        if (s == nullptr) {
            continue;
        }
        first = first == nullptr ? u : first;
        last  = u;
        if (least == nullptr || u->energy < least->energy) {
            next_least = least;
            least      = u;
        } else if (next_least == nullptr || u->energy < next_least->energy) {
            next_least = u;
        }
    }
    if (count == 2) {
        pair[0] = found[0];
        pair[1] = found[1];
        return true;
    }
    pair[0] = kind == kMergeKindA ? first : least;
    pair[1] = kind == kMergeKindA ? last : next_least;
    return pair[0] != nullptr && pair[1] != nullptr && pair[0] != pair[1];
}
