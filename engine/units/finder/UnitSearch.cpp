/*
 * Answers spatial questions about units on top of the finder's sorted edges. List queries gather
 * candidates by rectangle, then a predicate picks the first match or filters the list; the former
 * pop their list, the latter hand it to the caller. Nearest queries turn a centre into four start
 * positions and let find_nearest_unit step cursors outward while its box shrinks. The distance
 * functions need no finder list and compare boxes built from a unit's position and its type's
 * extents. Rectangles built here have their corners passed through wrap first.
 */
#include "units/finder/UnitSearch.h"

#include <algorithm>

#include "base/engine_capacities.h"
#include "motion/approx_distance.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/finder/UnitFinderEdges.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

namespace {

// The sum arrives in 64 bits and is cut to its low 32 before normalising, so position plus extent
// cannot overflow a signed int on the way.
int32_t wrap(int64_t value) {
    return normalise_coordinate(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

int32_t distance(int32_t dx, int32_t dy) {
    return approx_distance(dx, 0, dy, 0);
}

// The sprite's position wins; the record's own serves only a unit without a sprite. The nearest
// searches and box_of both measure from this point, so they agree on where a unit stands.
void position_of(const CUnit* u, int32_t* x, int32_t* y) {
    if (u->sprite != nullptr) {
        *x = wrap(u->sprite->x);
        *y = wrap(u->sprite->y);
    } else {
        *x = wrap(u->position_x);
        *y = wrap(u->position_y);
    }
}

struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The extents are added without an extra pixel. For x = 100, b.left = 10 and b.right = 9 the box
// runs from 90 to 109; a caller that wants an exclusive edge adds 1 itself, as unit_point_distance
// does.
Box box_of(const CUnit* u) {
    int32_t x;
    int32_t y;
    position_of(u, &x, &y);
    const UnitBounds& b = units_dat.bounds[u->unit_type];
    return Box{wrap(static_cast<int64_t>(x) - b.left), wrap(static_cast<int64_t>(y) - b.up),
               wrap(static_cast<int64_t>(x) + b.right), wrap(static_cast<int64_t>(y) + b.down)};
}

// A turret is measured by the base that carries it.
const CUnit* measured(const CUnit* u) {
    // A flagged type whose link is null is measured by its own box.
    if ((units_dat.flags[u->unit_type] & kTypeSubunit) != 0 && u->subunit != nullptr) {
        return u->subunit;
    }
    return u;
}

// Consumes the list. The loop breaks instead of returning so that the pop runs whether or not a
// unit was found. The pop names no list, so a predicate that requests lists must release them
// before it returns.
CUnit* first_accepted(CUnit** list, UnitPredicate accept, void* data) {
    CUnit* found = nullptr;
    for (CUnit** at = list; *at != nullptr; ++at) {
        if (accept == nullptr || accept(*at, data)) {
            found = *at;
            break;
        }
    }
    finder_pop_result();
    return found;
}

FinderRect square(int32_t x, int32_t y, int32_t half) {
    return FinderRect{wrap(static_cast<int64_t>(x) - half), wrap(static_cast<int64_t>(y) - half),
                      wrap(static_cast<int64_t>(x) + half), wrap(static_cast<int64_t>(y) + half)};
}

// The walks' start positions for a centre point: upward from the first edge at or past it, downward from
// the one before.
void point_starts(int32_t x, int32_t y, int32_t start[4]) {
    // Slots 0 and 1 are the downward walks on x and y, 2 and 3 the upward ones. A search result of
    // 0 gives a downward start of -1, which find_nearest_unit treats as a finished walk.
    start[2] = finder_search(kFinderAxisX, x, true);
    start[0] = start[2] - 1;
    start[3] = finder_search(kFinderAxisY, y, true);
    start[1] = start[3] - 1;
}

// Starts the walks from the unit's own edges, which saves the searches. Downward begins just
// before the right or bottom edge and upward just after the left or top one, so the walks overlap
// across the unit's box: with x edges at 10 and 14 they start at 13 and 11. A unit without finder
// positions falls back to its point.
void unit_starts(const CUnit* unit, int32_t x, int32_t y, int32_t start[4]) {
    int32_t p[4];
    if (finder_unit_positions(unit, p)) {
        start[0] = p[1] - 1;
        start[1] = p[3] - 1;
        start[2] = p[0] + 1;
        start[3] = p[2] + 1;
    } else {
        point_starts(x, y, start);
    }
}

}  // namespace

CUnit* find_unit_in_rect(const FinderRect& rect, UnitPredicate accept, void* data) {
    return first_accepted(find_units_in_rect(rect), accept, data);
}

CUnit* get_unit_in_rect(const FinderRect& rect, UnitPredicate accept, void* data) {
    return first_accepted(get_units_in_rect(rect), accept, data);
}

CUnit* find_unit_near_point(int32_t x, int32_t y, int32_t half, bool (*accept)(CUnit* unit, void* data),
                            void* data) {
    return first_accepted(get_units_in_rect(square(x, y, half)), accept, data);
}

namespace {

// One walk of find_nearest_unit: its cursor, and whether it still runs (a walk that stops or leaves the
// sequence is done).
struct NearestWalk {
    EdgeCursor cur{};
    bool       running = false;
};

// The state of one nearest search. Each walk's step is made for its own axis and direction, so that a pass
// is four straight steps: one loop over the walks by number chose the axis, the direction and the box's
// sides anew at every step, and kept its state on the stack across the predicate's call.
struct NearestSearch {
    // best drops as soon as a nearer unit is found, while box stays as it was until the pass ends;
    // improved carries that news to find_nearest_unit.
    const CUnit*      excluded;
    int32_t           cx;
    int32_t           cy;
    UnitPredicate     accept;
    void*             data;
    FinderRect        box;
    int32_t           best;
    CUnit*            best_unit = nullptr;
    bool              improved  = false;
    const UnitRecords records;

    NearestSearch(const CUnit* excluded_unit, int32_t x, int32_t y, UnitPredicate test, void* test_data,
                  const FinderRect& start_box)
        : excluded(excluded_unit),
          cx(x),
          cy(y),
          accept(test),
          data(test_data),
          box(start_box),
          best(distance(std::max(x - start_box.left, start_box.right - x),
                        std::max(y - start_box.top, start_box.bottom - y))) {}

    // A unit has two edges on each axis and can be met by several walks, so the predicate may see
    // it more than once and must give the same answer. It also runs before the distance test,
    // hence for units farther than the current best.
    template <bool kOnX, bool kDown>
    void step(const EdgeSequence& seq, NearestWalk& w) {
        if (!w.running) {
            return;
        }
        CUnit*  u = records(seq.at(w.cur).unit);
        int32_t x;
        int32_t y;
        position_of(u, &x, &y);
        const int32_t along = kOnX ? x : y;
        // The box is half-open: a position equal to left or top is inside, one equal to right or
        // bottom ends the upward walk. The unit's position is tested, not the value of the edge
        // that led to it.
        if (kDown ? along < (kOnX ? box.left : box.top) : along >= (kOnX ? box.right : box.bottom)) {
            w.running = false;
            return;
        }
        const int32_t across = kOnX ? y : x;
        if (across >= (kOnX ? box.top : box.left) && across < (kOnX ? box.bottom : box.right) &&
            u != excluded && (accept == nullptr || accept(u, data))) {
            const int32_t d = distance(x - cx, y - cy);
            // Strictly less, so at equal distance the unit reached first stays.
            if (d < best) {
                best      = d;
                best_unit = u;
                improved  = true;
            }
        }
        // The walks end at either end of the sequence, never below position 0 or past the last.
        w.running = kDown ? seq.prev(&w.cur) : seq.next(&w.cur);
    }
};

}  // namespace

CUnit* find_nearest_unit(const CUnit* excluded, int32_t cx, int32_t cy, const int32_t start[4],
                         FinderRect box, UnitPredicate accept, void* data) {
    const EdgeSequence& xs = finder_sequence(kFinderAxisX);
    const EdgeSequence& ys = finder_sequence(kFinderAxisY);
    // The x count also bounds the y starts, which relies on both axes holding equally many edges.
    const int32_t       n  = xs.count();
    NearestSearch       s(excluded, cx, cy, accept, data, box);
    // The walks hold cursors, not positions, so that a step costs no search: x downward, y downward, x
    // upward, y upward.
    NearestWalk walk[4];
    for (int w = 0; w < 4; ++w) {
        walk[w].running = start[w] >= 0 && start[w] < n;
        if (walk[w].running) {
            walk[w].cur = (w == 1 || w == 3 ? ys : xs).cursor_at(start[w]);
        }
    }
    while (walk[0].running || walk[1].running || walk[2].running || walk[3].running) {
        // The order of one pass: x downward, x upward, y downward, y upward.
        s.improved = false;
        // The indices run 0, 2, 1, 3 because the start array groups by direction and the pass by
        // axis. Reordering these calls can change which of two equally distant units is returned.
        s.step<true, true>(xs, walk[0]);
        s.step<true, false>(xs, walk[2]);
        s.step<false, true>(ys, walk[1]);
        s.step<false, false>(ys, walk[3]);
        // max and min let the box only shrink towards the centre. With cx = 100, best = 30 and a
        // box from 0 to 400, x narrows to 70 through 130, and walks already beyond that stop at
        // their next step.
        if (s.improved) {
            FinderRect& b = s.box;
            b.left        = wrap(std::max<int64_t>(b.left, static_cast<int64_t>(cx) - s.best));
            b.right       = wrap(std::min<int64_t>(b.right, static_cast<int64_t>(cx) + s.best));
            b.top         = wrap(std::max<int64_t>(b.top, static_cast<int64_t>(cy) - s.best));
            b.bottom      = wrap(std::min<int64_t>(b.bottom, static_cast<int64_t>(cy) + s.best));
        }
    }
    return s.best_unit;
}

CUnit* find_nearest_unit_in_rect(CUnit* unit, const FinderRect& rect, UnitPredicate accept, void* data) {
    int32_t x;
    int32_t y;
    position_of(unit, &x, &y);
    int32_t start[4];
    unit_starts(unit, x, y, start);
    return find_nearest_unit(unit, x, y, start, rect, accept, data);
}

// The radius is the half side of a square, not a circle. With radius 100, a unit offset by 90 on
// both axes lies inside and can be returned, though it is about 127 away.
CUnit* find_nearest_unit_in_radius(CUnit* unit, int32_t radius, UnitPredicate accept, void* data) {
    int32_t x;
    int32_t y;
    position_of(unit, &x, &y);
    int32_t start[4];
    unit_starts(unit, x, y, start);
    return find_nearest_unit(unit, x, y, start, square(x, y, radius), accept, data);
}

CUnit* find_nearest_unit_to_point_in_rect(int32_t x, int32_t y, const FinderRect& rect, UnitPredicate accept,
                                          void* data) {
    // The centre is normalised first because it is compared with edge values and subtracted from
    // unit positions.
    x = wrap(x);
    y = wrap(y);
    int32_t start[4];
    point_starts(x, y, start);
    return find_nearest_unit(nullptr, x, y, start, rect, accept, data);
}

CUnit* find_nearest_unit_to_point(int32_t x, int32_t y, uint16_t half, UnitPredicate accept, void* data) {
    x = wrap(x);
    y = wrap(y);
    int32_t start[4];
    point_starts(x, y, start);
    return find_nearest_unit(nullptr, x, y, start, square(x, y, half), accept, data);
}

// --- area filters

namespace {

struct PointData {
    int32_t x;
    int32_t y;
};

bool covers_pixel(CUnit* u, void* data) {
    const auto* p = static_cast<const PointData*>(data);
    return u->sprite != nullptr && sprite_hit_test(u->sprite, p->x, p->y);
}

// Reads the edges stored in the finder instead of rebuilding the box from the type, so a unit that
// has no positions there holds no point. Edges at 10 and 20 hold 10 through 19.
bool box_holds_point(CUnit* u, void* data) {
    const auto* p = static_cast<const PointData*>(data);
    int32_t     pos[4];
    if (!finder_unit_positions(u, pos)) {
        return false;
    }
    const int32_t left   = finder_edge_at(kFinderAxisX, pos[0]).value;
    const int32_t right  = finder_edge_at(kFinderAxisX, pos[1]).value;
    const int32_t top    = finder_edge_at(kFinderAxisY, pos[2]).value;
    const int32_t bottom = finder_edge_at(kFinderAxisY, pos[3]).value;
    return left <= p->x && p->x < right && top <= p->y && p->y < bottom;
}

struct TouchData {
    const CUnit* unit;
    int32_t      x;
    int32_t      y;
};

// Grows q's box by the opposite extents of the placed unit plus one pixel, which reduces the test
// to a point in a box. With b.left = 100 and e.right = 10, x = 89 still touches: the placed box
// ends at 99, right beside q.
bool touches_box(CUnit* q, void* data) {
    const auto*       t = static_cast<const TouchData*>(data);
    const UnitBounds& e = units_dat.bounds[t->unit->unit_type];
    const Box         b = box_of(q);
    return t->x >= wrap(static_cast<int64_t>(b.left) - e.right - 1) &&
           wrap(static_cast<int64_t>(b.right) + e.left + 1) >= t->x &&
           t->y >= wrap(static_cast<int64_t>(b.top) - e.down - 1) &&
           wrap(static_cast<int64_t>(b.bottom) + e.up + 1) >= t->y;
}

}  // namespace

CUnit** units_at_image_point(int32_t x, int32_t y) {
    int32_t w;
    int32_t h;
    finder_largest_type_box(&w, &h);
    // The rectangle only collects candidates, with a margin of 32 around the largest type box; the
    // sprite's pixels decide.
    CUnit** list = get_units_in_rect(
        FinderRect{wrap(static_cast<int64_t>(x) - 32), wrap(static_cast<int64_t>(y) - 32),
                   wrap(static_cast<int64_t>(x) + w + 32), wrap(static_cast<int64_t>(y) + h + 32)});
    PointData p{x, y};
    finder_filter_result(list, covers_pixel, &p);
    return list;
}

CUnit** units_containing_point(int32_t x, int32_t y) {
    int32_t w;
    int32_t h;
    finder_largest_type_box(&w, &h);
    // A box that holds the point has its right and bottom edges past it by no more than the
    // largest type's size, so the rectangle need only extend right and down.
    CUnit** list = get_units_in_rect(
        FinderRect{wrap(x), wrap(y), wrap(static_cast<int64_t>(x) + w), wrap(static_cast<int64_t>(y) + h)});
    PointData p{x, y};
    finder_filter_result(list, box_holds_point, &p);
    return list;
}

CUnit** get_units_in_rect_filtered(int16_t left, int16_t top, int16_t right, int16_t bottom,
                                   UnitPredicate accept, void* data) {
    CUnit** list = get_units_in_rect(FinderRect{wrap(left), wrap(top), wrap(right), wrap(bottom)});
    finder_filter_result(list, accept, data);
    return list;
}

CUnit** units_touching_box_at(const CUnit* unit, int32_t x, int32_t y) {
    int32_t w;
    int32_t h;
    finder_largest_type_box(&w, &h);
    // Reaches half the largest type box plus one pixel to either side: with w = 128, from x - 65
    // to x + 65. touches_box then applies the real extents.
    CUnit** list = get_units_in_rect(
        FinderRect{wrap(static_cast<int64_t>(x) - w / 2 - 1), wrap(static_cast<int64_t>(y) - h / 2 - 1),
                   wrap(static_cast<int64_t>(x) + w / 2 + 1), wrap(static_cast<int64_t>(y) + h / 2 + 1)});
    TouchData t{unit, x, y};
    finder_filter_result(list, touches_box, &t);
    return list;
}

// --- distances

int32_t unit_box_distance(const CUnit* a, const CUnit* b) {
    // Only a is swapped for its base, so the argument order matters when b is a turret.
    const Box p  = box_of(measured(a));
    const Box q  = box_of(b);
    // One difference is positive when the boxes are apart on x. For p from 100 to 120 and q from
    // 40 to 60 the first gives 40; with the two exchanged it is -80 and the second gives 40.
    // Overlap leaves 0.
    int32_t   dx = p.left - q.right;
    if (dx < 0) {
        dx = std::max(q.left - p.right, 0);
    }
    int32_t dy = p.top - q.bottom;
    if (dy < 0) {
        dy = std::max(q.top - p.bottom, 0);
    }
    return distance(dx, dy);
}

bool unit_in_range_of_unit(const CUnit* a, uint32_t range, const CUnit* b) {
    return static_cast<uint32_t>(unit_box_distance(a, b)) <= range;
}

int32_t unit_point_distance(const CUnit* unit, int32_t x, int32_t y) {
    const Box p  = box_of(measured(unit));
    int32_t   dx = p.left - x;
    if (dx < 0) {
        // With p.right = 119, a point at 120 is at distance 0 and one at 125 at distance 5.
        dx = std::max(x - (p.right + 1), 0);
    }
    int32_t dy = p.top - y;
    if (dy < 0) {
        dy = std::max(y - (p.bottom + 1), 0);
    }
    return distance(dx, dy);
}

namespace {

struct TypeAtPoint {
    int32_t x;
    int32_t y;
    int     unit_type;
};

bool unit_of_type_holds_point(CUnit* unit, void* data) {
    const TypeAtPoint* want = static_cast<const TypeAtPoint*>(data);
    if (unit_type(unit) != want->unit_type) {
        return false;
    }
    const CFlingy* f = unit_flingy(unit);
    if (f == nullptr || f->sprite == nullptr) {
        return false;
    }
    const UnitPlacementBox box = unit_placement_box(want->unit_type);
    // The unsigned cast folds both bounds into one comparison, since a negative difference becomes
    // huge. For a sprite at 200 and a width of 64, points 169 through 232 are inside; 233 gives -1
    // and fails.
    const uint32_t dx = static_cast<uint32_t>(normalise_coordinate(f->sprite->x) + box.width / 2 - want->x);
    const uint32_t dy = static_cast<uint32_t>(normalise_coordinate(f->sprite->y) + box.height / 2 - want->y);
    return dx < box.width && dy < box.height;
}

}  // namespace

CUnit* find_unit_of_type_at(int32_t x, int32_t y, int unit_type) {
    TypeAtPoint want = {x, y, unit_type};
    return find_unit_near_point(x, y, 96, unit_of_type_holds_point, &want);
}
