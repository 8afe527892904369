// The local search: waypoints for one stretch of a region chain, around the obstacle contours and the units
// that stand in the way, all widened by the moving unit's size.
//
// A best-first search over corner points of the free space: from each node the walker gives the free box
// and the obstacle corners visible from it, and those become the next nodes. What an expansion has swept is
// recorded in the strip map, so later nodes keep only the directions that lead into unexplored space; that
// is what keeps a search of a few hundred nodes from re-exploring one open field over and over.
#include <algorithm>
#include <cstdint>

#include "pathing/PathingData.h"
#include "pathing/Sai_path.h"
#include "pathing/Sai_path_local.h"
#include "pathing/sai_ContoursCreate.h"
#include "units/finder/UnitFinder.h"

namespace {

constexpr int32_t kStartEstimate = 0x400000;
constexpr int     kHashSlots     = 4096;
constexpr int     kChainMax      = 128;

struct LocalNode {
    uint32_t point;
    uint16_t region;
    bool     in_corridor;
    bool     in_next;
    bool     is_target;
    bool     closed;
    uint8_t  mask;
    int32_t  depth;
    int32_t  parent;  // -1 for the start
    int32_t  h;
    int32_t  g;
    int32_t  f;
};

struct HashSlot {
    uint32_t point;
    uint32_t stamp;
    int32_t  node;
};

// Global scratch, reused by every search: grown once to the largest budgets, never freed between searches.
LocalNode* nodes      = nullptr;
int32_t    node_count = 0;
int32_t    node_room  = 0;
int32_t*   heap       = nullptr;  // 1-based node indexes
int32_t    heap_room  = 0;
int32_t    heap_size  = 0;
HashSlot   hash_table[kHashSlots];
uint32_t   hash_stamp = 0;
// The slots in use: the smallest power of two that holds twice the pool, so that a search of a small pool
// probes a table that stays in the first-level cache rather than one spread over all the slots.
int32_t     hash_shift = 20;
uint32_t    hash_mask  = kHashSlots - 1;
LocalWalker walker;

bool reserve_scratch(int32_t pool, int32_t open) {
    if (pool > node_room) {
        auto* grown = new (std::nothrow) LocalNode[pool];
        if (grown == nullptr) {
            return false;
        }
        delete[] nodes;
        nodes        = grown;
        node_room    = pool;
        int32_t bits = 1;
        while (bits < 12 && (int64_t{1} << bits) < int64_t{2} * node_room) {
            ++bits;
        }
        hash_shift = 32 - bits;
        hash_mask  = (uint32_t{1} << bits) - 1;
    }
    if (open + 2 > heap_room) {
        auto* grown = new (std::nothrow) int32_t[open + 2];
        if (grown == nullptr) {
            return false;
        }
        delete[] heap;
        heap      = grown;
        heap_room = open + 2;
    }
    return true;
}

void heap_up(int32_t i) {
    int32_t n = heap[i];
    while (i > 1 && nodes[heap[i / 2]].f >= nodes[n].f) {
        heap[i] = heap[i / 2];
        i /= 2;
    }
    heap[i] = n;
}

void heap_down(int32_t i) {
    int32_t n = heap[i];
    for (;;) {
        int32_t c = i * 2;
        if (c > heap_size) {
            break;
        }
        if (c + 1 <= heap_size && nodes[heap[c + 1]].f < nodes[heap[c]].f) {
            ++c;
        }
        if (nodes[heap[c]].f >= nodes[n].f) {
            break;
        }
        heap[i] = heap[c];
        i       = c;
    }
    heap[i] = n;
}

void push(int32_t n) {
    heap[++heap_size] = n;
    heap_up(heap_size);
}

int32_t pop() {
    int32_t top = heap[1];
    heap[1]     = heap[heap_size--];
    if (heap_size > 0) {
        heap_down(1);
    }
    return top;
}

uint32_t hash_slot_of(uint32_t point) {
    return (point * 0x9E3779B1u) >> hash_shift;
}

// Twice the pool must fit the table, or probing could run on through a full one.
bool hash_usable() {
    return static_cast<int64_t>(node_room) * 2 <= kHashSlots;
}

int32_t scan_for_point(uint32_t point) {
    for (int32_t i = 0; i < node_count; ++i) {
        if (nodes[i].point == point) {
            return i;
        }
    }
    return -1;
}

int32_t find_point(uint32_t point) {
    if (!hash_usable()) {
        return scan_for_point(point);
    }
    int32_t found = -1;
    for (uint32_t s = hash_slot_of(point);; s = (s + 1) & hash_mask) {
        if (hash_table[s].stamp != hash_stamp) {
            break;
        }
        if (hash_table[s].point == point) {
            found = hash_table[s].node;
            break;
        }
    }
    if (finder_check_mode()) {
        int32_t scanned = scan_for_point(point);
        if (scanned != found) {
            finder_check_log("a local search's points", scanned);
            return scanned;
        }
    }
    return found;
}

void remember_point(uint32_t point, int32_t node) {
    if (!hash_usable()) {
        return;
    }
    uint32_t s = hash_slot_of(point);
    while (hash_table[s].stamp == hash_stamp) {
        s = (s + 1) & hash_mask;
    }
    hash_table[s] = HashSlot{point, hash_stamp, node};
}

void hash_reset() {
    if (++hash_stamp == 0) {
        for (auto& slot : hash_table) {
            slot.stamp = 0;
        }
        hash_stamp = 1;
    }
}

// Region marks: the corridor regions' search links hold 1 + the nodes found in them during the best-node
// choice. The region search keeps its nodes' places apart, so between local searches every link is null
// and a non-null one is one of ours.
uintptr_t mark_of(uint16_t region) {
    if (!region_is_valid(region)) {
        return 0;
    }
    return reinterpret_cast<uintptr_t>(pathing_data->regions[region].search_link);
}

void set_mark(uint16_t region, uintptr_t value) {
    if (region_is_valid(region)) {
        pathing_data->regions[region].search_link = reinterpret_cast<void*>(value);
    }
}

struct Corridor {
    uint16_t regions[256];
    int      count;
};

void mark_corridor(Corridor& c, uint16_t around, uint16_t own_region) {
    c.count = 0;
    const uint16_t* list;
    int             n = region_neighbor_list(around, &list);
    for (int k = 0; k < n && c.count < 256; ++k) {
        uint16_t r = list[k];
        if (r == own_region || !region_is_valid(r) || mark_of(r) != 0) {
            continue;
        }
        set_mark(r, 1);
        c.regions[c.count++] = r;
    }
}

void clear_corridor(const Corridor& c) {
    for (int k = 0; k < c.count; ++k) {
        set_mark(c.regions[k], 0);
    }
}

}  // namespace

bool local_path_search(PathSearch* s, uint16_t next_region, int32_t aim_x, int32_t aim_y) {
    s->point_count = 0;
    s->point_index = 0;
    if (pathing_data == nullptr) {
        return false;
    }
    const int32_t pool = std::max(2, pathing_limits.local_search_nodes);
    const int32_t open = std::max(2, pathing_limits.local_search_open);
    if (!reserve_scratch(pool, open)) {
        return false;
    }
    ++path_search_counters.local_searches;
    bool final_aim = aim_x == s->waypoint_x && aim_y == s->waypoint_y;
    bool next_valid =
        next_region < 2500 && region_is_valid(next_region) && !region_is_inaccessible(next_region);
    uint16_t own_region      = region_at(s->source_x, s->source_y);
    uint16_t waypoint_region = region_at(s->waypoint_x, s->waypoint_y);
    Corridor corridor;
    mark_corridor(corridor, next_valid ? next_region : waypoint_region, own_region);

    // The walker: the map's contours widened by this unit's extents.
    walker.set = ContourSet{};
    if (pathing_data->contours != nullptr) {
        walker.set = *pathing_data->contours;
    }
    set_offsets_of(walker.set, -s->unit_extents[0], -s->unit_extents[1], s->unit_extents[2],
                   s->unit_extents[3]);
    walker.map_right      = pathing_limits.map_width * 32 - 1;
    walker.map_bottom     = pathing_limits.map_height * 32 - 1;
    walker.mover          = s->unit;
    walker.target         = s->target_unit;
    walker.has_aim        = true;
    walker.aim_x          = aim_x;
    walker.aim_y          = aim_y;
    walker.has_target_box = s->target_unit != nullptr;
    std::copy(s->target_box, s->target_box + 4, walker.target_box);
    strips_reset(pathing_limits.map_width * 32);

    const int32_t s3 = pool * 3 / 5;
    const int32_t s4 = pool * 4 / 5;
    node_count       = 0;
    heap_size        = 0;
    hash_reset();
    int32_t c3          = 0;  // open nodes in the next region
    int32_t c2          = 0;  // open nodes in the corridor
    bool    target_seen = false;
    auto    open_counts = [&](const LocalNode& n, int delta) {
        if (n.in_next)
            c3 += delta;
        if (n.in_corridor)
            c2 += delta;
    };

    LocalNode& start = nodes[node_count++];
    start            = LocalNode{};
    start.point      = pack_point(s->source_x, s->source_y);
    start.region     = own_region;
    start.mask       = 0xFF;
    start.parent     = -1;
    start.h = start.f = kStartEstimate;
    remember_point(start.point, 0);
    push(0);

    int32_t end_node = -1;
    while (heap_size > 0) {
        s->largest_local_open = static_cast<uint16_t>(std::max<int32_t>(s->largest_local_open, heap_size));
        int32_t vi            = pop();
        if (nodes[vi].is_target) {
            s->take_path_end = true;
            end_node         = vi;
            break;
        }
        int32_t vx     = point_x(nodes[vi].point);
        int32_t vy     = point_y(nodes[vi].point);
        nodes[vi].mask = strips_open_mask(vx, vy, nodes[vi].mask);
        bool stop      = (c3 > 0 && !target_seen && (!final_aim || node_count >= s3)) ||
                    (c2 > 0 && !target_seen && node_count >= s4);
        if (nodes[vi].in_next && stop) {
            end_node = vi;
            break;
        }
        nodes[vi].closed = true;
        open_counts(nodes[vi], -1);
        if (nodes[vi].in_corridor && stop) {
            break;
        }
        if (!target_seen && !stop && nodes[vi].mask != 0) {
            walk_visible_points(walker, vx, vy, nodes[vi].mask);
            for (int32_t r = 0; r < walker.swept_count; ++r) {
                strips_add_rect(walker.swept[r]);
            }
            for (int32_t k = 0; k < walker.candidate_count; ++k) {
                if (heap_size >= open || node_count >= pool) {
                    break;
                }
                const LocalCandidate& c      = walker.candidates[k];
                uint16_t              region = region_at(c.x, c.y);
                bool                  marked = mark_of(region) != 0;
                uint8_t               mask   = c.mask;
                if (c.is_target) {
                    target_seen = true;
                } else {
                    mask = strips_open_mask(c.x, c.y, mask);
                    if (mask == 0) {
                        continue;
                    }
                }
                int32_t cost = point_distance(vx, vy, c.x, c.y);
                if (next_valid && region != next_region && region != own_region) {
                    cost *= 2;
                }
                const LocalNode& v     = nodes[vi];
                int32_t          g     = v.g + cost;
                uint32_t         point = pack_point(c.x, c.y);
                int32_t          known = find_point(point);
                if (known >= 0) {
                    LocalNode& n = nodes[known];
                    if (known == v.parent) {
                        continue;
                    }
                    if (g < n.g) {
                        n.parent = vi;
                        n.depth  = v.depth + 1;
                        n.g      = g;
                        n.f      = g + n.h;
                        if (n.closed) {
                            n.closed    = false;
                            n.mask      = mask;
                            n.is_target = c.is_target;
                            open_counts(n, 1);
                            push(known);
                        } else {
                            for (int32_t i = heap_size; i >= 1; --i) {
                                if (heap[i] == known) {
                                    heap_up(i);
                                    break;
                                }
                            }
                        }
                    } else if (!n.closed) {
                        n.mask = static_cast<uint8_t>(n.mask & mask);
                    }
                    continue;
                }
                int32_t    index = node_count++;
                LocalNode& n     = nodes[index];
                n                = LocalNode{};
                n.point          = point;
                n.region         = region;
                n.in_corridor    = marked;
                n.in_next        = next_valid && region == next_region;
                n.is_target      = c.is_target;
                n.mask           = mask;
                n.depth          = v.depth + 1;
                n.parent         = vi;
                n.g              = g;
                n.h              = point_distance(c.x, c.y, aim_x, aim_y);
                n.f              = g + n.h;
                remember_point(point, index);
                if (n.mask == 0 && !n.is_target) {
                    n.closed = true;
                    continue;
                }
                open_counts(n, 1);
                push(index);
            }
        }
        if ((heap_size >= open || node_count >= pool) && !target_seen && c3 == 0) {
            ++path_search_counters.local_exhausted;
            break;
        }
    }

    if (end_node < 0) {
        s->local_stopped = true;
        for (int32_t i = 0; i < node_count; ++i) {
            uintptr_t m = mark_of(nodes[i].region);
            if (m != 0) {
                set_mark(nodes[i].region, m + 1);
            }
        }
        int32_t c4       = 0;
        int32_t in_aimed = 0;  // open nodes in the waypoint's region
        for (int32_t i = 0; i < node_count; ++i) {
            LocalNode& n = nodes[i];
            if (n.closed) {
                continue;
            }
            n.mask = strips_open_mask(point_x(n.point), point_y(n.point), n.mask);
            if (n.mask != 0) {
                ++c4;
                if (n.region == waypoint_region) {
                    ++in_aimed;
                }
            }
        }
        if (final_aim) {
            // Corridor regions that the search has not reached yet mean the open nodes near the waypoint
            // are not yet worth a guess; regions well explored use up the open nodes' credit.
            bool stopped_early = false;
            for (int k = 0; k < corridor.count; ++k) {
                uintptr_t m = mark_of(corridor.regions[k]);
                if (m <= 1) {
                    stopped_early = true;
                    break;
                }
                in_aimed = std::max<int32_t>(0, in_aimed - static_cast<int32_t>(m / 2));
            }
            c4 = in_aimed + (stopped_early ? 1 : 0);
        }
        nodes[0].h = point_distance(s->source_x, s->source_y, aim_x, aim_y);
        if (c3 == 0 && c4 == 0) {
            for (int32_t i = 0; i < node_count; ++i) {
                if (!final_aim && nodes[i].region != own_region) {
                    continue;
                }
                if (end_node < 0 || nodes[i].h < nodes[end_node].h) {
                    end_node = i;
                }
            }
            s->take_path_end           = true;
            s->destination_unreachable = true;
            ++path_search_counters.local_nearest_fallbacks;
        } else {
            int64_t best = 0;
            for (int32_t i = 0; i < node_count; ++i) {
                const LocalNode& n = nodes[i];
                int64_t          score;
                if (n.region == waypoint_region || n.in_next) {
                    score = static_cast<int64_t>(n.h) + n.g / 2;
                } else if (n.in_corridor) {
                    score = static_cast<int64_t>(n.h) * 3 / 2;
                } else if (n.region == own_region) {
                    score = static_cast<int64_t>(n.h) * 2;
                } else {
                    score = static_cast<int64_t>(n.h) * 4;
                }
                if (n.closed) {
                    score *= 32;
                }
                if (end_node < 0 || score < best) {
                    best     = score;
                    end_node = i;
                }
            }
        }
    }
    clear_corridor(corridor);
    path_search_counters.local_nodes_total += static_cast<uint64_t>(node_count);
    s->local_nodes_used = static_cast<uint16_t>(node_count);
    if (end_node < 0) {
        return false;
    }
    // The chain from the start; parents always come before their children's depth, so the walk ends, but a
    // broken link must not loop: never more steps than nodes.
    int32_t chain[kChainMax];
    int32_t depth = 0;
    int32_t steps = 0;
    for (int32_t i = end_node; i > 0 && steps <= node_count; i = nodes[i].parent, ++steps) {
        ++depth;
    }
    if (depth == 0) {
        return false;
    }
    // The points: the first 49 nodes after the start, then the end node when the chain is longer.
    int32_t keep = std::min(depth, kPathPointsMax);
    int32_t k    = depth;
    int32_t n    = 0;
    for (int32_t i = end_node; i > 0 && n <= node_count; i = nodes[i].parent, ++n) {
        if (k <= kChainMax) {
            chain[k - 1] = i;
        }
        --k;
    }
    for (int32_t i = 0; i < keep; ++i) {
        int32_t node = (depth > kPathPointsMax && i == keep - 1) ? end_node : chain[i];
        s->points[i] = nodes[node].point;
    }
    s->point_count = static_cast<int16_t>(keep);
    s->point_index = 0;
    return true;
}
