// The region search and GetClosestReachable: the upper layer of a ground unit's path.
#include "pathing/Sai_path.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/engine_capacities.h"
#include "pathing/PathingData.h"
#include "pathing/path_units.h"
#include "units/record/CUnit.h"

PathSearchCounters path_search_counters = {};

namespace {

// The start node's estimate: larger than any real distance of a classic map, so that the first pop always
// takes the start and no real node is ever mistaken for it.
constexpr int32_t kStartEstimate = 0x400000;

// A node keeps its region's point and whether a step into it counts double, so that a neighbour met again
// (most of a search's neighbours are) is weighed from its node alone, without its region record; it names
// its parent by place in the pool, which keeps the node at 32 bytes, two to a cache line.
struct RegionNode {
    bool     closed;
    bool     doubled;  // the region is of another group than the search's
    uint16_t region;
    int32_t  parent;  // the parent's place in the pool, or kNoParent
    int32_t  h;
    int32_t  g;
    int32_t  f;
    int32_t  heap_at;  // its place in the open heap while open (an open node is in the heap once)
    int32_t  x;        // the region's point in the search (8.8)
    int32_t  y;
};
static_assert(sizeof(RegionNode) == 32);

constexpr int32_t kNoParent = -1;

// An open node's place in the heap holds its estimate beside it, so that sifting compares without reading
// the nodes; the entry's f is the node's own f whenever the node is in the heap. The node is named by its
// place in the pool: a large map's 2,000 open places then fit the first-level cache.
struct HeapEntry {
    int32_t f;
    int32_t node;
};

// The estimate of the place after the heap's last: above any node's (an estimate is a sum of a few
// distances of the map, far below it).
constexpr int32_t kHeapEnd = INT32_MAX;

std::vector<RegionNode> region_pool;  // budget
std::vector<HeapEntry>  region_heap;  // 1-based
int32_t                 region_pool_budget = 0;
int32_t                 region_open_budget = 0;

void heap_put(HeapEntry* heap, RegionNode* pool, int32_t i, const HeapEntry& e) {
    heap[i]              = e;
    pool[e.node].heap_at = i;
}

// Sifts e up from place i, whose old contents are not read: the entry comes in registers, as reading back a
// place just written in parts stalls on every push.
void heap_up(HeapEntry* heap, RegionNode* pool, int32_t i, const HeapEntry e) {
    // Equal f moves up, so among equal estimates the newest node is taken first.
    while (i > 1 && heap[i / 2].f >= e.f) {
        heap_put(heap, pool, i, heap[i / 2]);
        i /= 2;
    }
    heap_put(heap, pool, i, e);
}

// Sifts e down from place i. The place after the last holds an estimate above every real one (kHeapEnd),
// so that the smaller child is chosen by a comparison's value, not a jump: which child is smaller changes
// from level to level, and a mispredicted jump there cost more than the rest of the level. Each level's
// choice waits on the loads of the level before, so two levels are read at once: the four grandchildren lie
// side by side, and the second choice is made from their estimates already in registers. Grandchildren past
// the last place are read but never chosen (a choice is only made where the place's first child is a real
// one), and the heap has room for them (prepare_pools).
void heap_down(HeapEntry* heap, RegionNode* pool, int32_t size, int32_t i, const HeapEntry e) {
    for (;;) {
        int32_t c = i * 2;
        if (c > size) {
            break;
        }
        const int32_t    left  = heap[c].f;
        const int32_t    right = heap[c + 1].f;
        const HeapEntry* below = heap + c * 2;
        const int32_t    g0    = below[0].f;
        const int32_t    g1    = below[1].f;
        const int32_t    g2    = below[2].f;
        const int32_t    g3    = below[3].f;
        const int32_t    take  = right < left ? 1 : 0;
        const int32_t    mask  = -take;
        if ((left ^ ((left ^ right) & mask)) >= e.f) {
            break;
        }
        c += take;
        heap_put(heap, pool, i, heap[c]);
        i = c;
        c = i * 2;
        if (c > size) {
            break;
        }
        const int32_t a     = g0 ^ ((g0 ^ g2) & mask);
        const int32_t b     = g1 ^ ((g1 ^ g3) & mask);
        const int32_t take2 = b < a ? 1 : 0;
        if ((a ^ ((a ^ b) & -take2)) >= e.f) {
            break;
        }
        c += take2;
        heap_put(heap, pool, i, heap[c]);
        i = c;
    }
    heap_put(heap, pool, i, e);
}

// Which node a region has in the running search, kept beside the search rather than in the region records:
// a region's place here is 8 bytes, so a large map's whole table stays in the second-level cache, a search
// writes no region record, and forgetting its nodes is one step of the stamp, not a walk back over them.
struct RegionMark {
    uint32_t stamp;  // the search's stamp when the node below is this search's
    int32_t  node;
};

std::vector<RegionMark> region_marks;
uint32_t                region_mark_stamp = 0;

void forget_region_nodes() {
    if (region_marks.empty()) {
        region_marks.assign(kRegionRoom, RegionMark{0, 0});
    }
    if (++region_mark_stamp == 0) {
        // The stamp came round: no mark left from long ago may pass for a new search's.
        std::fill(region_marks.begin(), region_marks.end(), RegionMark{0, 0});
        region_mark_stamp = 1;
    }
}

// The step between two neighbouring regions' points, kept beside each place of the neighbour lists: most
// of a search's steps go from one region's point to another's, the same in every search, and reading the
// kept step is quicker than working the distance out again. A place's cost is for the region whose list it is
// in and the neighbour it names (the key), as the points stood at one indexing: the lists change in place
// while a game runs (routes cut regions out of their neighbours' lists and put them back), and a cost whose
// key does not match is worked out afresh. The places of the neighbour pool come first, then each region's
// inline list.
struct EdgeCost {
    int32_t  cost;
    uint32_t key;  // owner << 16 | neighbour; no region's id reaches 0xFFFF
};

constexpr uint32_t kNoEdge = 0xFFFFFFFF;

std::vector<EdgeCost> edge_costs;
uint32_t              edge_costs_generation = 0;

void prepare_edge_costs() {
    if (edge_costs.empty() || edge_costs_generation != region_points_generation) {
        edge_costs.assign(
            static_cast<size_t>(kNeighborPoolRoom) + static_cast<size_t>(kRegionRoom) * kInlineNeighbors,
            EdgeCost{0, kNoEdge});
        edge_costs_generation = region_points_generation;
    }
}

// The cost places of the region's list, or null when its list lies outside the pool and its own record.
EdgeCost* edge_costs_of(uint16_t region, const PathRegion& r) {
    if (r.neighbors == nullptr) {
        if (r.neighbor_count > kInlineNeighbors || region >= kRegionRoom) {
            return nullptr;
        }
        return edge_costs.data() + kNeighborPoolRoom + static_cast<size_t>(region) * kInlineNeighbors;
    }
    const auto pool  = reinterpret_cast<std::uintptr_t>(pathing_data->neighbor_pool);
    const auto place = reinterpret_cast<std::uintptr_t>(r.neighbors);
    if (place < pool || (place - pool) % sizeof(uint16_t) != 0) {
        return nullptr;
    }
    const size_t first = (place - pool) / sizeof(uint16_t);
    if (first + r.neighbor_count > static_cast<size_t>(kNeighborPoolRoom)) {
        return nullptr;
    }
    return edge_costs.data() + first;
}

struct SearchGeometry {
    uint16_t source_region;
    uint16_t destination_role;
    int32_t  source_x;  // 8.8
    int32_t  source_y;
    int32_t  destination_x;
    int32_t  destination_y;
    uint16_t group;
};

// One run's pools, budgets and map tables, read once into locals (the members of a copy on the stack): the
// loop stores through node and heap pointers, and every store would otherwise make the compiler read each
// of those globals again before its next use.
struct SearchRun {
    RegionNode*        pool;
    HeapEntry*         heap;
    RegionMark*        marks;
    const PathRegion*  regions;
    const RegionPoint* points;
    uint32_t           stamp;
    int32_t            region_count;
    int32_t            pool_budget;
    int32_t            open_budget;
    int32_t            heap_size;
    int32_t            used;
    SearchGeometry     geo;

    RegionNode* node_of_region(uint16_t region) const {
        const RegionMark m = marks[region];
        return m.stamp == stamp ? pool + m.node : nullptr;
    }
    void set_node_of_region(uint16_t region, const RegionNode* n) const {
        marks[region] = RegionMark{stamp, static_cast<int32_t>(n - pool)};
    }
    void position_of_region(uint16_t region, int32_t* x, int32_t* y) const {
        if (region == geo.source_region) {
            *x = geo.source_x;
            *y = geo.source_y;
        } else if (region == geo.destination_role) {
            *x = geo.destination_x;
            *y = geo.destination_y;
        } else {
            *x = points[region].x;
            *y = points[region].y;
        }
    }
    void push(RegionNode* n) {
        heap_up(heap, pool, ++heap_size, HeapEntry{n->f, static_cast<int32_t>(n - pool)});
    }
    // Pushes a node just written whole, its estimate given from registers: reading it back from the node
    // waits on the store that wrote it.
    void push_fresh(int32_t place, int32_t f) { heap_up(heap, pool, ++heap_size, HeapEntry{f, place}); }
    void sift_up(RegionNode* n) const {
        heap_up(heap, pool, n->heap_at, HeapEntry{n->f, static_cast<int32_t>(n - pool)});
    }
    RegionNode* pop() {
        if (heap_size == 0) {
            return nullptr;
        }
        RegionNode*     top  = pool + heap[1].node;
        const HeapEntry last = heap[heap_size];
        heap[heap_size--]    = HeapEntry{kHeapEnd, 0};
        if (heap_size > 0) {
            heap_down(heap, pool, heap_size, 1, last);
        }
        top->heap_at = 0;
        return top;
    }
};

const RegionNode* parent_of(const RegionNode* n) {
    return n->parent == kNoParent ? nullptr : &region_pool[static_cast<size_t>(n->parent)];
}

// One best-first run from start to goal aiming at (aim_x, aim_y); returns the node it stopped with.
RegionNode* run_region_search(PathSearch* s, const SearchGeometry& geometry, uint16_t start, uint16_t goal,
                              int32_t aim_x, int32_t aim_y) {
    forget_region_nodes();
    SearchRun      run{region_pool.data(),
                  region_heap.data(),
                  region_marks.data(),
                  pathing_data->regions,
                  pathing_data->points,
                  region_mark_stamp,
                  pathing_data->region_count,
                  region_pool_budget,
                  region_open_budget,
                  0,
                  0,
                  geometry};
    const uint16_t group   = run.geo.group;
    uint16_t       largest = s->largest_region_open;
    int32_t        start_x;
    int32_t        start_y;
    run.position_of_region(start, &start_x, &start_y);
    RegionNode* n = &run.pool[run.used++];
    *n            = RegionNode{.closed  = false,
                               .doubled = run.regions[start].group != group,
                               .region  = start,
                               .parent  = kNoParent,
                               .h       = kStartEstimate,
                               .g       = 0,
                               .f       = kStartEstimate,
                               .heap_at = 0,
                               .x       = start_x,
                               .y       = start_y};
    run.set_node_of_region(start, n);
    run.push(n);
    RegionNode* stop = nullptr;
    while (stop == nullptr) {
        largest       = static_cast<uint16_t>(std::max<int32_t>(largest, run.heap_size));
        RegionNode* v = run.pop();
        if (v == nullptr) {
            // Nothing left to open: settle on the node closest to the aim.
            ++path_search_counters.region_open_empty;
            s->partial           = true;
            const PathRegion& sr = run.regions[run.pool[0].region];
            run.pool[0].h        = point_distance(sr.center_x, sr.center_y, aim_x, aim_y);
            stop                 = &run.pool[0];
            for (int32_t i = 1; i < run.used; ++i) {
                if (run.pool[i].h < stop->h) {
                    stop = &run.pool[i];
                }
            }
            break;
        }
        if (v->region == goal) {
            stop = v;
            break;
        }
        v->closed               = true;
        const PathRegion& r     = run.regions[v->region];
        const uint16_t*   list  = region_neighbors(r);
        int               count = r.group == group ? r.walkable_neighbor_count : r.neighbor_count;
        const int32_t     vx    = v->x;
        const int32_t     vy    = v->y;
        // The neighbours' points lie anywhere in a large map's side table: ask for them all at once. An id
        // past the map's regions (which the loop below passes over) asks for some other place in the table,
        // which costs less than a test for it.
        static_assert((kRegionRoom & (kRegionRoom - 1)) == 0);
        for (int k = 0; k < count; ++k) {
            __builtin_prefetch(&run.points[list[k] & (kRegionRoom - 1)]);
        }
        const int32_t vg     = v->g;
        const int32_t vplace = static_cast<int32_t>(v - run.pool);
        // The source's and the destination's regions stand at the search's own points, not their regions'.
        EdgeCost*      costs     = v->region == run.geo.source_region || v->region == run.geo.destination_role
                                       ? nullptr
                                       : edge_costs_of(v->region, r);
        const uint32_t owner_key = static_cast<uint32_t>(v->region) << 16;
        for (int k = 0; k < count; ++k) {
            uint16_t nb = list[k];
            if (nb >= run.region_count) {
                continue;
            }
            RegionNode* node = run.node_of_region(nb);
            int32_t     nx;
            int32_t     ny;
            bool        doubled;
            if (node != nullptr) {
                // A step is never negative (the points lie on the map, far inside the distance's range),
                // so a neighbour reached already at no more than v's own cost cannot be reached more
                // cheaply through v: nearly half of a search's neighbours are such, v's parent always
                // among them, and need no distance.
                if (node->g <= vg) {
                    continue;
                }
                nx      = node->x;
                ny      = node->y;
                doubled = node->doubled;
            } else {
                run.position_of_region(nb, &nx, &ny);
                doubled = run.points[nb].group != group;
            }
            int32_t step;
            if (costs != nullptr && nb != run.geo.source_region && nb != run.geo.destination_role) {
                EdgeCost& e = costs[k];
                if (e.key != (owner_key | nb)) {
                    e = EdgeCost{point_distance(vx, vy, nx, ny), owner_key | nb};
                }
                step = e.cost;
            } else {
                step = point_distance(vx, vy, nx, ny);
            }
            if (doubled) {
                step *= 2;
            }
            int32_t g = vg + step;
            if (node == nullptr) {
                if (run.used >= run.pool_budget) {
                    break;
                }
                const int32_t place = run.used++;
                RegionNode*   fresh = &run.pool[place];
                const int32_t h     = point_distance(nx, ny, aim_x, aim_y);
                *fresh              = RegionNode{false, doubled, nb, vplace, h, g, g + h, 0, nx, ny};
                run.set_node_of_region(nb, fresh);
                run.push_fresh(place, g + h);
                if (run.heap_size >= run.open_budget || run.used >= run.pool_budget) {
                    break;
                }
            } else {
                if (g < node->g) {
                    node->parent = vplace;
                    node->g      = g;
                    node->f      = g + node->h;
                    if (node->closed) {
                        node->closed = false;
                        run.push(node);
                    } else {
                        run.sift_up(node);
                    }
                }
                if (run.heap_size >= run.open_budget) {
                    break;
                }
            }
        }
        if (run.heap_size >= run.open_budget || run.used >= run.pool_budget) {
            ++path_search_counters.region_exhausted;
            stop = run.pop();
        }
    }
    s->largest_region_open = largest;
    s->region_nodes_used   = static_cast<uint16_t>(run.used);
    path_search_counters.region_nodes_total += static_cast<uint64_t>(run.used);
    return stop;
}

// Every node and heap place a search reads it writes first, so the pools are only made again when the
// budgets change: clearing a large map's 4,000 nodes at each search cost more than most searches.
void prepare_pools() {
    region_pool_budget = std::max(1, pathing_limits.region_search_nodes);
    region_open_budget = std::max(1, pathing_limits.region_search_open);
    // The heap's places run from 1 to the open budget with the end mark after them, and a sift reads the
    // grandchildren of its places: up to place 2 * budget + 3.
    const size_t heap_room = static_cast<size_t>(region_open_budget) * 2 + 4;
    if (region_pool.size() == static_cast<size_t>(region_pool_budget) && region_heap.size() == heap_room) {
        return;
    }
    region_pool.assign(region_pool_budget, RegionNode{});
    region_heap.assign(heap_room, HeapEntry{0, 0});
}

bool unit_extents_of(CUnit* unit, int32_t out[4]) {
    UnitExtents e{};
    if (unit == nullptr || !unit_type_extents(unit->unit_type, &e)) {
        return false;
    }
    out[0] = -e.left;
    out[1] = -e.top;
    out[2] = e.right;
    out[3] = e.bottom;
    return true;
}

// The tiles of square rings of radius 0 to max_radius around (cx, cy), each from its top-left corner going
// right, down, left and up; f returns true to stop.
template <typename F>
bool for_each_ring_point(int32_t cx, int32_t cy, int max_radius, int32_t spacing, F f) {
    for (int r = 0; r <= max_radius; ++r) {
        if (r == 0) {
            if (f(cx, cy)) {
                return true;
            }
            continue;
        }
        int32_t x = cx - r;
        int32_t y = cy - r;
        for (int side = 0; side < 4; ++side) {
            static constexpr int kDx[4] = {1, 0, -1, 0};
            static constexpr int kDy[4] = {0, 1, 0, -1};
            for (int k = 0; k < 2 * r; ++k) {
                if (f(cx + (x - cx) * spacing, cy + (y - cy) * spacing)) {
                    return true;
                }
                x += kDx[side];
                y += kDy[side];
            }
        }
    }
    return false;
}

}  // namespace

void init_search_for_points(PathSearch* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            const int32_t extents[4]) {
    *s               = PathSearch{};
    s->source_x      = x1;
    s->source_y      = y1;
    s->destination_x = x2;
    s->destination_y = y2;
    s->waypoint_x    = x2;
    s->waypoint_y    = y2;
    s->region_index  = -1;
    if (extents != nullptr) {
        std::copy(extents, extents + 4, s->unit_extents);
    }
}

bool region_search(PathSearch* s) {
    if (pathing_data == nullptr) {
        return false;
    }
    uint16_t src = s->source_region;
    uint16_t dst = s->destination_region;
    if (src == dst || src >= pathing_data->region_count || dst >= pathing_data->region_count) {
        return false;
    }
    ++path_search_counters.region_searches;
    prepare_pools();
    prepare_edge_costs();
    SearchGeometry geo{src,
                       dst,
                       s->source_x << 8,
                       s->source_y << 8,
                       s->destination_x << 8,
                       s->destination_y << 8,
                       pathing_data->regions[src].group};
    bool           forward = pathing_data->regions[dst].group == geo.group;
    RegionNode*    stop;
    if (forward) {
        stop = run_region_search(s, geo, src, dst, geo.destination_x, geo.destination_y);
    } else {
        stop = run_region_search(s, geo, dst, src, geo.source_x, geo.source_y);
        if (stop != nullptr && stop->region != src) {
            // The way back did not reach the source: search forward towards where it got.
            uint16_t goal        = stop->region;
            geo.destination_role = goal;
            forward              = true;
            stop                 = run_region_search(s, geo, src, goal, geo.destination_x, geo.destination_y);
        }
    }
    s->region_count = 0;
    s->chain_length = 0;
    if (stop != nullptr) {
        if (forward) {
            // Kept from search to search: a long chain's room is taken once, not at every search.
            static std::vector<uint16_t> reversed;
            reversed.clear();
            for (const RegionNode* n = stop; n != nullptr; n = parent_of(n)) {
                reversed.push_back(n->region);
            }
            s->chain_length = static_cast<int32_t>(reversed.size());
            int keep        = std::min<int>(kPathChainMax, s->chain_length);
            for (int i = 0; i < keep; ++i) {
                s->regions[i] = reversed[reversed.size() - 1 - i];
            }
            s->region_count = static_cast<int16_t>(keep);
        } else {
            for (const RegionNode* n                                                    = stop;
                 n != nullptr && pathing_data->regions[n->region].group == geo.group; n = parent_of(n)) {
                if (s->region_count < kPathChainMax) {
                    s->regions[s->region_count++] = n->region;
                }
                ++s->chain_length;
            }
        }
    }
    s->region_index = -1;
    return s->region_count > 0;
}

namespace {

bool prepare_search(PathSearch* s) {
    if (pathing_data == nullptr) {
        return false;
    }
    s->source_region      = region_at(s->source_x, s->source_y);
    s->destination_region = region_at(s->destination_x, s->destination_y);
    s->waypoint_x         = s->destination_x;
    s->waypoint_y         = s->destination_y;
    s->partial            = false;
    s->region_nodes_used = s->local_nodes_used = s->largest_region_open = s->largest_local_open = 0;
    if (s->unit != nullptr) {
        unit_extents_of(s->unit, s->unit_extents);
    }
    return true;
}

}  // namespace

bool start_path_search(PathSearch* s) {
    if (!prepare_search(s)) {
        return false;
    }
    if (s->source_region == s->destination_region) {
        s->regions[0]   = s->source_region;
        s->region_index = -1;
        s->region_count = 1;
        s->chain_length = 1;
    } else if (!region_search(s)) {
        return false;
    }
    return GetClosestReachable(s);
}

bool continue_path_search(PathSearch* s) {
    if (s->source_x == s->destination_x && s->source_y == s->destination_y) {
        return false;
    }
    if (!prepare_search(s)) {
        return false;
    }
    return GetClosestReachable(s);
}

void find_point_in_region(PathSearch* s, uint16_t region) {
    int32_t l;
    int32_t t;
    int32_t r;
    int32_t b;
    region_bounds(region, &l, &t, &r, &b);
    int32_t x     = std::clamp(s->destination_x, l, std::max(l, r - 1));
    int32_t y     = std::clamp(s->destination_y, t, std::max(t, b - 1));
    bool    found = for_each_ring_point(x >> 5, y >> 5, 7, 1, [&](int32_t tx, int32_t ty) {
        if (tx < 0 || ty < 0 || tx >= pathing_limits.map_width || ty >= pathing_limits.map_height) {
            return false;
        }
        if (region_at_tile(tx * 32, ty * 32) != region) {
            return false;
        }
        s->waypoint_x = tx * 32 + 16;
        s->waypoint_y = ty * 32 + 16;
        return true;
    });
    if (!found) {
        region_center_xy(region, &s->waypoint_x, &s->waypoint_y);
    }
    s->destination_unreachable = true;
}

bool find_free_spot(const PathSearch* s, int32_t* x, int32_t* y) {
    int32_t map_w = pathing_limits.map_width * 32;
    int32_t map_h = pathing_limits.map_height * 32;
    return for_each_ring_point(*x, *y, 4, 8, [&](int32_t px, int32_t py) {
        int32_t l = px + s->unit_extents[0];
        int32_t t = py + s->unit_extents[1];
        int32_t r = px + s->unit_extents[2];
        int32_t b = py + s->unit_extents[3];
        if (l < 0 || t < 0 || r >= map_w || b >= map_h) {
            return false;
        }
        for (int32_t ty = t >> 5; ty <= b >> 5; ++ty) {
            for (int32_t tx = l >> 5; tx <= r >> 5; ++tx) {
                if (tile_value_is_inaccessible(tile_map_value(tx, ty))) {
                    return false;
                }
            }
        }
        *x = px;
        *y = py;
        return true;
    });
}

bool GetClosestReachable(PathSearch* s) {
    ++s->region_index;
    if (s->region_index >= s->region_count || s->region_index < 0) {
        return false;
    }
    if (s->regions[s->region_index] != s->source_region) {
        int16_t j = s->region_index + 1;
        while (j < s->region_count && s->regions[j] != s->source_region) {
            ++j;
        }
        if (j >= s->region_count) {
            return false;
        }
        s->region_index = j;
    }
    const int  remaining = s->region_count - s->region_index - 1;
    const bool cut       = pathing_limits.final_stretch_whole_chain && s->region_count < s->chain_length;
    if (cut && remaining == 0) {
        // The unit stands at the end of a cut chain, not at the destination's region: a fresh search from
        // here goes on towards it.
        return false;
    }
    bool    final = !cut && remaining < pathing_limits.final_stretch_regions;
    int32_t aim_x;
    int32_t aim_y;
    if (final) {
        aim_x = s->waypoint_x;
        aim_y = s->waypoint_y;
    } else {
        region_center_xy(s->regions[s->region_index + std::min(2, remaining)], &aim_x, &aim_y);
    }
    uint16_t next = remaining > 0 ? s->regions[s->region_index + 1] : kRegionNoNext;
    if (next == kRegionNoNext && s->source_region != s->destination_region) {
        // The chain ended short of the destination: aim into the last reachable region instead.
        find_point_in_region(s, s->source_region);
        final = true;
        aim_x = s->waypoint_x;
        aim_y = s->waypoint_y;
    }
    if (final) {
        CUnit* target = nullptr;
        if (s->unit != nullptr) {
            target = s->unit->move_target_unit;
            if (target == nullptr) {
                target = blocking_unit_at_point(s->unit, s->waypoint_x, s->waypoint_y);
            }
            if (target != nullptr) {
                int type = target->unit_type;
                if (type >= 194 && type <= 199) {
                    target = nullptr;
                }
            }
        }
        UnitExtents te{};
        int32_t     tx;
        int32_t     ty;
        if (target != nullptr && unit_path_position(target, &tx, &ty) &&
            unit_type_extents(target->unit_type, &te)) {
            s->target_unit    = target;
            s->target_box[0]  = tx - te.left - s->unit_extents[2] - 1;
            s->target_box[1]  = ty - te.top - s->unit_extents[3] - 1;
            s->target_box[2]  = tx + te.right - s->unit_extents[0] + 1;
            s->target_box[3]  = ty + te.bottom - s->unit_extents[1] + 1;
            const int32_t* tb = s->target_box;
            bool on_edge      = ((s->source_x == tb[0] || s->source_x == tb[2]) && s->source_y >= tb[1] &&
                            s->source_y <= tb[3]) ||
                           ((s->source_y == tb[1] || s->source_y == tb[3]) && s->source_x >= tb[0] &&
                            s->source_x <= tb[2]);
            if (on_edge) {
                s->points[0]     = pack_point(s->source_x, s->source_y);
                s->point_count   = 1;
                s->point_index   = 0;
                s->waypoint_x    = s->source_x;
                s->waypoint_y    = s->source_y;
                s->take_path_end = true;
                return true;
            }
        } else {
            s->target_unit   = nullptr;
            s->target_box[0] = s->target_box[1] = s->target_box[2] = s->target_box[3] = 0;
            int32_t fx                                                                = aim_x;
            int32_t fy                                                                = aim_y;
            if (find_free_spot(s, &fx, &fy)) {
                aim_x = fx;
                aim_y = fy;
                if (fx != s->waypoint_x || fy != s->waypoint_y) {
                    s->waypoint_x = fx;
                    s->waypoint_y = fy;
                }
            }
        }
    }
    if (!local_path_search(s, next, aim_x, aim_y)) {
        return false;
    }
    uint32_t e  = s->points[s->point_count - 1];
    int32_t  ex = point_x(e);
    int32_t  ey = point_y(e);
    if (!s->take_path_end) {
        if (next != kRegionNoNext) {
            return true;
        }
        s->take_path_end           = true;
        s->destination_unreachable = true;
    } else if (!final && ex == aim_x && ey == aim_y) {
        s->take_path_end = false;
        return true;
    }
    s->waypoint_x = ex;
    s->waypoint_y = ey;
    return true;
}

uint16_t region_path_next_region(CUnit* unit, int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y) {
    PathSearch s;
    init_search_for_points(&s, from_x, from_y, to_x, to_y, nullptr);
    s.unit = unit;
    prepare_search(&s);
    if (s.source_region == s.destination_region || !region_search(&s)) {
        return s.destination_region;
    }
    return s.regions[s.region_count - 1];
}

namespace {

// A real distance never reads as one of the two answers that say "no path".
int32_t as_path_distance(int64_t d) {
    return static_cast<int32_t>(std::min<int64_t>(d, 0x7FFD));
}

}  // namespace

int32_t unit_path_distance(CUnit* unit, int32_t x, int32_t y) {
    int32_t ux;
    int32_t uy;
    if (!unit_path_position(unit, &ux, &uy)) {
        return 0x7FFE;
    }
    int32_t straight = point_distance(ux, uy, x, y);
    if (!unit_on_ground_layer(unit)) {
        return straight;
    }
    uint16_t ru = region_at(ux, uy);
    uint16_t rp = region_at(x, y);
    if (region_group(ru) != region_group(rp)) {
        return 0x7FFF;
    }
    if (ru == rp) {
        return as_path_distance(straight);
    }
    PathSearch s;
    init_search_for_points(&s, ux, uy, x, y, nullptr);
    s.source_region      = ru;
    s.destination_region = rp;
    if (!region_search(&s)) {
        return 0x7FFE;
    }
    if (s.region_count <= 2) {
        return as_path_distance(straight);
    }
    int64_t sum = 0;
    for (int i = 0; i + 1 < s.region_count; ++i) {
        int32_t ax;
        int32_t ay;
        int32_t bx;
        int32_t by;
        region_center_xy(s.regions[i], &ax, &ay);
        region_center_xy(s.regions[i + 1], &bx, &by);
        sum += point_distance(ax, ay, bx, by);
    }
    return as_path_distance(sum);
}

int32_t region_path_tiles(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t  straight = point_distance(x1, y1, x2, y2);
    uint16_t r1       = region_at(x1, y1);
    uint16_t r2       = region_at(x2, y2);
    if (r1 == r2) {
        return straight / 32;
    }
    if (region_group(r1) != region_group(r2)) {
        return 9999;
    }
    PathSearch s;
    init_search_for_points(&s, x1, y1, x2, y2, nullptr);
    s.source_region      = r1;
    s.destination_region = r2;
    if (!region_search(&s)) {
        return 9999;
    }
    if (s.region_count <= 2) {
        return straight / 32;
    }
    int32_t cx;
    int32_t cy;
    region_center_xy(s.regions[1], &cx, &cy);
    int64_t sum = point_distance(x1, y1, cx, cy);
    for (int i = 1; i + 2 < s.region_count; ++i) {
        int32_t ax;
        int32_t ay;
        int32_t bx;
        int32_t by;
        region_center_xy(s.regions[i], &ax, &ay);
        region_center_xy(s.regions[i + 1], &bx, &by);
        sum += point_distance(ax, ay, bx, by);
    }
    int32_t lx;
    int32_t ly;
    region_center_xy(s.regions[s.region_count - 2], &lx, &ly);
    sum += point_distance(lx, ly, x2, y2);
    return static_cast<int32_t>(sum / 32);
}
