// The local search: waypoints for one stretch of a region chain, around the obstacle contours and the units
// that stand in the way, all widened by the moving unit's size.
//
// From each node the search takes the free box around it (the largest box within 64 pixels that no widened
// obstacle meets), and offers as next nodes the box's corners and side points, the box points nearest to
// the obstacle ends beside it, and the aim point or the target's edge when they lie in the box. Every next
// node lies inside the box of the node it came from, so every step of a path is free of obstacles.
//
// An expansion looks only at the obstacles near its window: the contour segments and the units' box edges
// are gathered into short per-direction lists first, so the box clipping costs the same on any map.
#include <algorithm>
#include <vector>

#include "engine/PathingData.h"
#include "engine/Sai_path.h"
#include "engine/Sai_path_local.h"
#include "engine/sai_ContoursCreate.h"
#include "engine/svc/svc_units.h"

namespace {

constexpr int32_t kWindow        = 64;
constexpr int32_t kWindowMin     = 8;
constexpr int32_t kStartEstimate = 0x400000;
constexpr int     kCandidateMax  = 48;
constexpr int     kHashSlots     = 4096;
constexpr int32_t kNoCoordinate  = -0x4000;

struct LocalNode {
    uint32_t point;
    uint16_t region;
    bool     in_corridor;
    bool     in_next;
    bool     is_target;
    bool     closed;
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

std::vector<LocalNode> nodes;
std::vector<int32_t>   heap;  // 1-based node indexes
int32_t                heap_size = 0;
HashSlot               hash_table[kHashSlots];
uint32_t               hash_stamp = 0;

struct Candidate {
    int32_t x;
    int32_t y;
    bool    is_target;
};

struct Walker {
    ContourSet             set;
    int32_t                map_right;   // last pixel column
    int32_t                map_bottom;  // last pixel row
    int32_t                aim_x;
    int32_t                aim_y;
    bool                   has_target;
    int32_t                target_box[4];
    int32_t                mover_left;
    int32_t                mover_top;
    int32_t                mover_right;
    int32_t                mover_bottom;
    CUnit*                 mover;
    const CUnit*           target;
    std::vector<Candidate> candidates;
};

Walker      w;
LocalWalker lw;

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
    return (point * 0x9E3779B1u) >> 20;
}

int32_t hash_find(uint32_t point) {
    for (uint32_t s = hash_slot_of(point);; s = (s + 1) % kHashSlots) {
        if (hash_table[s].stamp != hash_stamp) {
            return -1;
        }
        if (hash_table[s].point == point) {
            return hash_table[s].node;
        }
    }
}

void hash_insert(uint32_t point, int32_t node) {
    uint32_t s = hash_slot_of(point);
    while (hash_table[s].stamp == hash_stamp) {
        s = (s + 1) % kHashSlots;
    }
    hash_table[s] = HashSlot{point, hash_stamp, node};
}

// Twice the pool must fit the table, or probing could run on through a full one.
bool hash_usable() {
    return static_cast<int64_t>(nodes.capacity()) * 2 <= kHashSlots;
}

int32_t find_point(uint32_t point) {
    if (hash_usable()) {
        return hash_find(point);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(nodes.size()); ++i) {
        if (nodes[i].point == point) {
            return i;
        }
    }
    return -1;
}

void remember_point(uint32_t point, int32_t node) {
    if (hash_usable()) {
        hash_insert(point, node);
    }
}

void hash_reset() {
    if (++hash_stamp == 0) {
        for (auto& slot : hash_table) {
            slot.stamp = 0;
        }
        hash_stamp = 1;
    }
}

bool on_target_edge(int32_t x, int32_t y) {
    if (!w.has_target) {
        return false;
    }
    const int32_t* b = w.target_box;
    return ((x == b[0] || x == b[2]) && y >= b[1] && y <= b[3]) ||
           ((y == b[1] || y == b[3]) && x >= b[0] && x <= b[2]);
}

void add_candidate(int32_t ox, int32_t oy, int32_t x, int32_t y) {
    if ((x == ox && y == oy) || x < kNoCoordinate || y < kNoCoordinate) {
        return;
    }
    bool target = on_target_edge(x, y) || (x == w.aim_x && y == w.aim_y);
    for (Candidate& c : w.candidates) {
        if (c.x == x && c.y == y) {
            c.is_target = c.is_target || target;
            return;
        }
    }
    if (static_cast<int>(w.candidates.size()) < kCandidateMax) {
        w.candidates.push_back(Candidate{x, y, target});
    }
}

// Shrinks the box around (x, y) so that it meets no widened unit; gives up the side that keeps most room.
// Units are boxes, so the side to give up is chosen by the room it keeps: in a crowd that keeps the lanes
// between units, where the per-segment choice for contours would cut the box short along them.
void clip_box_to_units(int32_t x, int32_t y, int32_t box[4]) {
    for (int32_t i = 0; i < lw.unit_count; ++i) {
        const int32_t* r = lw.unit_boxes[i];
        if (r[0] > box[2] || r[2] < box[0] || r[1] > box[3] || r[3] < box[1]) {
            continue;
        }
        if (x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3]) {
            continue;  // standing in it already: shrinking cannot help
        }
        int32_t options[4][4];
        int64_t best_area = -1;
        int     best      = -1;
        for (int k = 0; k < 4; ++k) {
            std::copy(box, box + 4, options[k]);
        }
        if (r[0] > x)
            options[0][2] = r[0] - 1;
        if (r[2] < x)
            options[1][0] = r[2] + 1;
        if (r[1] > y)
            options[2][3] = r[1] - 1;
        if (r[3] < y)
            options[3][1] = r[3] + 1;
        for (int k = 0; k < 4; ++k) {
            const int32_t* o       = options[k];
            bool           changed = !std::equal(o, o + 4, box);
            if (!changed) {
                continue;
            }
            int64_t area = static_cast<int64_t>(o[2] - o[0] + 1) * (o[3] - o[1] + 1);
            if (area > best_area) {
                best_area = area;
                best      = k;
            }
        }
        if (best >= 0) {
            std::copy(options[best], options[best] + 4, box);
        }
    }
}

// The window around (x, y), clamped to the map.
void window_for(int32_t x, int32_t y, int32_t reach, int32_t window[4]) {
    window[0] = std::clamp(x - reach, 0, w.map_right);
    window[1] = std::clamp(y - reach, 0, w.map_bottom);
    window[2] = std::clamp(x + reach, 0, w.map_right);
    window[3] = std::clamp(y + reach, 0, w.map_bottom);
}

// The free box around (x, y) and the next points from it; box receives the free box.
void walk_visible_points(int32_t x, int32_t y, int32_t box[4]) {
    w.candidates.clear();
    int32_t window[4];
    // A window crowded past the lists' room is searched again at half the reach: a smaller free box is
    // still free, whereas dropping segments would let a path through an obstacle.
    bool fits = false;
    for (int32_t reach = kWindow; reach >= kWindowMin && !fits; reach /= 2) {
        window_for(x, y, reach, window);
        std::copy(window, window + 4, lw.window);
        fits = gather_window_segments(lw);
    }
    if (!fits) {
        box[0] = box[2] = x;
        box[1] = box[3] = y;
        return;
    }
    std::copy(window, window + 4, box);
    ContourSet view = window_view(lw);
    clip_box_to_units(x, y, box);
    clip_box_to_set(view, x, y, box);
    auto inside = [&](int32_t px, int32_t py) {
        return px >= box[0] && px <= box[2] && py >= box[1] && py <= box[3];
    };
    if (inside(w.aim_x, w.aim_y)) {
        add_candidate(x, y, w.aim_x, w.aim_y);
    }
    if (w.has_target) {
        const int32_t* t  = w.target_box;
        int32_t        px = std::clamp(x, t[0], t[2]);
        int32_t        py = std::clamp(y, t[1], t[3]);
        // From inside the target box the nearest edge point is straight out towards the closest side.
        if (px == x && py == y) {
            int32_t d[4] = {x - t[0], t[2] - x, y - t[1], t[3] - y};
            int     k    = static_cast<int>(std::min_element(d, d + 4) - d);
            if (k == 0)
                px = t[0];
            if (k == 1)
                px = t[2];
            if (k == 2)
                py = t[1];
            if (k == 3)
                py = t[3];
        }
        px = std::clamp(px, box[0], box[2]);
        py = std::clamp(py, box[1], box[3]);
        if (on_target_edge(px, py)) {
            add_candidate(x, y, px, py);
        }
    }
    add_candidate(x, y, x, box[1]);
    add_candidate(x, y, box[2], y);
    add_candidate(x, y, x, box[3]);
    add_candidate(x, y, box[0], y);
    add_candidate(x, y, box[0], box[1]);
    add_candidate(x, y, box[2], box[1]);
    add_candidate(x, y, box[2], box[3]);
    add_candidate(x, y, box[0], box[3]);
    // The box points nearest to the ends of the obstacles in the window (contours and units alike): the way
    // around them.
    for (int d = 0; d < 4; ++d) {
        bool    horizontal = (d & 1) == 0;
        int32_t off        = view.size_offsets[d];
        for (int32_t k = 0; k < view.counts[d]; ++k) {
            const ContourSegment& seg       = view.lists[d][k];
            ContourSegment        s         = inflate_segment(view, seg);
            int32_t               free_side = off >= 0 ? seg.line + off + 1 : seg.line + off - 1;
            for (int32_t along : {s.low - 1, s.high + 1}) {
                int32_t px = horizontal ? along : free_side;
                int32_t py = horizontal ? free_side : along;
                add_candidate(x, y, std::clamp(px, box[0], box[2]), std::clamp(py, box[1], box[3]));
            }
        }
    }
}

}  // namespace

// --- the window lists ----------------------------------------------------------------------------------

namespace {

// The band across the line that a segment of list d blocks, for the set's offsets (empty when off is 0).
bool band_of_segment(int32_t line, int32_t off, int32_t* lo, int32_t* hi) {
    if (off > 0) {
        *lo = line + 1;
        *hi = line + off;
    } else if (off < 0) {
        *lo = line + off;
        *hi = line - 1;
    } else {
        return false;
    }
    return true;
}

bool segment_meets_window(const LocalWalker& walker, const ContourSegment& seg) {
    int            d          = seg.direction & 3;
    bool           horizontal = (d & 1) == 0;
    const int32_t* win        = walker.window;
    int32_t        lo;
    int32_t        hi;
    if (!band_of_segment(seg.line, walker.set.size_offsets[d], &lo, &hi)) {
        return false;
    }
    ContourSegment s         = inflate_segment(walker.set, seg);
    int32_t        across_lo = horizontal ? win[1] : win[0];
    int32_t        across_hi = horizontal ? win[3] : win[2];
    int32_t        along_lo  = horizontal ? win[0] : win[1];
    int32_t        along_hi  = horizontal ? win[2] : win[3];
    return lo <= across_hi && hi >= across_lo && s.low <= along_hi && s.high >= along_lo;
}

bool segment_before(const ContourSegment& a, const ContourSegment& b) {
    return a.line != b.line ? a.line < b.line : a.low < b.low;
}

// Adds the segment to its window list, merging it with the listed ones on its line that it touches or
// overlaps after widening. False when the list has no room left.
bool add_window_segment(LocalWalker& walker, ContourSegment seg) {
    int             d     = seg.direction & 3;
    ContourSegment* list  = walker.window_lists[d];
    int32_t&        count = walker.window_counts[d];
    for (bool merged = true; merged;) {
        merged                = false;
        ContourSegment inflow = inflate_segment(walker.set, seg);
        for (int32_t k = 0; k < count; ++k) {
            if (list[k].line != seg.line) {
                continue;
            }
            ContourSegment other = inflate_segment(walker.set, list[k]);
            if (other.low > inflow.high + 1 || other.high + 1 < inflow.low) {
                continue;
            }
            // Each end keeps the corner flags of the segment it came from.
            if (other.low < inflow.low) {
                seg.low     = list[k].low;
                seg.corners = static_cast<uint8_t>((seg.corners & ~0x13) | (list[k].corners & 0x13));
            }
            if (other.high > inflow.high) {
                seg.high    = list[k].high;
                seg.corners = static_cast<uint8_t>((seg.corners & ~0x2C) | (list[k].corners & 0x2C));
            }
            std::copy(list + k + 1, list + count, list + k);
            --count;
            merged = true;
            break;
        }
    }
    if (count >= kWindowSegmentsMax) {
        return false;
    }
    ContourSegment* at = std::upper_bound(list, list + count, seg, segment_before);
    std::copy_backward(at, list + count, list + count + 1);
    *at = seg;
    ++count;
    return true;
}

struct UnitGather {
    LocalWalker* walker;
    bool         fits;
};

void add_unit_edges(void* data, const CUnit* unit) {
    auto*                      gather = static_cast<UnitGather*>(data);
    LocalWalker&               walker = *gather->walker;
    const UnitPathingServices& u      = unit_pathing();
    int32_t                    x;
    int32_t                    y;
    UnitExtents                e{};
    if (!gather->fits || unit == walker.mover || !u.position(unit, &x, &y) ||
        !u.type_extents(u.unit_type(unit), &e)) {
        return;
    }
    int32_t left   = x - e.left;
    int32_t top    = y - e.top;
    int32_t right  = x + e.right;
    int32_t bottom = y + e.bottom;
    if (walker.unit_count >= kWindowSegmentsMax) {
        gather->fits = false;
        return;
    }
    const int16_t* off   = walker.set.size_offsets;
    int32_t*       boxed = walker.unit_boxes[walker.unit_count++];
    boxed[0]             = left + off[1];
    boxed[1]             = top + off[2];
    boxed[2]             = right + off[3];
    boxed[3]             = bottom + off[0];
    // A unit's box edges end in inner corners on both sides: widened ends reach past the box by the mover's
    // extents, like the corners of a blocked mini-tile.
    const ContourSegment edges[4] = {
        {bottom, left, right, kContourUp, 0x3D, {0, 0}},
        {left, top, bottom, kContourRight, 0x32, {0, 0}},
        {top, left, right, kContourDown, 0x3D, {0, 0}},
        {right, top, bottom, kContourLeft, 0x32, {0, 0}},
    };
    for (const ContourSegment& edge : edges) {
        if (segment_meets_window(walker, edge) && !add_window_segment(walker, edge)) {
            gather->fits = false;
            return;
        }
    }
}

}  // namespace

bool gather_window_segments(LocalWalker& walker) {
    for (int32_t& count : walker.window_counts) {
        count = 0;
    }
    walker.unit_count  = 0;
    const int32_t* win = walker.window;
    if (walker.mover != nullptr) {
        int32_t margin = 2;
        for (int16_t off : walker.set.size_offsets) {
            margin = std::max<int32_t>(margin, std::abs(off) + 2);
        }
        UnitGather gather{&walker, true};
        unit_pathing().visit_blocking_units(walker.mover, walker.target, win[0] - margin, win[1] - margin,
                                            win[2] + margin, win[3] + margin, add_unit_edges, &gather);
        if (!gather.fits) {
            return false;
        }
    }
    for (int d = 0; d < 4; ++d) {
        if (walker.set.lists[d] == nullptr) {
            continue;
        }
        bool    horizontal = (d & 1) == 0;
        int32_t off        = walker.set.size_offsets[d];
        int32_t across_lo  = horizontal ? win[1] : win[0];
        int32_t across_hi  = horizontal ? win[3] : win[2];
        if (off == 0) {
            continue;  // an unwidened line blocks nothing
        }
        // Lines whose band can meet the window across.
        int32_t               line_lo = off > 0 ? across_lo - off : across_lo + 1;
        int32_t               line_hi = off > 0 ? across_hi - 1 : across_hi - off;
        const ContourSegment* begin   = walker.set.lists[d];
        const ContourSegment* end     = begin + walker.set.counts[d];
        const ContourSegment* it      = std::lower_bound(
                 begin, end, line_lo, [](const ContourSegment& s, int32_t line) { return s.line < line; });
        for (; it != end && it->line <= line_hi; ++it) {
            if (segment_meets_window(walker, *it) && !add_window_segment(walker, *it)) {
                return false;
            }
        }
    }
    return true;
}

ContourSet window_view(const LocalWalker& walker) {
    ContourSet view = walker.set;
    for (int d = 0; d < 4; ++d) {
        view.lists[d]      = const_cast<ContourSegment*>(walker.window_lists[d]);
        view.counts[d]     = walker.window_counts[d];
        view.capacities[d] = kWindowSegmentsMax;
    }
    return view;
}

bool local_path_search(PathSearch* s, uint16_t next_region, int32_t aim_x, int32_t aim_y) {
    s->point_count = 0;
    s->point_index = 0;
    if (pathing_data == nullptr) {
        return false;
    }
    ++path_search_counters.local_searches;
    bool final_aim  = aim_x == s->waypoint_x && aim_y == s->waypoint_y;
    bool next_valid = next_region < 2500 && next_region < pathing_data->region_count &&
                      !region_is_inaccessible(next_region);
    uint16_t own_region      = region_at(s->source_x, s->source_y);
    uint16_t waypoint_region = region_at(s->waypoint_x, s->waypoint_y);
    // The corridor: the walkable regions around the next one (or around the waypoint's).
    std::vector<uint16_t> corridor;
    {
        uint16_t        around = next_valid ? next_region : waypoint_region;
        const uint16_t* list;
        int             n = region_neighbor_list(around, &list);
        for (int k = 0; k < n; ++k) {
            if (list[k] != own_region) {
                corridor.push_back(list[k]);
            }
        }
    }
    auto in_corridor = [&](uint16_t region) {
        return std::find(corridor.begin(), corridor.end(), region) != corridor.end();
    };

    // The walker: the map's contours widened by this unit's extents.
    w.set = ContourSet{};
    if (pathing_data->contours != nullptr) {
        w.set = *pathing_data->contours;
    }
    w.mover_left   = -s->unit_extents[0];
    w.mover_top    = -s->unit_extents[1];
    w.mover_right  = s->unit_extents[2];
    w.mover_bottom = s->unit_extents[3];
    set_offsets_of(w.set, w.mover_left, w.mover_top, w.mover_right, w.mover_bottom);
    w.map_right  = pathing_limits.map_width * 32 - 1;
    w.map_bottom = pathing_limits.map_height * 32 - 1;
    w.aim_x      = aim_x;
    w.aim_y      = aim_y;
    w.mover      = s->unit;
    w.target     = s->target_unit;
    w.has_target = s->target_unit != nullptr;
    std::copy(s->target_box, s->target_box + 4, w.target_box);
    lw.set    = w.set;
    lw.mover  = s->unit;
    lw.target = s->target_unit;

    const int32_t pool = std::max(2, pathing_limits.local_search_nodes);
    const int32_t open = std::max(2, pathing_limits.local_search_open);
    const int32_t s3   = pool * 3 / 5;
    const int32_t s4   = pool * 4 / 5;
    nodes.clear();
    nodes.reserve(pool);
    heap.assign(open + 2, 0);
    heap_size = 0;
    hash_reset();
    int32_t c3          = 0;  // open nodes in the next region
    int32_t c2          = 0;  // open nodes in the corridor
    bool    target_seen = false;

    auto open_counts = [&](const LocalNode& n, int delta) {
        if (n.in_next)
            c3 += delta;
        if (n.in_corridor)
            c2 += delta;
    };

    LocalNode start{};
    start.point  = pack_point(s->source_x, s->source_y);
    start.region = own_region;
    start.parent = -1;
    start.h = start.f = kStartEstimate;
    nodes.push_back(start);
    remember_point(start.point, 0);
    push(0);

    int32_t end_node  = -1;
    bool    exhausted = false;
    while (heap_size > 0) {
        s->largest_local_open = static_cast<uint16_t>(std::max<int32_t>(s->largest_local_open, heap_size));
        int32_t    vi         = pop();
        LocalNode& v          = nodes[vi];
        if (v.is_target) {
            s->take_path_end = true;
            end_node         = vi;
            break;
        }
        int32_t used = static_cast<int32_t>(nodes.size());
        bool    stop =
            (c3 > 0 && !target_seen && (!final_aim || used >= s3)) || (c2 > 0 && !target_seen && used >= s4);
        if (v.in_next && stop) {
            end_node = vi;
            break;
        }
        v.closed = true;
        open_counts(v, -1);
        if (v.in_corridor && stop) {
            break;
        }
        if (!target_seen && !stop) {
            int32_t vx = point_x(nodes[vi].point);
            int32_t vy = point_y(nodes[vi].point);
            int32_t box[4];
            walk_visible_points(vx, vy, box);
            for (const Candidate& c : w.candidates) {
                if (heap_size >= open || static_cast<int32_t>(nodes.size()) >= pool) {
                    break;
                }
                uint16_t region   = region_at(c.x, c.y);
                bool     corridor = in_corridor(region);
                bool     in_next  = next_valid && region == next_region;
                if (c.is_target) {
                    target_seen = true;
                }
                int32_t cost = point_distance(vx, vy, c.x, c.y);
                if (next_valid && region != next_region && region != own_region) {
                    cost *= 2;
                }
                int32_t  g     = nodes[vi].g + cost;
                uint32_t point = pack_point(c.x, c.y);
                int32_t  known = find_point(point);
                if (known >= 0) {
                    LocalNode& n = nodes[known];
                    if (known != nodes[vi].parent && g < n.g) {
                        n.parent    = vi;
                        n.depth     = nodes[vi].depth + 1;
                        n.g         = g;
                        n.f         = g + n.h;
                        n.is_target = n.is_target || c.is_target;
                        if (n.closed) {
                            n.closed = false;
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
                    }
                    continue;
                }
                LocalNode n{};
                n.point       = point;
                n.region      = region;
                n.in_corridor = corridor;
                n.in_next     = in_next;
                n.is_target   = c.is_target;
                n.depth       = nodes[vi].depth + 1;
                n.parent      = vi;
                n.g           = g;
                n.h           = point_distance(c.x, c.y, aim_x, aim_y);
                n.f           = g + n.h;
                int32_t index = static_cast<int32_t>(nodes.size());
                nodes.push_back(n);
                remember_point(point, index);
                open_counts(n, 1);
                push(index);
            }
        }
        if ((heap_size >= open || static_cast<int32_t>(nodes.size()) >= pool) && !target_seen && c3 == 0) {
            exhausted = true;
            ++path_search_counters.local_exhausted;
            break;
        }
    }

    if (end_node < 0) {
        // No end found by the rules: take the best node seen.
        s->local_stopped = true;
        (void)exhausted;
        bool    open_in_next = false;
        int32_t open_nodes   = 0;
        for (const LocalNode& n : nodes) {
            if (!n.closed) {
                ++open_nodes;
                open_in_next = open_in_next || n.in_next;
            }
        }
        nodes[0].h = point_distance(s->source_x, s->source_y, aim_x, aim_y);
        if (!open_in_next && open_nodes == 0) {
            for (int32_t i = 0; i < static_cast<int32_t>(nodes.size()); ++i) {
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
            for (int32_t i = 0; i < static_cast<int32_t>(nodes.size()); ++i) {
                const LocalNode& n = nodes[i];
                int64_t          score;
                if (n.region == waypoint_region || n.in_next) {
                    score = n.h + n.g / 2;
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
    path_search_counters.local_nodes_total += nodes.size();
    s->local_nodes_used = static_cast<uint16_t>(nodes.size());
    if (end_node < 0) {
        return false;
    }
    std::vector<int32_t> chain;
    for (int32_t i = end_node; i >= 0 && chain.size() <= nodes.size(); i = nodes[i].parent) {
        chain.push_back(i);
    }
    std::reverse(chain.begin(), chain.end());
    // chain[0] is the start; the points are what follows it, the middle dropped past 50.
    int after = static_cast<int>(chain.size()) - 1;
    if (after <= 0) {
        return false;
    }
    int keep = std::min(after, kPathPointsMax);
    for (int i = 0; i < keep; ++i) {
        int k        = (after > kPathPointsMax && i == keep - 1) ? after : i + 1;
        s->points[i] = nodes[chain[k]].point;
    }
    s->point_count = static_cast<int16_t>(keep);
    s->point_index = 0;
    return true;
}
