/*
 * Groups the map's mineral fields and geysers into numbered resource areas, keeps their contents
 * current and answers the computer players' questions about them: where to expand, how many
 * workers to send, where to attack and which regions to defend. Set-up fills the table from the
 * start locations first and then from clusters of the remaining containers, and writes each
 * gathered container's area number into its unit. The refresh relies on those numbers to recount
 * the areas, and it finds the occupied ones from the buildings near their centres. The route
 * methods judge ways between regions by the enemy strength along them and feed both the expansion
 * and the attack choice. The area table can also be saved and loaded, and a loaded table is
 * checked before it replaces the live one.
 */
#include "ai/Sai_path_areas.h"

#include <cstring>
#include <vector>

#include "ai/AiRegionOperations.h"
#include "ai/AiSoldierMoves.h"
#include "ai/AiTowns.h"
#include "ai/MilitaryStrength.h"
#include "ai/SAI_Banker.h"
#include "ai/TAI_Captain.h"
#include "base/compress.h"
#include "base/player_slot.h"
#include "base/state_regions.h"
#include "map/AltRoutes.h"
#include "map/Gamemap.h"
#include "map/mapload.h"
#include "pathing/Sai_path.h"
#include "platform/little_endian.h"
#include "port/svc/svc_modes.h"
#include "sprites/direction.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitQueries.h"
#include "units/economy/CUnitHarvest.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"

// Areas are numbered from 1 to `count`. Number 0 means "no area" in a container's `resource.area`
// and in the results of the search methods, so entry 0 must stay empty.
ResourceAreaTable resource_areas;
AiTargetRegions   ai_target_regions;

namespace {

// A mineral field belongs to an area within 640 pixels and 20 walking tiles of its centre, a geyser within
// 896 pixels and 28 tiles: a base's workers walk to its geysers from further away than to its fields.
constexpr int32_t kMineralReach      = 640;
constexpr int32_t kMineralReachTiles = 20;
constexpr int32_t kGeyserReach       = 896;
constexpr int32_t kGeyserReachTiles  = 28;
constexpr int32_t kClusterBox        = 960;  // half side of the box a cluster candidate scores
constexpr int32_t kFieldSearchReach  = 24 * 32;
// The refresh sets its countdown to 450 and works again on the call that finds it at 0, so one
// recount comes every 451 calls. It is also the highest countdown a loaded table may hold.
constexpr int32_t kRefreshFrames     = 450;
constexpr int32_t kOccupiedReach     = 384;
constexpr int32_t kOccupiedTiles     = 13;  // walking tiles, exclusive
constexpr int32_t kTownHallOffset    = 192;
// A starting value above real distances, so the first area rated in a category replaces it.
constexpr int32_t kNoDistance        = 99999999;
// `ai_route_danger` returns these two in place of a danger sum. They must differ, because
// `ai_nearest_enemy_area` drops a target without a route but keeps one in another region group.
constexpr int32_t kOtherGroup        = 99999999;
constexpr int32_t kNoRoute           = 100000000;

// Marks of the set-up's clustering, one a unit.
enum : uint8_t {
    // The clustering looks only at the two unassigned marks. Moving a container to its assigned
    // mark is what keeps it from being counted into a second area.
    kMarkNone            = 0,
    kMarkMineral         = 1,
    kMarkGeyser          = 2,
    kMarkMineralAssigned = 3,
    kMarkGeyserAssigned  = 4,
};

// Category order for choosing an expansion; 9 ends a row. Category 8 is the nearest free area of any kind.
constexpr int kPreference[3][9] = {
    {8, 0, 1, 3, 2, 5, 4, 6, 9},
    {0, 3, 5, 1, 2, 4, 7, 6, 9},
    {0, 1, 2, 3, 4, 5, 6, 7, 9},
};

// The limit is the table's room, not the number of areas in use. Numbers above `count` still read
// as zeros, because set-up and load both start from a cleared table.
bool valid_area(int area) {
    return area >= 1 && area <= kResourceAreaMax;
}

ResourceArea* area_at(int area) {
    return valid_area(area) ? &resource_areas.areas[area] : nullptr;
}

// area_or_empty: the area, or entry 0 (always empty) for a number that names none.
const ResourceArea& area_or_empty(int area) {
    return resource_areas.areas[valid_area(area) ? area : 0];
}

bool is_container(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeResourceContainer) != 0;
}

int32_t unit_x(const CUnit* u) {
    return u->position_x;
}
int32_t unit_y(const CUnit* u) {
    return u->position_y;
}

int player_slot_count() {
    return extended_players_enabled ? kAiMaxPlayers : kAiClassicPlayers;
}

// Gives false and leaves `x` and `y` untouched for a number outside the slots in use, which
// includes 8 to 64 while extended players are off.
bool start_location_of(int player, int32_t* x, int32_t* y) {
    if (player >= 0 && player < kAiClassicPlayers) {
        *x = start_locations[player].x;
        *y = start_locations[player].y;
        return true;
    }
    if (player >= kAiClassicPlayers && player < kAiMaxPlayers && extended_players_enabled) {
        const MapPoint16& p = extended_start_locations()[player - kAiClassicPlayers];
        *x                  = p.x;
        *y                  = p.y;
        return true;
    }
    return false;
}

// belongs_at: the container would belong to an area centred at (cx, cy): near enough in a straight line
// and on foot, in the same region group and on the same ground level as the centre.
bool belongs_at(const CUnit* u, int32_t cx, int32_t cy) {
    // The tests run from cheap to costly, and the walking distance comes last because it may need
    // a region search. Both limits are inclusive and agree at 32 pixels a tile: 640 pixels are 20
    // tiles and 896 pixels are 28. A field 640 pixels away still passes the first test, and one at
    // 641 fails it.
    const bool    mineral = is_mineral_field(u);
    const int32_t reach   = mineral ? kMineralReach : kGeyserReach;
    const int32_t x       = unit_x(u);
    const int32_t y       = unit_y(u);
    if (point_distance(x, y, cx, cy) > reach) {
        return false;
    }
    if (region_group(region_at(x, y)) != region_group(region_at(cx, cy))) {
        return false;
    }
    if (get_elevation_at(x, y) != get_elevation_at(cx, cy)) {
        return false;
    }
    return region_path_tiles(cx, cy, x, y) <= (mineral ? kMineralReachTiles : kGeyserReachTiles);
}

void count_into(ResourceArea* a, const CUnit* u) {
    const uint32_t amount = u->variant2.resource.resource_amount;
    if (is_mineral_field(u)) {
        a->mineral_fields = static_cast<uint8_t>(a->mineral_fields + 1);
        a->minerals += amount;
    } else {
        a->geysers = static_cast<uint8_t>(a->geysers + 1);
        a->gas += amount;
    }
}

// Weighs a container from 1 to 4 by what is left in it: 400 gives 0 + 1 = 1, 1,500 gives 3 + 1 =
// 4, and 5,000 gives 11, cut to 4. An empty container still weighs 1.
int32_t container_weight(const CUnit* u) {
    const int32_t w = u->variant2.resource.resource_amount / 500 + 1;
    return w < 4 ? w : 4;
}

// The set-up's scratch: the units on the map in list order with their marks.
struct ClusterUnit {
    CUnit*  unit;
    uint8_t mark;
    int32_t score;
};

// Makes one area in three steps: pick a lead container near the average, gather every unassigned
// container that belongs at the lead's position, then centre the area on the box around them. Both
// kinds are gathered whichever kind the candidate is. The caller must have checked that the table
// has room.
void make_area_at(std::vector<ClusterUnit>& units, size_t candidate, int32_t avg_x, int32_t avg_y) {
    // The area's first unit is the unassigned mineral field nearest to the average within 20 tiles (the last
    // of equal ones), so that the area sits on its fields rather than between clusters.
    size_t         chosen     = candidate;
    int32_t        best       = kMineralReachTiles;
    bool           found      = false;
    const uint16_t avg_region = region_at(avg_x, avg_y);
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i].mark != kMarkMineral) {
            continue;
        }
        const CUnit* u = units[i].unit;
        // A walk is never much shorter than the straight line: a field over 24 tiles away in a line cannot
        // be within 20 on foot, and needs no region search.
        if (point_distance(avg_x, avg_y, unit_x(u), unit_y(u)) > kFieldSearchReach) {
            continue;
        }
        // Inside one region the straight line stands in for the walk, turned into tiles: 320
        // pixels count as 10. Other fields need the region path, which is already in tiles.
        const int32_t d = region_at(unit_x(u), unit_y(u)) == avg_region
                              ? point_distance(avg_x, avg_y, unit_x(u), unit_y(u)) / 32
                              : region_path_tiles(avg_x, avg_y, unit_x(u), unit_y(u));
        if (d <= best) {
            best   = d;
            chosen = i;
            found  = true;
        }
    }
    // With no unassigned field in reach, as for a geyser standing alone, the area grows from the
    // candidate itself.
    if (!found) {
        chosen = candidate;
    }
    // The number is raised before use, so the first area made gets 1 and entry 0 stays empty.
    const int     number = ++resource_areas.count;
    ResourceArea* a      = &resource_areas.areas[number];
    *a                   = ResourceArea{};
    const CUnit*  lead   = units[chosen].unit;
    const int32_t cx     = unit_x(lead);
    const int32_t cy     = unit_y(lead);
    int32_t       left   = cx;
    int32_t       right  = cx;
    int32_t       top    = cy;
    int32_t       bottom = cy;
    for (ClusterUnit& c : units) {
        if ((c.mark != kMarkMineral && c.mark != kMarkGeyser) || !belongs_at(c.unit, cx, cy)) {
            continue;
        }
        c.unit->variant2.resource.area = static_cast<uint8_t>(number);
        c.mark                         = c.mark == kMarkMineral ? kMarkMineralAssigned : kMarkGeyserAssigned;
        count_into(a, c.unit);
        left   = std::min(left, unit_x(c.unit));
        right  = std::max(right, unit_x(c.unit));
        top    = std::min(top, unit_y(c.unit));
        bottom = std::max(bottom, unit_y(c.unit));
    }
    // This is the middle of the box, not the average position: containers at x 1000, 1020 and 1300
    // give 1150. A dense group on one side therefore does not pull the centre towards itself.
    // Membership was tested against the lead, not against this point.
    a->x = (left + right) / 2;
    a->y = (top + bottom) / 2;
}

// Scores every unassigned container of one kind by how much lies around it, then makes areas from
// the best score down. The scores are taken once, before the first area of the pass, and are not
// lowered as containers are assigned. What is still unassigned is therefore looked up again for
// each candidate.
void cluster_resources(std::vector<ClusterUnit>& units, uint8_t kind) {
    std::vector<size_t> candidates;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i].mark != kind) {
            continue;
        }
        const CUnit* u     = units[i].unit;
        int32_t      score = 1;
        for (const ClusterUnit& c : units) {
            if (c.mark != kMarkMineral && c.mark != kMarkGeyser) {
                continue;
            }
            const int32_t dx = unit_x(c.unit) - unit_x(u);
            const int32_t dy = unit_y(c.unit) - unit_y(u);
            // The box is wider than either reach (640 and 896), so it merely spares far containers
            // the dearer tests in `belongs_at`. Three fields of 1,500 that pass both raise the
            // score by 4 each, 12 in all.
            if (dx < -kClusterBox || dx > kClusterBox || dy < -kClusterBox || dy > kClusterBox) {
                continue;
            }
            if (belongs_at(c.unit, unit_x(u), unit_y(u))) {
                score += container_weight(c.unit);
            }
        }
        units[i].score = score;
        candidates.push_back(i);
    }
    // Every score starts at 1 or more and a taken candidate's drops to 0, so the highest score (the first of
    // equal ones) is always one not taken yet.
    for (size_t round = 0; round < candidates.size(); ++round) {
        size_t best = candidates[0];
        for (size_t i : candidates) {
            if (units[i].score > units[best].score) {
                best = i;
            }
        }
        // Zero marks the candidate as used. It stays in the list, and the search passes it over
        // because candidates not yet taken score at least 1.
        units[best].score  = 0;
        const CUnit* u     = units[best].unit;
        int64_t      sum_x = 0;
        int64_t      sum_y = 0;
        int64_t      n     = 0;
        for (const ClusterUnit& c : units) {
            if ((c.mark == kMarkMineral || c.mark == kMarkGeyser) &&
                belongs_at(c.unit, unit_x(u), unit_y(u))) {
                sum_x += unit_x(c.unit);
                sum_y += unit_y(c.unit);
                ++n;
            }
        }
        // Earlier areas have already taken everything around this candidate. Going on would divide
        // by zero below and add an empty area.
        if (n == 0) {
            continue;
        }
        // The table is full. Containers not yet gathered keep area number 0, and the refresh
        // leaves them out of its counts.
        if (resource_areas.count > kResourceAreaMax - 1) {
            return;
        }
        make_area_at(units, best, static_cast<int32_t>(sum_x / n), static_cast<int32_t>(sum_y / n));
    }
}

// The AI's danger value of a region: the enemy strength its captain counted there at the last sweep cycle.
int32_t region_danger(int player, uint16_t region) {
    return static_cast<int32_t>(region_enemy_strength(player, region, false));
}

// ai_route_accepted: the computer players' check of the way between the regions of two points; regions of
// different groups are never joined by a way on the ground.
bool ai_route_accepted(int player, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint16_t a = region_at(x1, y1);
    const uint16_t b = region_at(x2, y2);
    return region_group(a) == region_group(b) && safe_route_exists(player, a, b);
}

// region_route: the region chain from a to b (both ends included); false when the search fails.
bool region_route(uint16_t a, uint16_t b, PathSearch* s) {
    int32_t ax;
    int32_t ay;
    int32_t bx;
    int32_t by;
    region_center_xy(a, &ax, &ay);
    region_center_xy(b, &bx, &by);
    init_search_for_points(s, ax, ay, bx, by, nullptr);
    s->source_region      = a;
    s->destination_region = b;
    return region_search(s);
}

int32_t area_straight_distance(int from, int to) {
    return point_distance(area_x(from), area_y(from), area_x(to), area_y(to));
}

// The best area found so far for each category 0 to 8, by ground and by air. Area number 0 means
// nothing was found in that category.
struct ExpansionBests {
    int32_t ground[9];
    int     ground_area[9];
    int32_t air[9];
    int     air_area[9];
};

// Air distances are straight lines in pixels, while ground distances are walking tiles. The two
// are kept apart and never compared. Of areas equally far away, the one rated last wins, here and
// in `keep_ground`.
void keep_air(ExpansionBests* b, int category, int32_t distance, int area) {
    if (distance <= b->air[category]) {
        b->air[category]      = distance;
        b->air_area[category] = area;
    }
}

void keep_ground(ExpansionBests* b, int category, int32_t distance, int area) {
    if (distance <= b->ground[category]) {
        b->ground[category]      = distance;
        b->ground_area[category] = area;
    }
}

// Enters an area as a ground or an air choice for one category. Without an accepted ground route
// it is an air choice if there is transport, and is left out otherwise. With an accepted route it
// is a ground choice, unless transport exists and a region on the way is not clear.
void rate_area(int player, int home, int area, int category, bool air_transport, ExpansionBests* b) {
    const int32_t hx = area_x(home);
    const int32_t hy = area_y(home);
    const int32_t ax = area_x(area);
    const int32_t ay = area_y(area);
    if (!ai_route_accepted(player, hx, hy, ax, ay)) {
        if (air_transport) {
            keep_air(b, category, area_straight_distance(home, area), area);
        }
        return;
    }
    const uint16_t rh = region_at(hx, hy);
    const uint16_t ra = region_at(ax, ay);
    if (rh != ra && region_group(rh) == region_group(ra) && air_transport) {
        PathSearch s;
        if (region_route(rh, ra, &s) && s.region_count > 2) {
            // The first and last regions are skipped, as they are the home and the goal. Only what
            // lies between them can turn a ground choice into an air one, which is why a chain of
            // two regions is not examined.
            for (int i = 1; i + 1 < s.region_count; ++i) {
                if (!ai_region_is_clear(player, s.regions[i])) {
                    keep_air(b, category, area_straight_distance(home, area), area);
                    return;
                }
            }
        }
    }
    keep_ground(b, category, region_path_tiles(hx, hy, ax, ay), area);
}

// Sorts an area by gas first and by minerals second. Minerals of 5,000 with gas of 5,000 give
// category 0. Minerals of 1,500 with a geyser holding 800 give step 1 and category 4. Exactly
// 2,000 minerals or 1,000 gas still fall in the lower class. An area with neither minerals nor
// geysers gives -1, which must not be used as an index.
int area_category(const ResourceArea& a) {
    static constexpr int kRichGas[3] = {0, 3, 5};
    static constexpr int kSomeGas[3] = {1, 4, 7};
    static constexpr int kNoGas[3]   = {2, 6, -1};
    const int            steps       = a.minerals > 2000 ? 0 : (a.minerals >= 1 ? 1 : 2);
    if (a.gas > 1000) {
        return kRichGas[steps];
    }
    return a.geysers > 0 ? kSomeGas[steps] : kNoGas[steps];
}

// Decides whether `rate_area` may offer areas that have no accepted ground route. Type 42 counts
// only together with level 1 of upgrade 24, while one completed unit of either other type is
// enough.
bool air_transport_available(int player) {
    return player_completed_count(69, player) != 0 || player_completed_count(11, player) != 0 ||
           (player_completed_count(42, player) != 0 && get_upgrade_level(player, 24) >= 1);
}

// building_area: the first area not yet occupied that the building stands by (its region group, within 384
// pixels and under 13 walking tiles of the centre); 0 when none.
int building_area(const CUnit* u, bool only_free) {
    const int32_t  x     = unit_x(u);
    const int32_t  y     = unit_y(u);
    const uint16_t group = region_group(region_at(x, y));
    for (int n = 1; n <= resource_areas.count; ++n) {
        const ResourceArea& a = resource_areas.areas[n];
        if (only_free && (a.flags & kAreaOccupied) != 0) {
            continue;
        }
        if (region_group(region_at(a.x, a.y)) != group || point_distance(x, y, a.x, a.y) > kOccupiedReach) {
            continue;
        }
        if (region_path_tiles(x, y, a.x, a.y) < kOccupiedTiles) {
            return n;
        }
    }
    return 0;
}

// enemy_unit_near: the enemy's unit nearest to the point that is no resource and stands where ground units
// can go (the first of equal ones); null when none.
CUnit* enemy_unit_near(int enemy, int32_t x, int32_t y) {
    CUnit*  best      = nullptr;
    int32_t best_dist = 0;
    for (CUnit* u = first_player_unit(enemy); u != nullptr; u = u->player_next) {
        if (unit_is_dying(u) || is_container(u) || position_is_inaccessible(unit_x(u), unit_y(u))) {
            continue;
        }
        const int32_t d = point_distance(x, y, unit_x(u), unit_y(u));
        if (best == nullptr || d < best_dist) {
            best      = u;
            best_dist = d;
        }
    }
    return best;
}

bool is_target_region(uint16_t region) {
    for (int i = 0; i < ai_target_regions.count; ++i) {
        if (ai_target_regions.regions[i] == region) {
            return true;
        }
    }
    return false;
}

// Two enemies' routes may cross the same region, so duplicates are dropped. A region that finds
// the table full is dropped too.
void add_target_region(uint16_t region) {
    if (!is_target_region(region) && ai_target_regions.count < kRegionRoom) {
        ai_target_regions.regions[ai_target_regions.count++] = region;
    }
}

}  // namespace

// --- the table's life --------------------------------------------------------------------------------------

void ai_areas_init() {
    std::memset(&resource_areas, 0, sizeof resource_areas);
    const int slots = player_slot_count();
    for (int p = 0; p < slots && resource_areas.count < kResourceAreaMax; ++p) {
        int32_t x = 0;
        int32_t y = 0;
        if (!start_location_of(p, &x, &y) || (x == 0 && y == 0)) {
            continue;  // a slot without a start gets no area, and no empty entry at (0, 0)
        }
        ResourceArea& a        = resource_areas.areas[++resource_areas.count];
        a.x                    = x;
        a.y                    = y;
        a.start_location       = 1;
        const PlayerSlot* slot = get_player_slot(player_slots, p);
        // Starts of the other slot types stay free and can be chosen as expansions. The flag holds
        // only until the first refresh, which clears it and sets it again where a building stands
        // by the centre.
        if (slot != nullptr && (slot->type == 1 || slot->type == 2)) {
            a.flags = kAreaOccupied;
        }
    }
    std::vector<ClusterUnit> units;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        ClusterUnit c{u, kMarkNone, 0};
        if (is_container(u)) {
            // Clears a number left from before, since the clustering writes only to containers it
            // gathers. At this point the table holds just the start areas, so the search below can
            // match nothing else.
            u->variant2.resource.area = 0;
            c.mark                    = is_mineral_field(u) ? kMarkMineral : kMarkGeyser;
            const int area            = find_area_for_resource(u);
            if (area != 0) {
                u->variant2.resource.area = static_cast<uint8_t>(area);
                count_into(&resource_areas.areas[area], u);
                c.mark = c.mark == kMarkMineral ? kMarkMineralAssigned : kMarkGeyserAssigned;
            }
        }
        units.push_back(c);
    }
    // Geysers go first, so their areas draw in the mineral fields around them. The second pass
    // then makes areas from fields that are still unassigned.
    cluster_resources(units, kMarkGeyser);
    cluster_resources(units, kMarkMineral);
}

void ai_areas_refresh() {
    if (resource_areas.countdown != 0) {
        --resource_areas.countdown;
        return;
    }
    resource_areas.countdown = kRefreshFrames;
    for (int n = 1; n <= resource_areas.count; ++n) {
        ResourceArea& a  = resource_areas.areas[n];
        // Only the occupied flag is cleared. A claim has to outlast the recount, or two expansions
        // could be sent to one area before a building stands there.
        a.flags          = static_cast<uint8_t>(a.flags & ~kAreaOccupied);
        a.mineral_fields = 0;
        a.geysers        = 0;
        a.minerals       = 0;
        a.gas            = 0;
    }
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (is_container(u)) {
            // A resource container counts into its area; it never occupies one, or every area would be.
            const int area = u->variant2.resource.area;
            // The unit's number is checked against the areas in use, so a container that was never
            // gathered (area 0) is not counted into the empty entry.
            if (area >= 1 && area <= resource_areas.count) {
                count_into(&resource_areas.areas[area], u);
            }
        } else if ((units_dat.flags[u->unit_type] & kTypeBuilding) != 0) {
            const int area = building_area(u, true);
            if (area != 0) {
                resource_areas.areas[area].flags |= kAreaOccupied;
            }
        }
    }
}

namespace {

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Every byte written once, each entry as two words and its zeros: the state hash encodes the table every
// frame.
void ai_areas_encode(uint8_t out[kSavedResourceAreasSize]) {
    static_assert(kSavedResourceAreaSize >= 16);
    for (int n = 0; n < kResourceAreaRoom; ++n) {
        const ResourceArea& a = resource_areas.areas[n];
        uint8_t*            p = out + n * kSavedResourceAreaSize;
        // The bytes from the lowest up are x (2), y (2), fields, geysers, start mark and flags,
        // and then minerals and gas with 4 each. `ai_areas_decode` reads the same offsets, so the
        // two must change together. Casting the coordinates to 16 bits keeps a sign from spreading
        // into the bytes above.
        plat::write_le64(p, uint64_t{static_cast<uint16_t>(a.x)} |
                                uint64_t{static_cast<uint16_t>(a.y)} << 16 |
                                uint64_t{a.mineral_fields} << 32 | uint64_t{a.geysers} << 40 |
                                uint64_t{a.start_location} << 48 | uint64_t{a.flags} << 56);
        plat::write_le64(p + 8, a.minerals | uint64_t{a.gas} << 32);
        std::memset(p + 16, 0, kSavedResourceAreaSize - 16);
    }
    uint8_t* tail = out + kResourceAreaRoom * kSavedResourceAreaSize;
    put32(tail, static_cast<uint32_t>(resource_areas.count));
    put32(tail + 4, static_cast<uint32_t>(resource_areas.countdown));
}

// Builds the table in a local copy and assigns it only after every check has passed, so a refused
// block leaves the live table as it was.
bool ai_areas_decode(const uint8_t in[kSavedResourceAreasSize]) {
    const uint8_t* tail      = in + kResourceAreaRoom * kSavedResourceAreaSize;
    const uint32_t count     = get32(tail);
    const uint32_t countdown = get32(tail + 4);
    // Both values are compared unsigned, so a negative number in the block shows up as a very
    // large one and is refused as well.
    if (count > kResourceAreaMax || countdown > static_cast<uint32_t>(kRefreshFrames)) {
        return false;
    }
    static const uint8_t kEmpty[kSavedResourceAreaSize] = {};
    ResourceAreaTable    t{};
    for (int n = 0; n < kResourceAreaRoom; ++n) {
        const uint8_t* p = in + n * kSavedResourceAreaSize;
        if (n == 0 || n > static_cast<int>(count)) {
            // Entries outside the table in use are written empty; anything else there is damage.
            if (std::memcmp(p, kEmpty, kSavedResourceAreaSize) != 0) {
                return false;
            }
            continue;
        }
        // Refuses flag bits other than occupied and claimed, and a start mark other than 0 or 1.
        if ((p[7] & ~(kAreaOccupied | kAreaClaimed)) != 0 || p[6] > 1) {
            return false;
        }
        ResourceArea& a  = t.areas[n];
        a.x              = static_cast<int16_t>(p[0] | (p[1] << 8));
        a.y              = static_cast<int16_t>(p[2] | (p[3] << 8));
        a.mineral_fields = p[4];
        a.geysers        = p[5];
        a.start_location = p[6];
        a.flags          = p[7];
        a.minerals       = get32(p + 8);
        a.gas            = get32(p + 12);
    }
    t.count        = static_cast<int32_t>(count);
    t.countdown    = static_cast<int32_t>(countdown);
    resource_areas = t;
    return true;
}

uint32_t ai_areas_save(FILE* file) {
    uint8_t block[kSavedResourceAreasSize];  // every byte encoded: no clearing first
    ai_areas_encode(block);
    return write_compressed_block(block, sizeof block, file);
}

// Returns 0 both when the block cannot be read and when its contents are refused. The live table
// is unchanged in either case.
int ai_areas_load(FILE* file) {
    std::vector<uint8_t> block(kSavedResourceAreasSize);
    if (read_compressed_block(block.data(), block.size(), file) == 0) {
        return 0;
    }
    return ai_areas_decode(block.data()) ? 1 : 0;
}

void init_region_ai() {
    ai_areas_init();
}

void refresh_resource_areas() {
    ai_areas_refresh();
}

int save_region_ai(FILE* file) {
    return ai_areas_save(file) != 0 ? 1 : 0;
}

// The version is not used: the same layout is expected whatever version the saved game has.
int load_region_ai(uint32_t, FILE* file) {
    return ai_areas_load(file);
}

// --- accessors ---------------------------------------------------------------------------------------------

int ai_area_count() {
    return resource_areas.count;
}

int32_t area_x(int area) {
    return area_or_empty(area).x;
}

int32_t area_y(int area) {
    return area_or_empty(area).y;
}

uint8_t area_flags(int area) {
    return area_or_empty(area).flags;
}

int area_mineral_fields(int area) {
    return area_or_empty(area).mineral_fields;
}

int area_geysers(int area) {
    return area_or_empty(area).geysers;
}

uint32_t area_minerals(int area) {
    return area_or_empty(area).minerals;
}

uint32_t area_gas(int area) {
    return area_or_empty(area).gas;
}

// Returns the first live field of the area in list order, which need not be the nearest to the
// centre. The result is null once the area has no field left.
CUnit* area_mineral_unit(int area) {
    if (!valid_area(area)) {
        return nullptr;
    }
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (is_container(u) && is_mineral_field(u) && u->variant2.resource.area == area &&
            !unit_is_dying(u)) {
            return u;
        }
    }
    return nullptr;
}

// Collects up to three live geysers, nearest to the centre first. Unused places in `out` are null,
// and the result is 3 even when the area has more.
int area_geyser_units(int area, CUnit* out[3]) {
    out[0] = out[1] = out[2] = nullptr;
    if (!valid_area(area)) {
        return 0;
    }
    int32_t       dist[3] = {};
    int           found   = 0;
    const int32_t cx      = area_x(area);
    const int32_t cy      = area_y(area);
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (!is_container(u) || is_mineral_field(u) || u->variant2.resource.area != area ||
            unit_is_dying(u)) {
            continue;
        }
        const int32_t d = point_distance(cx, cy, unit_x(u), unit_y(u));
        // Insert in distance order; an equal distance goes behind the earlier unit.
        int at = found;
        while (at > 0 && dist[at - 1] > d) {
            --at;
        }
        if (at >= 3) {
            continue;
        }
        // Moves the farther entries back one place. With 100, 200 and 300 kept and 150 arriving,
        // `at` is 1: the 200 moves to the last place, the 300 drops out and 150 takes the middle.
        for (int k = (found < 3 ? found : 2); k > at; --k) {
            out[k]  = out[k - 1];
            dist[k] = dist[k - 1];
        }
        out[at]  = u;
        dist[at] = d;
        if (found < 3) {
            ++found;
        }
    }
    return found;
}

// Wants two workers a field, but no more than one for every 500 minerals left. With 8 fields,
// 12,000 minerals give m = 24 and a need of 16, while 4,000 give m = 8 and a need of 8. When m is
// below the `towns_mineral_fields` value, the need is one worker a field instead.
int area_worker_need(int area, int player) {
    if (!valid_area(area)) {
        return 0;
    }
    const int m = static_cast<int>(area_minerals(area) / 500);
    const int f = area_mineral_fields(area);
    const int w = towns_mineral_fields(player);
    if (m < w) {
        return f;
    }
    return 2 * f < m ? 2 * f : m;
}

int area_worker_need_total(int area, int player) {
    return area_worker_need(area, player) + 3 * area_geysers(area);
}

// Steps to the next area that is neither occupied nor claimed. `area` is written only on success.
bool next_free_area(AreaIterator* it, int* area) {
    while (++it->current <= resource_areas.count) {
        if ((resource_areas.areas[it->current].flags & (kAreaOccupied | kAreaClaimed)) == 0) {
            *area = it->current;
            return true;
        }
    }
    // Puts the position back to the last area, so that calling again after the end gives false
    // again.
    it->current = resource_areas.count;
    return false;
}

bool first_free_area(AreaIterator* it, int* area) {
    it->current = 0;
    return next_free_area(it, area);
}

// Gives 1 only to the first caller. The refresh does not remove a claim, so it lasts until
// `unclaim_area` is called or the table is replaced.
int claim_area(int area) {
    if (area < 1 || area > resource_areas.count) {
        return 0;
    }
    ResourceArea& a = resource_areas.areas[area];
    if ((a.flags & (kAreaOccupied | kAreaClaimed)) != 0) {
        return 0;
    }
    a.flags |= kAreaClaimed;
    return 1;
}

void unclaim_area(int area) {
    if (ResourceArea* a = area_at(area)) {
        a->flags = static_cast<uint8_t>(a->flags & ~kAreaClaimed);
    }
}

// Finds a spot for a town by going from the farthest container back towards the centre. The centre
// is written first and stays the answer when the area has no containers.
void area_town_position(int area, int32_t* x, int32_t* y) {
    *x = area_x(area);
    *y = area_y(area);
    if (!valid_area(area)) {
        return;
    }
    const CUnit* far      = nullptr;
    int32_t      far_dist = 0;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (!is_container(u) || u->variant2.resource.area != area) {
            continue;
        }
        const int32_t d = point_distance(*x, *y, unit_x(u), unit_y(u));
        if (far == nullptr || d >= far_dist) {
            far      = u;
            far_dist = d;
        }
    }
    if (far == nullptr) {
        return;
    }
    const uint8_t         dir = direction_to_point(unit_x(far), unit_y(far), *x, *y);
    const DirectionVector v   = direction_to_vector(dir, kTownHallOffset);
    const int32_t         px  = unit_x(far) + v.x;
    const int32_t         py  = unit_y(far) + v.y;
    // The spot is used only when it is nearer to the farthest container than the centre is. At a
    // distance of 300 the town moves to about 192 pixels from it, and at 150 the centre is kept.
    if (point_distance(px, py, unit_x(far), unit_y(far)) < far_dist) {
        *x = px;
        *y = py;
    }
}

// Rates every free area, then walks one preference row and takes the first category that has an
// entry. The chosen area is already claimed on return, so a caller that gives up the plan must
// release it. The result is 0 when nothing suits.
int ai_choose_expansion(int player, int home_area, int mode) {
    ExpansionBests b;
    for (int c = 0; c < 9; ++c) {
        b.ground[c]      = kNoDistance;
        b.air[c]         = kNoDistance;
        b.ground_area[c] = 0;
        b.air_area[c]    = 0;
    }
    const bool   air = air_transport_available(player);
    AreaIterator it;
    int          area = 0;
    for (bool more = first_free_area(&it, &area); more; more = next_free_area(&it, &area)) {
        // Each area is rated twice: under 8, which takes any kind, and under its own category. An
        // area with nothing left has no category of its own and so can be chosen only through 8,
        // which only row 0 holds.
        rate_area(player, home_area, area, 8, air, &b);
        const int category = area_category(resource_areas.areas[area]);
        if (category >= 0) {
            rate_area(player, home_area, area, category, air, &b);
        }
    }
    int row = 2;
    if (mode == 1) {
        row = 0;
    } else if (*player_gas_entry(player_gas, player) + 500 <
               *player_minerals_entry(player_minerals, player)) {
        // With 200 gas and 800 minerals, 200 + 500 is below 800 and this row applies. It puts the
        // gas-rich categories 0, 3 and 5 first, so even an area without minerals is taken before
        // one with plenty of minerals and little gas.
        row = 1;
    }
    for (int step = 0; step < 9; ++step) {
        const int c = kPreference[row][step];
        if (c == 9) {
            return 0;
        }
        // Ground comes before air within a category only. An air choice in an earlier category of
        // the row still beats a ground choice in a later one.
        const int chosen = b.ground_area[c] != 0 ? b.ground_area[c] : b.air_area[c];
        if (chosen != 0) {
            claim_area(chosen);
            return chosen;
        }
    }
    return 0;
}

int ai_nearest_area(int player, int32_t x, int32_t y) {
    int last = resource_areas.count;
    // A player without the script flag is measured from its own start location, and the point
    // passed in is ignored.
    if (!ai_script_flag_set(player)) {
        if (!start_location_of(player, &x, &y)) {
            return 0;
        }
        // Start areas hold the lowest numbers, so a limit of 8, or 65 with extended players,
        // covers them. When fewer starts were entered, the first cluster areas fall within it as
        // well.
        last = std::min(last, player_slot_count());
    }
    int     best      = 0;
    int32_t best_dist = 0;
    for (int n = 1; n <= last; ++n) {
        const int32_t d = point_distance(x, y, area_x(n), area_y(n));
        if (best == 0 || d <= best_dist) {
            best      = n;
            best_dist = d;
        }
    }
    return best;
}

// Takes the first area in table order whose centre the container belongs at, not the nearest one,
// and gives 0 when there is none.
int find_area_for_resource(const CUnit* unit) {
    for (int n = 1; n <= resource_areas.count; ++n) {
        if (belongs_at(unit, area_x(n), area_y(n))) {
            return n;
        }
    }
    return 0;
}

// --- region routes -----------------------------------------------------------------------------------------

int32_t ai_route_danger(int player, uint16_t a, uint16_t b, uint16_t* staging, uint16_t* first_danger) {
    *staging      = a;
    *first_danger = b;
    // `staging` and `first_danger` are set to the two ends before any return, so they can be read
    // whatever the result. Within one region the answer is simply that region's danger.
    if (a == b) {
        return region_danger(player, a);
    }
    if (region_group(a) != region_group(b)) {
        return kOtherGroup;
    }
    PathSearch s;
    if (!region_route(a, b, &s)) {
        return kNoRoute;
    }
    if (s.region_count <= 2) {
        return region_danger(player, a) + region_danger(player, b);
    }
    int32_t sum   = 0;
    bool    found = false;
    // The sum covers the whole chain with both ends, while the staging region stops moving once
    // danger is found. If r5 is the first dangerous region of r0 to r6, staging becomes r2 when r2
    // has 60 tiles or more, else r1 by the same test, else r0. Without danger, `first_danger`
    // stays `b`.
    for (int i = 0; i < s.region_count; ++i) {
        const uint16_t r = s.regions[i];
        const int32_t  d = region_danger(player, r);
        sum += d;
        if (found) {
            continue;
        }
        // An army gathers in a roomy region three steps short of where the danger starts.
        if (i >= 3 && pathing_data->regions[s.regions[i - 3]].tile_count > 59) {
            *staging = s.regions[i - 3];
        }
        if (d != 0) {
            *first_danger = r;
            found         = true;
        }
    }
    return sum;
}

// True means only that no region between the ends is known to be in the way. Regions of different
// groups and a failed search also give true, so a caller that needs a ground route must test for
// one separately. The two ends are not examined.
bool ai_route_is_clear(int player, uint16_t a, uint16_t b) {
    if (a == b || region_group(a) != region_group(b)) {
        return true;
    }
    PathSearch s;
    if (!region_route(a, b, &s) || s.region_count <= 2) {
        return true;
    }
    for (int i = 1; i + 1 < s.region_count; ++i) {
        if (!ai_region_is_clear(player, s.regions[i])) {
            return false;
        }
    }
    return true;
}

// Looks for the enemy depot standing by an area that is best to attack from `region`. It returns
// the first dangerous region on the way there, or the target region itself when the way shows no
// danger, and sets `staging` to the gathering region.
uint16_t ai_nearest_enemy_area(int player, uint16_t region, uint16_t* staging) {
    *staging = kAiRegionNone;
    int32_t rx;
    int32_t ry;
    region_center_xy(region, &rx, &ry);
    int      measured     = 0;
    int      best_area    = 0;
    int      best_owner   = -1;
    int32_t  best_dist    = 0;
    int32_t  best_danger  = 0;
    uint16_t best_region  = kAiRegionNone;
    uint16_t best_staging = kAiRegionNone;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if ((units_dat.flags[u->unit_type] & kTypeResourceDepot) == 0 || !unit_is_enemy_of(player, u)) {
            continue;
        }
        const int area = building_area(u, false);
        if (area == 0) {
            continue;
        }
        uint16_t       stage;
        uint16_t       danger_region;
        const uint16_t target = region_at(area_x(area), area_y(area));
        const int32_t  danger = ai_route_danger(player, region, target, &stage, &danger_region);
        if (danger == kNoRoute) {
            continue;
        }
        ++measured;
        const int32_t dist    = point_distance(rx, ry, area_x(area), area_y(area));
        const bool    known   = danger != kOtherGroup;
        bool          replace = best_area == 0;
        if (!replace) {
            // Two areas of the same owner are compared by danger, and other pairs by straight
            // distance. A target in another group has no danger sum of its own, so it can replace
            // an earlier one only by being nearer.
            replace = known && u->owner == best_owner ? danger <= best_danger : dist < best_dist;
        }
        if (replace) {
            best_area    = area;
            best_owner   = u->owner;
            best_dist    = dist;
            best_danger  = danger;
            best_region  = danger_region;
            best_staging = stage;
        }
    }
    if (best_area == 0) {
        return kAiRegionNone;
    }
    *staging = best_staging;
    // A lone, well-defended start location is not worth an attack yet. The computer players keep no shared
    // value of their own to weigh it against, so it counts as 0 (below 1,500).
    if (measured < 2 && best_danger > 1000 && resource_areas.areas[best_area].start_location != 0) {
        return kAiRegionNone;
    }
    return best_region;
}

void ai_collect_target_regions(int player, uint16_t region, int longest) {
    // The table is shared and emptied on every call, so its regions must be used before the next
    // one, whichever player that is for.
    ai_target_regions.count = 0;
    int32_t cx;
    int32_t cy;
    region_center_xy(region, &cx, &cy);
    const int slots = player_slot_count();
    for (int p = 0; p < slots; ++p) {
        if (p == player || *player_alliance_entry(player, p) != 0) {
            continue;
        }
        const CUnit* enemy = enemy_unit_near(p, cx, cy);
        if (enemy == nullptr) {
            continue;
        }
        const uint16_t target = unit_region(enemy);
        // Widths are tried from 2 to 6, and the first that gives between 1 and `longest` regions
        // is used. An enemy for whom no width does so adds nothing.
        for (int width = 2; width <= 6; ++width) {
            uint16_t  found[3];
            int       status = 0;
            const int n      = find_alternative_routes(region, target, width, found, &status, 0);
            if (n > 0 && n <= longest) {
                for (int i = 0; i < n; ++i) {
                    add_target_region(found[i]);
                }
                break;
            }
        }
    }
}

// Calls `defend_region` on the regions around a point, walking outwards until it reaches `depth`
// steps or a target region. The targets are collected first, because they bound the walk.
void ai_spread_marks(int player, int32_t x, int32_t y, int depth) {
    const uint16_t start = region_at(x, y);
    ai_collect_target_regions(player, start, 4);
    // Without target regions nothing but the depth stops the walk, so the depth is set to 2: the
    // start, its neighbours and their neighbours.
    if (ai_target_regions.count == 0) {
        depth = 2;
    }
    if (start == 0 || !region_is_valid(start)) {
        return;
    }
    // Breadth first, so each region is marked once and reached by its shortest walk from the start.
    std::vector<uint8_t>  seen(static_cast<size_t>(pathing_limits.region_capacity), 0);
    std::vector<uint16_t> frontier{start};
    seen[start] = 1;
    for (int step = 0; !frontier.empty(); ++step) {
        std::vector<uint16_t> next;
        for (uint16_t r : frontier) {
            defend_region(player, r, false);
            // The region has been defended by now. The test stops only the walk beyond it, so a
            // target region is included while what lies behind it is not reached through it.
            if (step >= depth || is_target_region(r)) {
                continue;
            }
            const uint16_t* list  = nullptr;
            const int       count = region_neighbor_list(r, &list);
            for (int i = 0; i < count; ++i) {
                const uint16_t n = list[i];
                if (n == 0 || n >= seen.size() || seen[n] != 0) {
                    continue;
                }
                // Marked when it is queued, not when it is visited. Otherwise two regions of the
                // same step could both queue a neighbour they share, and it would be defended
                // twice.
                seen[n] = 1;
                next.push_back(n);
            }
        }
        frontier.swap(next);
    }
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state =
    register_state_region(&resource_areas, sizeof resource_areas) &&
    register_state_region(&ai_target_regions, sizeof ai_target_regions);

}  // namespace
