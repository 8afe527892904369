/*
 * Finds where a ground unit that overlaps another unit or unfit terrain should walk, walks it
 * there, and moves blocked target points to spots that can be reached. `start_overlap_escape` runs
 * once: it picks a point with `escape_from_unit` or `escape_from_terrain`, then replaces the
 * unit's path record with a straight one to that point. `escape_step` then runs each frame until
 * it reports the end. The choices draw on the synced random generator, so the number and order of
 * draws are part of the game state. The second half serves target points instead: it picks a
 * reachable region, enters it, then searches close by for a fit.
 */
#include "units/movement/CUnitEscape.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "base/game_random.h"
#include "motion/CFlingy.h"
#include "motion/approx_distance.h"
#include "pathing/PathingData.h"
#include "pathing/Sai_path.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "units/finder/UnitFinder.h"
#include "units/movement/CUnitCollision.h"
#include "units/movement/CUnitMove.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

constexpr uint8_t kBraking         = kFlingyOvershootPending;
constexpr uint8_t kNoStopAnimation = 0x8;  // movement_flags bit 3

// Clip segments hold 16-bit coordinates, so a ring that reaches past that range saturates here
// instead of wrapping to the other side of the map.
int16_t to_int16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

bool at_target(const CUnit* u) {
    return u->move_target_x == u->sprite->x && u->move_target_y == u->sprite->y;
}

int32_t random_range(int low, int high) {
    return game_random_range(low, high, kRandomEscape);
}

struct Touch {
    int32_t left, top, right, bottom;
};

// The positions at which the mover's box just touches the other's (the overlap box grown by one pixel).
Touch touch_box(const CUnit* mover, const CUnit* other) {
    // The bounds are distances from the sprite to the box edges, inclusive, hence the extra pixel.
    // With `b.left` 16, `a.right` 8 and the other unit at x 100, the left side is 100 - 16 - 8 - 1
    // = 75: the mover's right edge is then at 83 and the other's left edge at 84.
    const UnitBounds& a = units_dat.bounds[mover->unit_type];
    const UnitBounds& b = units_dat.bounds[other->unit_type];
    const int32_t     x = other->sprite->x;
    const int32_t     y = other->sprite->y;
    return {x - b.left - a.right - 1, y - b.up - a.down - 1, x + b.right + a.left + 1, y + b.down + a.up + 1};
}

FinderRect rect_of(const Touch& t) {
    return FinderRect{t.left, t.top, t.right, t.bottom};
}

bool unit_can_move_on(const CUnit* other) {
    // A unit standing at its target still counts as on its way while it is in the overlap states
    // itself, because it is about to leave the spot.
    return (other->status & kUnitCanMove) != 0 &&
           (!at_target(other) || other->movement_state == kMoveCheckOverlap ||
            other->movement_state == kMoveEscape);
}

// The nearest point of the touch ring that no neighbour's box keeps the unit from; false when none is left.
bool ring_point(CUnit* u, CUnit* other, int32_t* x, int32_t* y) {
    const Touch t           = touch_box(u, other);
    ClipSegment segments[4] = {
        {to_int16(t.left), to_int16(t.top), to_int16(t.right), to_int16(t.top)},
        {to_int16(t.right), to_int16(t.top), to_int16(t.right), to_int16(t.bottom)},
        {to_int16(t.left), to_int16(t.bottom), to_int16(t.right), to_int16(t.bottom)},
        {to_int16(t.left), to_int16(t.top), to_int16(t.left), to_int16(t.bottom)},
    };
    // The cached free rectangle limits the ring before any neighbour does. It must belong to the
    // present position, which is why `start_overlap_escape` rebuilds it before it asks for a
    // point.
    const int16_t* c     = u->contour_bounds;
    int            count = clip_segments(segments, 4, FinderRect{c[0], c[1], c[2], c[3]});
    // Every neighbour clips the ring to the inside of its own touch box: the classic search keeps only ring
    // parts within all of them, so a crowd leaves little of the ring (and a wrong side is never taken).
    const UnitBounds& a    = units_dat.bounds[u->unit_type];
    // The ring grown by the mover's own box covers every pixel the mover could occupy from a ring
    // position, so each neighbour that could matter is found. If `other` is in the list it does no
    // harm: its touch box is the ring itself and clipping includes the bounds.
    CUnit**           list = units_blocking_in_rect(
                  FinderRect{t.left - a.left, t.top - a.up, t.right + a.right, t.bottom + a.down}, u);
    for (CUnit** at = list; *at != nullptr && count > 0; ++at) {
        count = clip_segments(segments, count, rect_of(touch_box(u, *at)));
    }
    // The list is released even when the loop stops early because no segment is left.
    finder_pop_result();
    const int32_t ux    = u->sprite->x;
    const int32_t uy    = u->sprite->y;
    int32_t       bound = 9999;
    bool          found = false;
    for (int i = 0; i < count; ++i) {
        const ClipSegment& s  = segments[i];
        // The segments are horizontal or vertical, so clamping each coordinate gives the nearest
        // point on them. The min and max keep the limits in order whichever way round the ends
        // are.
        const int32_t      px = std::clamp<int32_t>(ux, std::min(s.x1, s.x2), std::max(s.x1, s.x2));
        const int32_t      py = std::clamp<int32_t>(uy, std::min(s.y1, s.y2), std::max(s.y1, s.y2));
        const int32_t      d  = approx_distance(ux, px, uy, py);
        // The strict comparison lets the earlier segment win a tie, in the order top, right,
        // bottom, left as far as they survive. A point 9999 or more away is not taken.
        if (d < bound) {
            bound = d;
            *x    = px;
            *y    = py;
            found = true;
        }
    }
    return found;
}

// `kTerrainObstacle` is not null, so this one comparison rejects units, terrain and the map edge
// alike.
bool free_for(CUnit* u, int32_t x, int32_t y) {
    return unit_obstacle_at(u, x, y) == nullptr && unit_region_group_matches(u, x, y);
}

void point_toward(int32_t x, int32_t y, uint8_t direction, int32_t length, int32_t* out_x, int32_t* out_y) {
    const DirectionVector v = direction_to_vector(direction, length);
    *out_x                  = x + v.x;
    *out_y                  = y + v.y;
}

}  // namespace

void escape_from_unit(CUnit* u, CUnit* other, int32_t* x, int32_t* y) {
    // Tries go from strict to loose: the nearest ring point, a short hop around the present
    // heading, then a random or target-bound hop that may still overlap a unit. Handing back the
    // unit's own position means that no escape starts this time.
    const int32_t ux          = u->sprite->x;
    const int32_t uy          = u->sprite->y;
    bool          ring_failed = false;
    // A draw of 0 to 23 out of 0 to 31 stays put, three times in four. Otherwise the ring is
    // skipped and the hops below are tried with `ring_failed` still false.
    if (unit_can_move_on(other)) {
        // The other unit is on its way: usually it clears the spot itself.
        if (random_range(0, 31) < 24) {
            *x = ux;
            *y = uy;
            return;
        }
    } else {
        int32_t px = 0;
        int32_t py = 0;
        // `px` and `py` mean something only once `ring_point` succeeds, so it has to come first.
        // Its point was only clipped against rectangles, so terrain, units and region are still
        // tested here.
        if (ring_point(u, other, &px, &py) && terrain_allows_unit_at(u->unit_type, px, py) &&
            free_for(u, px, py)) {
            *x = px;
            *y = py;
            return;
        }
        ring_failed = true;
    }
    // Hops are 2 to 4 times this: 24, 36 or 48 pixels beside a grounded building, otherwise 8, 12
    // or 16.
    const int32_t far = ring_failed && (other->status & kUnitGroundedBuilding) ? 12 : 4;
    // The heading is spread by up to 48 of the 256 directions to either side, and the cast wraps
    // it: 250 + 32 becomes 26.
    const uint8_t h   = static_cast<uint8_t>(u->velocity_direction + random_range(-3, 3) * 16);
    int32_t       px  = 0;
    int32_t       py  = 0;
    point_toward(ux, uy, h, random_range(2, 4) * far, &px, &py);
    if (free_for(u, px, py)) {
        *x = px;
        *y = py;
        return;
    }
    // Close to the target its direction says little, so the hop goes to a grid of 16-pixel steps
    // up to 32 pixels away on each axis. The random draw is made only when the target is farther
    // than 32 pixels.
    if (approx_distance(ux, u->move_target_x, uy, u->move_target_y) <= 32 || random_range(0, 31) > 23) {
        px = ux + random_range(-2, 2) * 16;
        py = uy + random_range(-2, 2) * 16;
    } else {
        const uint8_t d = static_cast<uint8_t>(
            direction_to_point(ux, uy, u->move_target_x, u->move_target_y) + random_range(-1, 1) * 16);
        point_toward(ux, uy, d, random_range(2, 4) * far, &px, &py);
    }
    // `kTerrainObstacle` is no real record, so it must be ruled out before `o->status` is read.
    // Overlapping another unit is accepted here if that unit can move or the ring has failed.
    CUnit* const o = unit_obstacle_at(u, px, py);
    if (o != kTerrainObstacle && unit_region_group_matches(u, px, py) &&
        (o == nullptr || ring_failed || (o->status & kUnitCanMove))) {
        *x = px;
        *y = py;
        return;
    }
    *x = ux;
    *y = uy;
}

void escape_from_terrain(CUnit* u, int32_t* x, int32_t* y) {
    const int32_t  ux     = u->sprite->x;
    const int32_t  uy     = u->sprite->y;
    const uint16_t region = region_at(ux, uy);
    *x                    = ux;
    *y                    = uy;
    if (!region_is_inaccessible(region)) {
        int32_t cx = 0;
        int32_t cy = 0;
        region_center_xy(region, &cx, &cy);
        const uint8_t d           = direction_to_point(ux, uy, cx, cy);
        const int32_t j           = random_range(-2, 2);
        // Lengths here are in 1/256 pixel: 2 * 2048 is 16 pixels and 4 * 2048 is 32. The cap keeps
        // the hop just short of the region's centre. Exactly on the centre it gives -1, which the
        // divisions below round to no movement.
        int32_t       l           = random_range(2, 4) * 2048;
        l                         = std::min(l, approx_distance(ux, cx, uy, cy) * 256 - 1);
        const DirectionVector& v  = kDirectionTable[static_cast<uint8_t>(d + 16 * j)];
        const int32_t          px = ux + static_cast<int32_t>(static_cast<int64_t>(l) * v.x / 65536);
        const int32_t          py = uy + static_cast<int32_t>(static_cast<int64_t>(l) * v.y / 65536);
        // A point in another region group is dropped, which leaves the unit's own position as the
        // answer.
        if (unit_region_group_matches(u, px, py)) {
            *x = px;
            *y = py;
        }
        return;
    }
    const uint16_t* near  = nullptr;
    const int       count = region_neighbor_list(region, &near);
    if (count > 0) {
        // From an inaccessible region the way out is the neighbour whose centre is nearest.
        int32_t  bound  = 0x8000;
        uint16_t chosen = near[0];
        int32_t  cx     = ux;
        int32_t  cy     = uy;
        for (int i = 0; i < count; ++i) {
            region_center_xy(near[i], &cx, &cy);
            const int32_t d = approx_distance(ux, cx, uy, cy);
            if (d < bound) {
                bound  = d;
                chosen = near[i];
            }
        }
        int32_t l = 0;
        int32_t t = 0;
        int32_t r = 0;
        int32_t b = 0;
        region_bounds(chosen, &l, &t, &r, &b);
        int32_t tx = cx;  // the centre computed last, that of the last neighbour (kept as classic)
        int32_t ty = cy;
        // Within 32 pixels of the chosen region's bounds the unit heads straight for a point
        // inside that region. Farther away it only walks 64 pixels in a direction and is checked
        // again on arrival.
        if (ux >= l - 32 && ux < r + 32 && uy >= t - 32 && uy < b + 32) {
            int32_t px = ux;
            int32_t py = uy;
            nearest_point_in_region(&px, &py, chosen);
            if (px != ux || py != uy) {
                *x = px;
                *y = py;
                return;
            }
            tx = ux;
            ty = uy;
        }
        point_toward(ux, uy, direction_to_point(ux, uy, tx, ty), 64, x, y);
        return;
    }
    // Without a listed neighbour, one from the wider list is drawn at random. The walk is at most
    // 64 pixels and does not pass that region's centre. If this list is empty too, the unit stays
    // put.
    const uint16_t* all   = nullptr;
    const int       total = region_neighbor_list_all(region, &all);
    if (total > 0) {
        const uint16_t pick = all[random_range(0, total - 1)];
        int32_t        cx   = 0;
        int32_t        cy   = 0;
        region_center_xy(pick, &cx, &cy);
        point_toward(ux, uy, direction_to_point(ux, uy, cx, cy),
                     std::min<int32_t>(64, approx_distance(ux, cx, uy, cy)), x, y);
    }
}

bool start_overlap_escape(CUnit* u) {
    if (!(u->status & kUnitGroundCollision) || u->sprite == nullptr) {
        return false;
    }
    const int32_t ux      = u->sprite->x;
    const int32_t uy      = u->sprite->y;
    CUnit* const  overlap = unit_obstacle_at(u, ux, uy);
    if (overlap == nullptr) {
        return false;
    }
    // A unit whose order or animation must not be cut short keeps its overlap; the flag set below
    // brings movement state 12 back to it later.
    if ((u->status & kUnitOrderLock) || (u->movement_flags & kNoStopAnimation)) {
        u->status |= kUnitOverlapCheck;  // check again once the animation lets it go
        return false;
    }
    int32_t x = ux;
    int32_t y = uy;
    if (terrain_allows_unit_at(u->unit_type, ux, uy) && overlap != kTerrainObstacle) {
        // `ring_point` reads `contour_bounds`, so the rebuild has to come before the choice of the
        // point.
        rebuild_contour_bounds(u);
        escape_from_unit(u, overlap, &x, &y);
    } else {
        escape_from_terrain(u, &x, &y);
    }
    clamp_to_map_for_type(u->unit_type, &x, &y);
    // The comparison follows the clamp because clamping can bring the point back to where the unit
    // stands. The flag asks for another attempt, with new random draws.
    if (x == ux && y == uy) {
        u->status |= kUnitOverlapCheck;
        return false;
    }
    release_path_record(u);
    CFlingy* f = unit_flingy(u);
    // A unit on a journey keeps its move target and resumes after the escape. One that has arrived
    // or is braking has nothing to resume, so the escape point becomes its target and it does not
    // walk back into the overlap.
    if (at_target(u) || (u->movement_flags & kBraking)) {
        flingy_set_move_target(f, x, y);
    }
    flingy_set_next_waypoint(f, x, y);
    // Without a record table the escape still counts as started; `move_escape` finds no path and
    // returns to the overlap check.
    if (ensure_path_records()) {
        set_straight_path(u, x, y, x, y);
    }
    u->contour_bounds[0] = u->contour_bounds[1] = u->contour_bounds[2] = u->contour_bounds[3] = 0;
    return true;
}

bool escape_step(CUnit* u) {
    const PathRecord* p = u->path;
    if (p == nullptr || (u->sprite->x == p->destination_x && u->sprite->y == p->destination_y)) {
        return true;
    }
    CFlingy* f = unit_flingy(u);
    flingy_step_parts(f);
    const UnitBounds& b  = units_dat.bounds[u->unit_type];
    const int32_t     nx = flingy_step_state.next_x;
    const int32_t     ny = flingy_step_state.next_y;
    // Only the map edge stops an escape step. Units and terrain are not tested, since the unit
    // starts out overlapping them and could not leave otherwise.
    if (nx - b.left >= 0 && ny - b.up >= 0 && nx + b.right < map_size.width_pixels &&
        ny + b.down < map_size.height_pixels) {
        unit_commit_move_step(u);
        return false;
    }
    // Facing the waypoint and still leaving the map, more turning would not help, so the escape
    // ends. Otherwise the unit turns on the spot and tries again next frame.
    if (u->velocity_direction ==
        direction_to_point(u->sprite->x, u->sprite->y, u->next_waypoint_x, u->next_waypoint_y)) {
        return true;
    }
    flingy_turn_only(f);
    return false;
}

// --- points a unit can reach

void nearest_point_in_region(int32_t* x, int32_t* y, uint16_t region) {
    // The search record only carries values here: the point goes in as the destination and the
    // result comes back as the waypoint.
    PathSearch s{};
    s.destination_x = *x;
    s.destination_y = *y;
    find_point_in_region(&s, region);
    *x = s.waypoint_x;
    *y = s.waypoint_y;
}

uint16_t region_reachable_from(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y) {
    const uint16_t from = region_at(from_x, from_y);
    const uint16_t to   = region_at(to_x, to_y);
    if (from == to) {
        return to;
    }
    PathSearch s{};
    init_search_for_points(&s, from_x, from_y, to_x, to_y, nullptr);
    s.source_region      = from;
    s.destination_region = to;
    // When the search fails or lists no regions, the starting region is the answer, so the caller
    // still gets a region the unit can stand in.
    if (!region_search(&s) || s.region_count <= 0) {
        return from;
    }
    return s.regions[s.region_count - 1];
}

namespace {

// The first position on rings of 1 to 9 steps of 8 pixels around the point (row by row, each ring from its
// top left) where `fits` holds; the point stays when there is none.
void nearest_fit(int32_t* x, int32_t* y, const std::function<bool(int32_t, int32_t)>& fits) {
    // Radius 0 tests the point itself and radius 4 reaches 32 pixels along each axis, so at most
    // 81 positions, a 9 by 9 grid, are tried.
    for (int r = 0; r <= 4; ++r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                // Only the rim of each square is tested; its inside was covered by the smaller
                // radii.
                if (std::max(std::abs(dx), std::abs(dy)) != r) {
                    continue;
                }
                if (fits(*x + dx * 8, *y + dy * 8)) {
                    *x += dx * 8;
                    *y += dy * 8;
                    return;
                }
            }
        }
    }
}

int move_to_reachable(int32_t* x, int32_t* y, int32_t from_x, int32_t from_y,
                      const std::function<bool(int32_t, int32_t)>& fits) {
    if (fits(*x, *y)) {
        return 0;
    }
    uint16_t region = region_at(*x, *y);
    // A point on walkable ground in the same region group keeps its own region and is only shifted
    // within it. Any other point is replaced by the region the path search ends in.
    if (!tile_walkable_at(*x, *y) || region_group(region) != region_group(region_at(from_x, from_y))) {
        region = region_reachable_from(from_x, from_y, *x, *y);
    }
    nearest_point_in_region(x, y, region);
    nearest_fit(x, y, fits);
    // The result is 1 even when `nearest_fit` found no fitting spot, so it says that the point was
    // replaced, not that the box fits there.
    return 1;
}

}  // namespace

int move_point_to_reachable(const CUnit* unit, int32_t* x, int32_t* y) {
    const int type = unit->unit_type;
    return move_to_reachable(x, y, unit->position_x, unit->position_y,
                             [type](int32_t px, int32_t py) { return terrain_allows_unit_at(type, px, py); });
}

int move_box_point_to_reachable(int32_t* x, int32_t* y, int32_t w, int32_t h, int32_t from_x,
                                int32_t from_y) {
    return move_to_reachable(x, y, from_x, from_y,
                             [w, h](int32_t px, int32_t py) { return terrain_allows_box_at(px, py, w, h); });
}
