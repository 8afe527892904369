/*
 * Finds up to three waypoint regions by searching the region graph, picking one region along the
 * path, cutting it out and searching again. find_alternative_routes drives this through one
 * PathSearch, which it sets up afresh before each search. The cuts are edits of the shared
 * pathing_data, logged in cut_records; undo_cuts has to run before any return that follows a cut,
 * or later pathfinding works on a graph with holes.
 */
#include "map/AltRoutes.h"

#include <algorithm>
#include <vector>

#include "pathing/PathingData.h"
#include "pathing/Sai_path.h"

namespace {

struct CutRecord {
    uint16_t              region;
    std::vector<uint16_t> neighbours;  // the whole list as it was before the cut
};

// Undone newest first: a neighbour cut twice gets its list from before the first cut back last.
std::vector<CutRecord> cut_records;

PathRegion* region_record(uint16_t region) {
    if (pathing_data == nullptr || region >= pathing_data->region_count) {
        return nullptr;
    }
    return &pathing_data->regions[region];
}

// Removes the region from the lists of its neighbours but leaves its own list alone, so none of
// them leads into it any more. A neighbour that does not list it back is skipped and gets no
// record, since undo_cuts raises the counts once per record.
void cut_region(uint16_t region) {
    PathRegion* cut = region_record(region);
    if (cut == nullptr) {
        return;
    }
    const uint16_t*       list = region_neighbors(*cut);
    std::vector<uint16_t> around(list, list + cut->neighbor_count);
    for (uint16_t id : around) {
        PathRegion* neighbour = region_record(id);
        if (neighbour == nullptr) {
            continue;
        }
        uint16_t* entries = region_neighbors(*neighbour);
        auto      found   = std::find(entries, entries + neighbour->neighbor_count, region);
        if (found == entries + neighbour->neighbor_count) {
            continue;
        }
        // The list is saved before the shift below overwrites an entry: cutting 7 from {4, 7, 9}
        // saves all three and leaves {4, 9} with a count of 2.
        cut_records.push_back({id, std::vector<uint16_t>(entries, entries + neighbour->neighbor_count)});
        std::copy(found + 1, entries + neighbour->neighbor_count, found);
        neighbour->neighbor_count = static_cast<uint8_t>(neighbour->neighbor_count - 1);
        if (neighbour->walkable_neighbor_count > 0) {
            neighbour->walkable_neighbor_count = static_cast<uint8_t>(neighbour->walkable_neighbor_count - 1);
        }
    }
}

void undo_cuts() {
    for (auto record = cut_records.rbegin(); record != cut_records.rend(); ++record) {
        PathRegion* neighbour = region_record(record->region);
        if (neighbour == nullptr) {
            continue;
        }
        neighbour->neighbor_count          = static_cast<uint8_t>(neighbour->neighbor_count + 1);
        neighbour->walkable_neighbor_count = static_cast<uint8_t>(neighbour->walkable_neighbor_count + 1);
        std::copy(record->neighbours.begin(), record->neighbours.end(), region_neighbors(*neighbour));
    }
    cut_records.clear();
}

void set_up_search(PathSearch* search, uint16_t from, uint16_t to) {
    int32_t from_x = 0, from_y = 0, to_x = 0, to_y = 0;
    region_center_xy(from, &from_x, &from_y);
    region_center_xy(to, &to_x, &to_y);
    init_search_for_points(search, from_x, from_y, to_x, to_y, nullptr);
    search->source_region      = from;
    search->destination_region = to;
}

// The search's path, or false when it found none that reaches the destination region.
bool search_route(PathSearch* search) {
    if (!region_search(search) || search->region_count <= 0) {
        return false;
    }
    return search->regions[search->region_count - 1] == search->destination_region;
}

// The position of first..last (inside the kept chain) with the most border groups, the later on ties.
bool best_waypoint(const PathSearch& search, int first, int last, uint16_t* out) {
    last           = std::min(last, static_cast<int>(search.region_count) - 1);
    int best_count = 0;
    for (int position = first; position <= last; ++position) {
        int count = region_obstacle_groups(search.regions[position]);
        if (count != 0 && count >= best_count) {
            best_count = count;
            *out       = search.regions[position];
        }
    }
    return best_count != 0;
}

}  // namespace

int pick_route_waypoint(PathSearch* search, int max_index, uint16_t* out, int first_index) {
    if (!search_route(search)) {
        return kRoutesApart;
    }
    int length = search->chain_length;
    if (length < first_index) {
        return kRoutesBadRequest;
    }
    // With 12 regions in the chain and a max_index of 20 the last candidate is position 10, which
    // leaves out the end of the path at position 11.
    int last = std::min(length - 2, max_index);
    if (last < first_index) {
        return kRoutesBadRequest;
    }
    return best_waypoint(*search, first_index, last, out) ? kRoutesSearching : kRoutesTooAlike;
}

int find_alternative_routes(uint16_t from, uint16_t to, int max_index, uint16_t waypoints[3], int* status,
                            int first_index) {
    // Positions 0 and 1 are never candidates, whatever the caller asks, which keeps the start of
    // the path out of the cuts.
    int first = std::max(first_index, 2);
    if (from == to || max_index < first || region_record(from) == nullptr || region_record(to) == nullptr) {
        *status = kRoutesBadRequest;
        return 0;
    }
    if (region_group(from) != region_group(to)) {
        *status = kRoutesApart;
        return 0;
    }
    PathSearch search;
    set_up_search(&search, from, to);
    int picked = pick_route_waypoint(&search, max_index, &waypoints[0], first);
    if (picked != kRoutesSearching) {
        *status = picked;
        return 0;
    }
    int      first_length = search.chain_length;
    int      found        = 1;
    int      last_length  = first_length;
    uint16_t extra        = 0;
    // Round k cuts waypoint k - 1 and picks the next from the new path. Round 3 has no slot left,
    // so its pick goes to extra and only shows that a usable region exists; its path length feeds
    // the final test.
    for (int k = 1; k <= 3; ++k) {
        cut_region(waypoints[k - 1]);
        set_up_search(&search, from, to);
        bool route  = search_route(&search);
        int  length = search.chain_length;
        // Running out of routes is no failure here: the waypoints found so far stand, 1 when round
        // 1 ends this way, 2 for round 2 and 3 for round 3.
        if (!route || length < first || (length - 2 < max_index && length - 2 < first)) {
            undo_cuts();
            *status = kRoutesSearching;
            return found;
        }
        uint16_t* slot = k < 3 ? &waypoints[k] : &extra;
        if (!best_waypoint(search, first, std::min(length - 2, max_index), slot)) {
            undo_cuts();
            *status = kRoutesTooAlike;
            return 0;
        }
        found       = std::min(k + 1, 3);
        last_length = length;
    }
    undo_cuts();
    // The path left after three cuts must be more than 10 regions longer than the first: from 20
    // regions, 30 is too alike and 31 passes.
    if (first_length + 10 < last_length) {
        *status = kRoutesFound;
        return 3;
    }
    *status = kRoutesTooAlike;
    return 0;
}
