/*
 * Answers whether a unit may stand at or step to a place, and handles the moments when its
 * collision comes back. The step tests read the next position from flingy_step_state, which must
 * hold the same unit's step when they are called. Terrain steps are checked against a box of free
 * ground cached in the unit's contour_bounds before falling back to a walk along the line. Finder
 * lists are popped once read, except the one units_blocking_in_rect hands to its caller. Listeners
 * placed at start-up connect the pathfinder and the finder to this code.
 */
#include "units/movement/CUnitCollision.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/engine_capacities.h"
#include "motion/CFlingy.h"
#include "motion/COrder.h"
#include "pathing/Sai_path.h"
#include "pathing/path_events.h"
#include "pathing/path_units.h"
#include "pathing/sai_ContoursCreate.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitShow.h"
#include "units/events/unit_events.h"
#include "units/finder/finder_events.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

// The unsigned cast keeps the low 32 bits, so a value out of range wraps: 4294967295 reaches
// normalise_coordinate as -1.
int32_t wrap(int64_t value) {
    return normalise_coordinate(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

void position_of(const CUnit* u, int32_t* x, int32_t* y) {
    if (u->sprite != nullptr) {
        *x = wrap(u->sprite->x);
        *y = wrap(u->sprite->y);
    } else {
        *x = wrap(u->position_x);
        *y = wrap(u->position_y);
    }
}

}  // namespace

namespace {

bool keep_ground_obstacle(CUnit* q, void* data) {
    return unit_is_ground_obstacle(q, static_cast<const CUnit*>(data));
}

}  // namespace

// The list isn't popped here: the caller reads it up to its null entry and then owes the
// finder_pop_result. The const_cast only fits the finder's void pointer, and the callback makes
// the mover const again.
CUnit** units_blocking_in_rect(const FinderRect& rect, const CUnit* mover) {
    CUnit** list = get_units_in_rect(rect);
    finder_filter_result(list, keep_ground_obstacle, const_cast<CUnit*>(mover));
    return list;
}

// --- position tests

CUnit* unit_obstacle_at(const CUnit* unit, int32_t x, int32_t y) {
    const int         type = unit->unit_type;
    const UnitBounds& b    = units_dat.bounds[type];
    // The map's edge comes first, then units, then terrain, so a blocking unit is reported even
    // where the ground is blocked too. kTerrainObstacle is a marker to compare with, not a unit to
    // read.
    if (!type_box_in_map(type, x, y)) {
        return kTerrainObstacle;
    }
    CUnit** list = find_units_in_rect(FinderRect{x - b.left, y - b.up, x + b.right, y + b.down});
    CUnit*  best = nullptr;
    int32_t area = -1;
    for (CUnit** at = list; *at != nullptr; ++at) {
        CUnit* q = *at;
        if (!unit_is_ground_obstacle(q, unit)) {
            continue;
        }
        const UnitBounds& e = units_dat.bounds[q->unit_type];
        // The + 1 counts the centre pixel: 10 up, 10 down, 15 left and 15 right make 21 * 31 =
        // 651. The largest box wins, and between equal ones the first found.
        const int32_t     a = (e.up + e.down + 1) * (e.left + e.right + 1);
        if (a > area) {
            area = a;
            best = q;
        }
    }
    // Popped before either return; best points at the unit and not into the list, so it stays
    // usable.
    finder_pop_result();
    if (best != nullptr) {
        return best;
    }
    return terrain_allows_unit_at(type, x, y) ? nullptr : kTerrainObstacle;
}

// --- step tests

namespace {

// Takes the first match in the path list, without comparing sizes as unit_obstacle_at does.
CUnit* crossed_obstacle(CUnit* u) {
    if (u->sprite == nullptr) {
        return nullptr;
    }
    CUnit** list  = units_in_move_path(u, flingy_step_state.next_x - u->position_x,
                                       flingy_step_state.next_y - u->position_y);
    CUnit*  found = nullptr;
    for (CUnit** at = list; *at != nullptr; ++at) {
        CUnit* q = *at;
        if (q != u && unit_on_ground_layer(q) && !(q->status & kUnitNeverObstacle) &&
            (q->status & kUnitGroundCollision) && unit_blocks_unit(q, u)) {
            found = q;
            break;
        }
    }
    finder_pop_result();
    return found;
}

void set_contour_box_of_type(int type) {
    const UnitBounds& b = units_dat.bounds[type];
    set_contour_offsets(b.left, b.up, b.right, b.down);
}

int16_t to_int16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

bool inside_contour_bounds(const CUnit* u, int32_t x, int32_t y) {
    const int16_t* c = u->contour_bounds;
    // Four zeros mark a box not worked out yet; answering false makes terrain_blocks_offset build
    // it.
    if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0) {
        return false;  // unknown
    }
    return x >= c[0] && x <= c[2] && y >= c[1] && y <= c[3];
}

}  // namespace

CUnit* unit_obstacle_at_step(CUnit* unit) {
    return (unit->status & kUnitGroundCollision) ? crossed_obstacle(unit) : nullptr;
}

// Leaves out the mover's own collision flag, so a unit without ground collision learns of
// obstacles too.
CUnit* unit_obstacle_at_step_any(CUnit* unit) {
    return crossed_obstacle(unit);
}

bool terrain_blocks_step(CUnit* unit) {
    // A unit without ground collision is held only by the map's edge.
    if (unit->status & kUnitGroundCollision) {
        return terrain_blocks_offset(unit, flingy_step_state.next_x - unit->sprite->x,
                                     flingy_step_state.next_y - unit->sprite->y);
    }
    return !type_box_in_map(unit->unit_type, flingy_step_state.next_x, flingy_step_state.next_y);
}

// The box reaches at most 128 pixels each way, so at x 1000 it starts as 872 to 1128 before the
// contours cut it back. The offsets are shared contour state and must be set for this unit's type
// before the clip.
void rebuild_contour_bounds(CUnit* unit) {
    const int32_t x      = unit->sprite->x;
    const int32_t y      = unit->sprite->y;
    int32_t       box[4] = {x - 128, y - 128, x + 128, y + 128};
    set_contour_box_of_type(unit->unit_type);
    clip_box_to_contours(x, y, box);
    for (int i = 0; i < 4; ++i) {
        unit->contour_bounds[i] = to_int16(box[i]);
    }
}

bool terrain_blocks_offset(CUnit* unit, int32_t dx, int32_t dy) {
    const int32_t x  = unit->sprite->x;
    const int32_t y  = unit->sprite->y;
    const int32_t tx = x + dx;
    const int32_t ty = y + dy;
    // The contours outline the map's edge too, but a map without pathing data has none: the edge still holds.
    if (!type_box_in_map(unit->unit_type, tx, ty)) {
        return true;
    }
    // Goes from cheap to costly: cached box, rebuilt box, pixel walk. Lying outside the box proves
    // nothing, since its size is limited, so contour_move_clear has the last word.
    if (inside_contour_bounds(unit, tx, ty)) {
        return false;
    }
    rebuild_contour_bounds(unit);
    if (inside_contour_bounds(unit, tx, ty)) {
        return false;
    }
    return !contour_move_clear(unit->unit_type, x, y, tx, ty);
}

bool contour_move_clear(int type, int32_t x, int32_t y, int32_t to_x, int32_t to_y) {
    set_contour_box_of_type(type);
    const int32_t dx = to_x - x;
    const int32_t dy = to_y - y;
    const int32_t n  = std::max(std::abs(dx), std::abs(dy));
    // Pixel by pixel along the line, and through the corner pixel of each diagonal stride, so that a step
    // never slips between two contours that meet at a corner.
    int32_t py = y;
    // For a step of 4 right and 2 down, n is 4; at i = 2 the pixel is (+2, +1), and the corner
    // (+2, 0) is tested before it. Multiplying before dividing makes i = n land exactly on the
    // target. A step of no length is clear without a test.
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t nx = x + dx * i / n;
        const int32_t ny = y + dy * i / n;
        if (!contour_point_is_free(nx, py) || !contour_point_is_free(nx, ny)) {
            return false;
        }
        py = ny;
    }
    return true;
}

// Grows the unit's box by the other type's extents, so that x, y can be tested as a point. With cx
// 100, b.left 16 and a.right 10 the limit is 74: the other box's right edge is then at 84, just
// meeting the unit's left edge.
bool point_overlaps_box_at(const CUnit* unit, int32_t cx, int32_t cy, int type, int32_t x, int32_t y) {
    const UnitBounds& b = units_dat.bounds[unit->unit_type];
    const UnitBounds& a = units_dat.bounds[type];
    return x >= cx - b.left - a.right && x <= cx + b.right + a.left && y >= cy - b.up - a.down &&
           y <= cy + b.down + a.up;
}

bool point_overlaps_unit_box(const CUnit* unit, int type, int32_t x, int32_t y) {
    int32_t cx;
    int32_t cy;
    position_of(unit, &cx, &cy);
    return point_overlaps_box_at(unit, cx, cy, type, x, y);
}

bool point_on_unit_ring(const CUnit* mover, const CUnit* unit, int32_t x, int32_t y) {
    int32_t ux;
    int32_t uy;
    position_of(unit, &ux, &uy);
    const UnitBounds& u = units_dat.bounds[unit->unit_type];
    const UnitBounds& m = units_dat.bounds[mover->unit_type];
    // The ring is not quite the touch box's border: its right side lies further out by the mover's up extent
    // and its bottom side on the unit's own bottom edge. Target points already on it are kept as they are.
    const int32_t l = ux - u.left - m.right - 1;
    const int32_t t = uy - u.up - m.down - 1;
    // With ux 100, u.right 15, m.left 8 and m.up 9 this gives 134.
    const int32_t r = ux + u.right + m.left + 1 + m.up + 1;
    const int32_t b = uy + u.down;
    // True on the border only; a point inside the ring fails.
    return ((x == l || x == r) && t <= y && y <= b) || ((y == t || y == b) && l <= x && x <= r);
}

// --- overlap flags

void flag_units_under(CUnit* unit) {
    if (unit == nullptr || unit->sprite == nullptr) {
        return;
    }
    int32_t x;
    int32_t y;
    position_of(unit, &x, &y);
    const UnitBounds& b                 = units_dat.bounds[unit->unit_type];
    const bool        grounded_building = (unit->status & kUnitGroundedBuilding) != 0;
    CUnit**           list = find_units_in_rect(FinderRect{x - b.left, y - b.up, x + b.right, y + b.down});
    for (CUnit** at = list; *at != nullptr; ++at) {
        CUnit* v = *at;
        if (v == unit) {
            continue;
        }
        // The flag goes both ways: on this unit when a grounded building is in the list, and below
        // on the ground units whose boxes it overlaps. Harvesting units are passed over unless
        // this unit is itself a grounded building.
        if (v->status & kUnitGroundedBuilding) {
            unit->status |= kUnitOverlapCheck;
        }
        if (!(v->status & kUnitInAir) && (!(v->status & kUnitHarvesting) || grounded_building) &&
            finder_boxes_overlap(unit, v)) {
            v->status |= kUnitOverlapCheck;
        }
    }
    finder_pop_result();
}

// --- the order that gives a unit its collision back

namespace {

constexpr int kOrderRestoreCollision = 151;

bool is_harvest_order(int order) {
    return order == 79 || order == 81 || order == 82 || order == 83 || (order >= 85 && order <= 89);
}

}  // namespace

void order_restore_collision(CUnit* unit) {
    COrder* next = unit->order_queue_head;
    // With 79 and 82 waiting, this order goes behind 79, runs again after it, then goes behind 82,
    // and restores the collision once no such order is next.
    if (next != nullptr && is_harvest_order(next->order_id)) {
        // Still harvesting: the collision comes back after the harvesting orders, not between them.
        queue_order_after_entry(unit, kOrderRestoreCollision, OrderTarget{0, 0, nullptr}, kNoUnitType, next);
    } else {
        // Both flags must go, since crossed_obstacle ignores a unit that still has
        // kUnitNeverObstacle.
        unit->status &= ~(kUnitHarvesting | kUnitNeverObstacle);
        flag_units_under(unit);
        // With nothing queued, the type's idle order gives the unit something to go on to when
        // this order ends.
        if (unit->order_queue_head == nullptr) {
            queue_unit_order_plain(unit, units_dat.return_to_idle_order[unit->unit_type], false);
        }
        unit_update_movement_layer(unit);
    }
    end_uninterruptible_order(unit);
}

// --- segments

namespace {

enum : int { kInside = 0, kLeft = 1, kRight = 2, kBelow = 4, kAbove = 8 };

// The Cohen-Sutherland code: 0 inside or on the edge, otherwise one bit for each side passed. A
// point left of and above the rect gives 1 | 8 = 9.
int outcode(int32_t x, int32_t y, const FinderRect& r) {
    int code = kInside;
    if (x < r.left) {
        code |= kLeft;
    } else if (x > r.right) {
        code |= kRight;
    }
    if (y < r.top) {
        code |= kAbove;
    } else if (y > r.bottom) {
        code |= kBelow;
    }
    return code;
}

bool clip_one(ClipSegment* s, const FinderRect& r) {
    int32_t x1 = s->x1;
    int32_t y1 = s->y1;
    int32_t x2 = s->x2;
    int32_t y2 = s->y2;
    int     c1 = outcode(x1, y1, r);
    int     c2 = outcode(x2, y2, r);
    for (;;) {
        if ((c1 | c2) == 0) {
            break;
        }
        // Both ends lie beyond the same side, so no part is inside. Past this test the other end
        // is never beyond the side being clipped, which keeps the divisors below from being 0.
        if (c1 & c2) {
            return false;
        }
        const int out = c1 != 0 ? c1 : c2;
        int32_t   x   = 0;
        int32_t   y   = 0;
        // Integer intersections, truncated toward zero as the classic clipper did.
        if (out & kBelow) {
            x = x1 + (x2 - x1) * (r.bottom - y1) / (y2 - y1);
            y = r.bottom;
        } else if (out & kAbove) {
            x = x1 + (x2 - x1) * (r.top - y1) / (y2 - y1);
            y = r.top;
        } else if (out & kRight) {
            // From (0, 0) to (100, 50) with right at 40, y becomes 50 * 40 / 100 = 20.
            y = y1 + (y2 - y1) * (r.right - x1) / (x2 - x1);
            x = r.right;
        } else {
            y = y1 + (y2 - y1) * (r.left - x1) / (x2 - x1);
            x = r.left;
        }
        // Equal non-zero codes were rejected above, so this match tells which end was moved.
        if (out == c1) {
            x1 = x;
            y1 = y;
            c1 = outcode(x1, y1, r);
        } else {
            x2 = x;
            y2 = y;
            c2 = outcode(x2, y2, r);
        }
    }
    *s = ClipSegment{static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                     static_cast<int16_t>(y2)};
    return true;
}

}  // namespace

// Packs the surviving segments to the front in their order. kept never passes i, so no unread
// entry is overwritten; entries from the returned count on are leftovers.
int clip_segments(ClipSegment* segments, int count, const FinderRect& rect) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        ClipSegment s = segments[i];
        if (clip_one(&s, rect)) {
            segments[kept++] = s;
        }
    }
    return kept;
}

// --- the pathfinder's word

namespace {

// A unit's new path ends short of its target: the path's end becomes the point the unit moves to.
void path_ended_short_heard(const PathEndedShort& ended, void*) {
    set_move_target_point(ended.unit, ended.x, ended.y);
}
[[maybe_unused]] const bool kPathEndedShortHeard =
    (path_ended_short.listen(PathEndedShortPlace::move_target, path_ended_short_heard), true);

}  // namespace

namespace {

// A unit entering the finder asks the units under it to check their overlap.
void entered_finder_heard(const UnitEnteredFinder& entered, void*) {
    // A null unit or one without a sprite is turned away inside flag_units_under, so no test is
    // needed here.
    flag_units_under(entered.unit);
}
[[maybe_unused]] const bool kEnteredFinderHeard =
    (unit_entered_finder.listen(UnitEnteredFinderPlace::overlap_checks, entered_finder_heard), true);

}  // namespace
