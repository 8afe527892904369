// The local search's walker: what can be seen from one point within 64 pixels.
//
// The free box comes from the four nearest obstacles straight above, right, below and left. Obstacles in the
// quadrants between those four directions are found by a walk per quadrant: told once for up-left and run
// for the other three on a mirrored copy of the lists, so that one piece of code (and one set of masks)
// serves all four and the four cannot drift apart.
#include <algorithm>

#include "pathing/Sai_path_local.h"
#include "pathing/Sai_path_rows.h"
#include "pathing/path_units.h"
#include "pathing/sai_ContoursCreate.h"
#include "units/record/CUnit.h"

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
    auto*        gather = static_cast<UnitGather*>(data);
    LocalWalker& walker = *gather->walker;
    int32_t      x;
    int32_t      y;
    UnitExtents  e{};
    if (!gather->fits || unit == walker.mover || !unit_path_position(unit, &x, &y) ||
        !unit_type_extents(unit->unit_type, &e)) {
        return;
    }
    int32_t left   = x - e.left;
    int32_t top    = y - e.top;
    int32_t right  = x + e.right;
    int32_t bottom = y + e.bottom;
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

struct ListGather {
    LocalWalker* walker;
    bool         fits;
};

void add_listed_segment(void* data, const ContourSegment& seg) {
    auto* gather = static_cast<ListGather*>(data);
    if (gather->fits && segment_meets_window(*gather->walker, seg) &&
        !add_window_segment(*gather->walker, seg)) {
        gather->fits = false;
    }
}

}  // namespace

bool gather_window_segments(LocalWalker& walker) {
    for (int32_t& count : walker.window_counts) {
        count = 0;
    }
    const int32_t* win = walker.window;
    // The furthest any end moves when widened: what a segment or a unit's box may lie away from the window
    // and still reach it.
    int32_t reach = 0;
    for (int16_t off : walker.set.size_offsets) {
        reach = std::max<int32_t>(reach, std::abs(off));
    }
    if (walker.mover != nullptr) {
        int32_t    margin = reach + 2;
        UnitGather gather{&walker, true};
        visit_blocking_units(walker.mover, walker.target, win[0] - margin, win[1] - margin, win[2] + margin,
                             win[3] + margin, add_unit_edges, &gather);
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
        // Lines whose band can meet the window across, and ranges that can reach it once widened.
        int32_t    line_lo  = off > 0 ? across_lo - off : across_lo + 1;
        int32_t    line_hi  = off > 0 ? across_hi - 1 : across_hi - off;
        int32_t    along_lo = (horizontal ? win[0] : win[1]) - reach;
        int32_t    along_hi = (horizontal ? win[2] : win[3]) + reach;
        ListGather gather{&walker, true};
        contour_rows_visit(d, walker.set.lists[d], walker.set.counts[d], line_lo, line_hi, along_lo, along_hi,
                           add_listed_segment, &gather);
        if (!gather.fits) {
            return false;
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

// --- the walk ------------------------------------------------------------------------------------------

namespace {

constexpr uint8_t mirrored_mask(uint8_t m, bool mirror_x, bool mirror_y) {
    auto bit  = [&](int b) { return (m >> b) & 1; };
    auto swap = [&](int a, int b) {
        uint8_t out = static_cast<uint8_t>(m & ~((1 << a) | (1 << b)));
        out |= static_cast<uint8_t>(bit(a) << b);
        out |= static_cast<uint8_t>(bit(b) << a);
        m = out;
    };
    if (mirror_x) {
        swap(0, 3);
        swap(1, 2);
        swap(5, 7);
    }
    if (mirror_y) {
        swap(0, 1);
        swap(3, 2);
        swap(4, 6);
    }
    return m;
}

// Every mask in each of the four mirrors, made once by the compiler: the walks mirror a mask per corner
// they add.
struct MirrorTable {
    uint8_t masks[4][256];  // by mirror_x + 2 * mirror_y
};

constexpr MirrorTable make_mirror_table() {
    MirrorTable t{};
    for (int mirror = 0; mirror < 4; ++mirror) {
        for (int m = 0; m < 256; ++m) {
            t.masks[mirror][m] = mirrored_mask(static_cast<uint8_t>(m), (mirror & 1) != 0, (mirror & 2) != 0);
        }
    }
    return t;
}

constexpr MirrorTable kMirrorTable = make_mirror_table();

}  // namespace

uint8_t mirror_direction_mask(uint8_t m, bool mirror_x, bool mirror_y) {
    return kMirrorTable.masks[(mirror_x ? 1 : 0) + (mirror_y ? 2 : 0)][m];
}

namespace {

// A window segment as one quadrant's walk sees it, in that quadrant's mirrored coordinates, where the
// quadrant is always up-left: `il` is the last blocked line (free from il + 1 towards the origin), [ia, ib]
// the blocked range along it, `wl`, [wa, wb] the same one pixel further out (the first free pixels), and
// the inner-corner flags of the a and b ends.
struct WalkSegment {
    int32_t il;
    int32_t ia;
    int32_t ib;
    int32_t wl;
    int32_t wa;
    int32_t wb;
    bool    inner_a;
    bool    inner_b;
    int32_t source;  // index in the walker's window list
};

// One quadrant's frame: real x = sx * X, real y = sy * Y. `up` holds the segments with the obstacle on the
// quadrant's vertical side (above for up-left), `left` those on its horizontal side, both ordered by
// (il, ia) as the walk expects.
struct WalkFrame {
    int32_t     sx;
    int32_t     sy;
    WalkSegment up[kWindowSegmentsMax];
    int32_t     up_count;
    WalkSegment left[kWindowSegmentsMax];
    int32_t     left_count;
    int32_t     window_left;
    int32_t     window_top;
    int32_t     ox;
    int32_t     oy;
    int32_t     near_up;    // index into up, or -1
    int32_t     near_left;  // index into left, or -1
    int32_t     box_left;
    int32_t     box_top;
};

WalkFrame frames[4];  // up-left, up-right, down-left, down-right

WalkSegment walk_segment_of(const ContourSet& set, const ContourSegment& s, int32_t line_sign,
                            int32_t along_sign) {
    int         d    = s.direction & 3;
    int32_t     il   = s.line + set.size_offsets[d];
    int32_t     wl   = s.line + set.wide_offsets[d];
    int32_t     ia   = s.low + set.size_offsets[s.corners & 3];
    int32_t     ib   = s.high + set.size_offsets[(s.corners >> 2) & 3];
    int32_t     wa   = s.low + set.wide_offsets[s.corners & 3];
    int32_t     wb   = s.high + set.wide_offsets[(s.corners >> 2) & 3];
    bool        in_a = (s.corners & kCornerLowInner) != 0;
    bool        in_b = (s.corners & kCornerHighInner) != 0;
    WalkSegment w{};
    w.il = line_sign * il;
    w.wl = line_sign * wl;
    if (along_sign > 0) {
        w.ia      = ia;
        w.ib      = ib;
        w.wa      = wa;
        w.wb      = wb;
        w.inner_a = in_a;
        w.inner_b = in_b;
    } else {
        w.ia      = -ib;
        w.ib      = -ia;
        w.wa      = -wb;
        w.wb      = -wa;
        w.inner_a = in_b;
        w.inner_b = in_a;
    }
    return w;
}

// Copies a window list into frame order: a mirrored line reverses the list, a mirrored range reverses each
// line's run, so the (line, low) order carries over without a sort.
int32_t frame_list(const LocalWalker& walker, int d, int32_t line_sign, int32_t along_sign,
                   WalkSegment* out) {
    int32_t               n    = walker.window_counts[d];
    const ContourSegment* list = walker.window_lists[d];
    for (int32_t k = 0; k < n; ++k) {
        int32_t at    = line_sign > 0 ? k : n - 1 - k;
        out[k]        = walk_segment_of(walker.set, list[at], line_sign, along_sign);
        out[k].source = at;
    }
    if ((line_sign > 0) != (along_sign > 0)) {
        for (int32_t k = 0; k < n;) {
            int32_t e = k;
            while (e < n && out[e].il == out[k].il) {
                ++e;
            }
            std::reverse(out + k, out + e);
            k = e;
        }
    }
    return n;
}

// The last index whose line is at most `line`, or -1.
int32_t last_at_or_before(const WalkSegment* list, int32_t n, int32_t line) {
    const WalkSegment* it =
        std::upper_bound(list, list + n, line, [](int32_t v, const WalkSegment& s) { return v < s.il; });
    return static_cast<int32_t>(it - list) - 1;
}

// The nearest segment in the frame's "up" (or "left") direction whose blocked range holds the origin's
// other coordinate, searched from the origin's line outwards to the window's side.
int32_t nearest_in(const WalkSegment* list, int32_t n, int32_t from_line, int32_t limit, int32_t along) {
    for (int32_t k = last_at_or_before(list, n, from_line); k >= 0 && list[k].il >= limit; --k) {
        if (list[k].ia <= along && along <= list[k].ib) {
            return k;
        }
    }
    return -1;
}

// A frame's mirrors and the origin in its coordinates, which both halves of a frame set.
void set_frame_origin(const LocalWalker& walker, WalkFrame& f, int32_t sx, int32_t sy) {
    f.sx = sx;
    f.sy = sy;
    f.ox = sx * walker.origin_x;
    f.oy = sy * walker.origin_y;
}

// A frame's two halves are made apart: the box needs only some of them, and a quadrant whose walk is not
// run needs none of its own, so a walk copies only the lists it reads.
void prepare_frame_up(const LocalWalker& walker, WalkFrame& f, int32_t sx, int32_t sy) {
    set_frame_origin(walker, f, sx, sy);
    f.up_count   = frame_list(walker, sy > 0 ? kContourUp : kContourDown, sy, sx, f.up);
    f.window_top = sy > 0 ? walker.window[1] : -walker.window[3];
    f.near_up    = nearest_in(f.up, f.up_count, f.oy - 1, f.window_top, f.ox);
    f.box_top    = f.near_up >= 0 ? f.up[f.near_up].il + 1 : f.window_top;
}

void prepare_frame_left(const LocalWalker& walker, WalkFrame& f, int32_t sx, int32_t sy) {
    set_frame_origin(walker, f, sx, sy);
    f.left_count  = frame_list(walker, sx > 0 ? kContourLeft : kContourRight, sx, sy, f.left);
    f.window_left = sx > 0 ? walker.window[0] : -walker.window[2];
    f.near_left   = nearest_in(f.left, f.left_count, f.ox - 1, f.window_left, f.oy);
    f.box_left    = f.near_left >= 0 ? f.left[f.near_left].il + 1 : f.window_left;
}

bool on_target_edge(const LocalWalker& w, int32_t x, int32_t y) {
    if (!w.has_target_box) {
        return false;
    }
    const int32_t* b = w.target_box;
    return ((x == b[0] || x == b[2]) && y >= b[1] && y <= b[3]) ||
           ((y == b[1] || y == b[3]) && x >= b[0] && x <= b[2]);
}

void add_candidate(LocalWalker& w, int32_t x, int32_t y, uint8_t mask) {
    if ((x == w.origin_x && y == w.origin_y) || x < -0x4000 || y < -0x4000) {
        return;
    }
    // A point off the map cannot be stood on, and would not survive packing into a path point.
    if (x < 0 || y < 0 || x > w.map_right || y > w.map_bottom) {
        return;
    }
    bool target = on_target_edge(w, x, y) || (w.has_aim && x == w.aim_x && y == w.aim_y);
    if (target) {
        mask          = 0xFF;
        w.target_seen = true;
    }
    for (int32_t k = 0; k < w.candidate_count; ++k) {
        LocalCandidate& c = w.candidates[k];
        if (c.x == x && c.y == y) {
            if (!c.is_target) {
                c.mask = static_cast<uint8_t>(c.mask & mask);
            }
            return;
        }
    }
    if (w.candidate_count < kLocalCandidatesMax) {
        w.candidates[w.candidate_count++] = LocalCandidate{x, y, mask, target};
    }
}

// Adds a point given in the frame's coordinates, with its mask as the up-left walk names it.
void frame_add(LocalWalker& w, const WalkFrame& f, int32_t X, int32_t Y, uint8_t mask) {
    add_candidate(w, f.sx * X, f.sy * Y, mirror_direction_mask(mask, f.sx < 0, f.sy < 0));
}

void frame_sweep(LocalWalker& w, const WalkFrame& f, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    int32_t left   = std::min(f.sx * X1, f.sx * X2);
    int32_t right  = std::max(f.sx * X1, f.sx * X2);
    int32_t top    = std::min(f.sy * Y1, f.sy * Y2);
    int32_t bottom = std::max(f.sy * Y1, f.sy * Y2);
    if (w.has_aim && w.aim_x >= left && w.aim_x <= right && w.aim_y >= top && w.aim_y <= bottom) {
        add_candidate(w, w.aim_x, w.aim_y, 0xFF);
    }
    if (w.swept_count < kSweptRectsMax) {
        int32_t* r = w.swept[w.swept_count++];
        r[0]       = left;
        r[1]       = top;
        r[2]       = right;
        r[3]       = bottom;
    }
}

// The line walk shared by both halves of a quadrant walk: the first segment of the list, from line `from`
// back to line `limit`, whose blocked range meets [lo, hi]; then the gaps along its widened line, from one
// segment to the one before it on that line, while the last one's a end lies beyond lo. The a end of every
// segment walked and the b end of every further one within [lo, hi] go to the callers' adders.
struct LineWalk {
    const WalkSegment* first;  // null when nothing was found
    const WalkSegment* last;
};

template <class First, class AEnd, class BEnd>
LineWalk walk_line(const WalkSegment* list, int32_t n, int32_t from, int32_t limit, int32_t lo, int32_t hi,
                   First on_first, AEnd on_a_end, BEnd on_b_end) {
    for (int32_t k = last_at_or_before(list, n, from); k >= 0 && list[k].il >= limit; --k) {
        const WalkSegment& s = list[k];
        if (s.ia > hi || s.ib < lo) {
            continue;
        }
        on_first(s);
        const WalkSegment* last = &s;
        for (int32_t at = k; last->wa > lo;) {
            on_a_end(last->wa);
            if (at == 0) {
                break;
            }
            const WalkSegment& prev = list[at - 1];
            if (prev.wl != s.wl || prev.ib < lo) {
                break;
            }
            if (prev.wb >= lo && prev.wb <= hi) {
                on_b_end(prev.wb);
            }
            last = &prev;
            --at;
        }
        return LineWalk{&s, last};
    }
    return LineWalk{nullptr, nullptr};
}

// The corner mask at the end of a line walk: open when nothing was found, along the obstacle when the last
// segment reaches past the side, round its end when that end is an inner corner exactly on the side.
uint8_t walk_corner_mask(const LineWalk& walk, int32_t side, uint8_t open, uint8_t past, uint8_t round) {
    if (walk.first == nullptr) {
        return open;
    }
    if (walk.last->wa < side) {
        return past;
    }
    if (walk.last->wa == side && walk.last->inner_a) {
        return round;
    }
    return 0;
}

// The up-left walk in the frame's coordinates (the names up and left are the frame's).
void quadrant_walk(LocalWalker& w, const WalkFrame& f) {
    const int32_t      X  = f.ox;
    const int32_t      Y  = f.oy;
    const int32_t      bl = f.box_left;
    const int32_t      bt = f.box_top;
    const WalkSegment* nu = f.near_up >= 0 ? &f.up[f.near_up] : nullptr;
    const WalkSegment* nl = f.near_left >= 0 ? &f.left[f.near_left] : nullptr;
    if (bl >= X) {
        return;
    }
    // Above the left wall's top end the quadrant opens to the left: the first part ends there.
    int32_t ceiling = bt;
    if (nl != nullptr && nl->ia - 1 > ceiling) {
        ceiling = nl->ia - 1;
    }
    // The lowest obstacle above the quadrant's floor row, and the gaps along its line.
    int32_t  line = 0;
    LineWalk low  = walk_line(
         f.up, f.up_count, Y - 1, ceiling, bl, X,
         [&](const WalkSegment& s) {
            line = s.wl;
            frame_add(w, f, s.wb < X ? s.wb : X, line, s.wb < X ? 17 : 34);
        },
         [&](int32_t a) { frame_add(w, f, a, line, 24); }, [&](int32_t b) { frame_add(w, f, b, line, 17); });
    if (low.first != nullptr) {
        ceiling = line;
    }
    uint8_t corner = walk_corner_mask(low, bl, 157, 132, 156);
    if (nl != nullptr) {
        corner &= nl->ia < ceiling ? 115 : 251;
    }
    if (ceiling < Y) {
        frame_add(w, f, bl, Y, 238);
    } else {
        corner |= 0x44;
    }
    frame_add(w, f, bl, ceiling, corner);
    if (ceiling == bt) {
        frame_add(w, f, X, ceiling, 123);
    }
    frame_sweep(w, f, bl, std::min(Y, ceiling), X, std::max(Y, ceiling));
    if (ceiling == bt) {
        return;
    }
    // The band between the box's top and the ceiling, walked leftwards from the origin's column as far as
    // the obstacle found below it, or the upper wall's end when that comes first.
    int32_t wall_start = low.first != nullptr ? low.first->wb : bl;
    int32_t wall       = wall_start;
    if (nu != nullptr && nu->ia - 1 > wall) {
        wall = nu->ia - 1;
    }
    int32_t  column = wall;
    LineWalk band   = walk_line(
          f.left, f.left_count, X - 1, wall, bt, ceiling,
          [&](const WalkSegment& s) {
            column = s.wl;
            if (column > wall_start) {
                frame_add(w, f, column, ceiling, 8);
            }
            if (s.wb < ceiling) {
                frame_add(w, f, column, s.wb, 132);
            }
        },
          [&](int32_t a) { frame_add(w, f, column, a, 136); },
          [&](int32_t b) { frame_add(w, f, column, b, 132); });
    uint8_t top_corner = walk_corner_mask(band, bt, 157, 17, 153);
    if (nu != nullptr) {
        top_corner &= nu->ia < column ? 230 : 254;
    }
    if (column < X) {
        frame_add(w, f, X, bt, 123);
    } else {
        top_corner |= 0x21;
    }
    frame_add(w, f, column, bt, top_corner);
    frame_sweep(w, f, column, bt, X, ceiling);
}

}  // namespace

void walk_visible_points(LocalWalker& w, int32_t x, int32_t y, uint8_t m) {
    w.origin_x        = x;
    w.origin_y        = y;
    w.candidate_count = 0;
    w.swept_count     = 0;
    w.target_seen     = false;
    // A side towards which no direction is open is not searched: the window stays at the origin there.
    bool toward_top    = (m & 0x19) != 0;
    bool toward_right  = (m & 0x23) != 0;
    bool toward_bottom = (m & 0x46) != 0;
    bool toward_left   = (m & 0x8C) != 0;
    // A window crowded past the lists' room is looked at again at half the reach: a smaller box is still
    // free, whereas dropping segments would let a path through an obstacle.
    bool fits = false;
    for (int32_t reach = kWalkReach; reach >= 8 && !fits; reach /= 2) {
        w.window[0] = std::clamp(toward_left ? x - reach : x, 0, w.map_right);
        w.window[1] = std::clamp(toward_top ? y - reach : y, 0, w.map_bottom);
        w.window[2] = std::clamp(toward_right ? x + reach : x, 0, w.map_right);
        w.window[3] = std::clamp(toward_bottom ? y + reach : y, 0, w.map_bottom);
        fits        = gather_window_segments(w);
    }
    if (!fits) {
        for (int32_t& c : w.window_counts) {
            c = 0;
        }
        w.window[0] = w.window[2] = x;
        w.window[1] = w.window[3] = y;
    }
    // The box's four sides: up-left's both halves, up-right's left (its right side) and down-left's up
    // (its bottom). The other halves wait for the quadrants' walks.
    prepare_frame_up(w, frames[0], 1, 1);
    prepare_frame_left(w, frames[0], 1, 1);
    prepare_frame_left(w, frames[1], -1, 1);
    prepare_frame_up(w, frames[2], 1, -1);
    w.box[0]                       = frames[0].box_left;
    w.box[1]                       = frames[0].box_top;
    w.box[2]                       = -frames[1].box_left;
    w.box[3]                       = -frames[2].box_top;
    const WalkFrame* near_frame[4] = {&frames[0], &frames[1], &frames[2], &frames[0]};
    const int32_t    near_index[4] = {frames[0].near_up, frames[1].near_left, frames[2].near_up,
                                      frames[0].near_left};
    bool             found[4];
    for (int d = 0; d < 4; ++d) {
        found[d]      = near_index[d] >= 0;
        const auto& f = *near_frame[d];
        w.nearest[d]  = !found[d]            ? -1
                        : (d == 0 || d == 2) ? f.up[near_index[d]].source
                                             : f.left[near_index[d]].source;
    }
    // Directions blocked at the origin: a quadrant when it stands on both of its sides, a straight
    // direction when it stands on that side.
    bool on_top    = y == w.box[1];
    bool on_right  = x == w.box[2];
    bool on_bottom = y == w.box[3];
    bool on_left   = x == w.box[0];
    if (on_top && on_right)
        m &= ~0x01;
    if (on_bottom && on_right)
        m &= ~0x02;
    if (on_bottom && on_left)
        m &= ~0x04;
    if (on_top && on_left)
        m &= ~0x08;
    if (on_top)
        m &= ~0x10;
    if (on_right)
        m &= ~0x20;
    if (on_bottom)
        m &= ~0x40;
    if (on_left)
        m &= ~0x80;
    if (m & 0x10) {
        add_candidate(w, x, w.box[1], found[0] ? 166 : 191);
        m |= 0x09;
    }
    if (m & 0x20) {
        add_candidate(w, w.box[2], y, found[1] ? 92 : 127);
        m |= 0x03;
    }
    if (m & 0x40) {
        add_candidate(w, x, w.box[3], found[2] ? 169 : 239);
        m |= 0x06;
    }
    if (m & 0x80) {
        add_candidate(w, w.box[0], y, found[3] ? 83 : 223);
        m |= 0x0C;
    }
    w.open_mask = m;
    // Up-right, down-right, down-left, up-left.
    if (m & 0x01) {
        prepare_frame_up(w, frames[1], -1, 1);
        quadrant_walk(w, frames[1]);
    }
    if (m & 0x02) {
        prepare_frame_up(w, frames[3], -1, -1);
        prepare_frame_left(w, frames[3], -1, -1);
        quadrant_walk(w, frames[3]);
    }
    if (m & 0x04) {
        prepare_frame_left(w, frames[2], 1, -1);
        quadrant_walk(w, frames[2]);
    }
    if (m & 0x08)
        quadrant_walk(w, frames[0]);
}
