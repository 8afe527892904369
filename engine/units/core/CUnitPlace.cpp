/*
 * Decides where a unit's box fits on the map and searches for the nearest workable place around a
 * point. The search tries the asked point first, then walks square rings of growing size around
 * it, testing map edges, other units, reach and terrain in that order, and takes the first spot
 * that passes. Positions are in pixels, and a type's bounds are its reach left, up, right and down
 * of its position, edges included. A failed search sets the no-room requirement error and leaves
 * the output position unwritten.
 */
#include "units/core/CUnitPlace.h"

#include <algorithm>

#include "pathing/PathingData.h"
#include "sprites/CSprite.h"
#include "units/core/CUnitRequirements.h"
#include "units/finder/UnitSearch.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

constexpr int32_t kDefaultReachLow  = 128;  // the default search square: 128 left and up ...
constexpr int32_t kDefaultReachHigh = 127;  // ... and 127 right and down of the point
constexpr int32_t kStep             = 8;

// Rounds down to a multiple of 8 on both sides of zero: 13 gives 8 and -3 gives -8.
int32_t floor8(int32_t v) {
    return v >= 0 ? v & ~7 : -((-v + 7) & ~7);
}

// Rounds up by mirroring floor8: 13 gives 16 and -3 gives 0.
int32_t ceil8(int32_t v) {
    return -floor8(-v);
}

struct Search {
    const CUnit*      unit;
    const UnitBounds* b;
    FinderRect        rect;
    bool              in_air;
};

// The bottom 32 pixels of the map are refused here, unlike in type_box_in_map, which accepts them.
bool box_usable(const Search& s, int32_t x, int32_t y) {
    return x - s.b->left >= 0 && y - s.b->up >= 0 && x + s.b->right < map_size.width_pixels &&
           y + s.b->down < map_size.height_pixels - 32;
}

// The unit being placed may already stand within the searched box, so it must not count as its own
// blocker.
bool blocks(CUnit* found, void* data) {
    const auto* placing = static_cast<const CUnit*>(data);
    return found != placing && unit_blocks_placement(found, placing);
}

CUnit* blocker_at(const Search& s, int32_t x, int32_t y) {
    return find_unit_in_rect(unit_spot_box(s.unit, x, y), blocks, const_cast<CUnit*>(s.unit));
}

bool spot_allowed(const Search& s, int32_t x, int32_t y) {
    return unit_can_reach_point(s.unit, x, y) &&
           (s.in_air || terrain_allows_unit_at(s.unit->unit_type, x, y));
}

// One ring's walk: bottom edge left to right, right edge bottom to top, top edge right to left, left edge top
// to bottom, in steps of 8, jumping past each blocker in the walking direction.
bool walk_ring(const Search& s, int32_t left, int32_t top, int32_t width, int32_t height, int32_t* ox,
               int32_t* oy) {
    // Corners are rounded outward to the 8-pixel grid, then cut to the search area, so a ring that
    // reaches beyond the area runs along its border instead.
    const int32_t r          = std::min(ceil8(left + width), s.rect.right);
    const int32_t t          = std::max(floor8(top), s.rect.top);
    const int32_t l          = std::max(floor8(left), s.rect.left);
    const int32_t b          = std::min(ceil8(top + height), s.rect.bottom);
    const int32_t unit_width = s.b->left + s.b->right + 1;
    struct Edge {
        int32_t x;
        int32_t y;
        int     dx;
        int     dy;
    };
    // On a wide ring the bottom walk starts about one unit width in from the left corner. With
    // bounds of 11 left and 11 right the width is 23, so rings wider than 46 start 24 pixels in.
    // The left edge, walked last, ends on the skipped corner.
    const int32_t start    = width > 2 * unit_width ? l + ceil8(unit_width) : l;
    const Edge    edges[4] = {{start, b, 1, 0}, {r, b, 0, -1}, {r, t, -1, 0}, {l, t, 0, 1}};
    for (const Edge& e : edges) {
        int32_t x = e.x;
        int32_t y = e.y;
        while (x >= l && x <= r && y >= t && y <= b) {
            if (!box_usable(s, x, y)) {
                x += kStep * e.dx;
                y += kStep * e.dy;
                continue;
            }
            if (CUnit* q = blocker_at(s, x, y)) {
                // On past the blocker: the unit's box begins one pixel beyond its far side, then on to the
                // next multiple of 8 in the walking direction.
                const FinderRect qb = unit_spot_box(q, q->sprite != nullptr ? q->sprite->x : q->position_x,
                                                    q->sprite != nullptr ? q->sprite->y : q->position_y);
                if (e.dx > 0) {
                    // With the blocker's right edge at 103 and 11 pixels of the unit left of its
                    // position, 115 rounds up to 120. Rounding the other way could leave the boxes
                    // overlapping and the walk stuck on the same blocker.
                    x = ceil8(qb.right + 1 + s.b->left);
                } else if (e.dx < 0) {
                    x = floor8(qb.left - 1 - s.b->right);
                } else if (e.dy > 0) {
                    y = ceil8(qb.bottom + 1 + s.b->up);
                } else {
                    y = floor8(qb.top - 1 - s.b->down);
                }
                continue;
            }
            if (spot_allowed(s, x, y)) {
                *ox = x;
                *oy = y;
                return true;
            }
            x += kStep * e.dx;
            y += kStep * e.dy;
        }
    }
    return false;
}

}  // namespace

bool terrain_allows_unit_at(int type, int32_t x, int32_t y) {
    const UnitBounds& b = units_dat.bounds[type];
    return terrain_allows_box_about(x, y, b.left, b.up, b.right, b.down);
}

bool terrain_allows_box_at(int32_t x, int32_t y, int32_t w, int32_t h) {
    return terrain_allows_box_about(x, y, (w - 1) / 2, (h - 1) / 2, w - w / 2 - 1, h - h / 2 - 1);
}

bool type_box_in_map(int type, int32_t x, int32_t y) {
    const UnitBounds& b = units_dat.bounds[type];
    return x - b.left >= 0 && y - b.up >= 0 && x + b.right < map_size.width_pixels &&
           y + b.down < map_size.height_pixels;
}

bool unit_blocks_placement(const CUnit* found, const CUnit* placing) {
    if (unit_is_dead(found) || (found->status & kUnitNeverObstacle) ||
        (placing->status & kUnitNeverObstacle)) {
        return false;
    }
    // A single-entity type is stopped by grounded buildings and by others of its kind, so ordinary
    // mobile units do not block it.
    if (units_dat.flags[placing->unit_type] & kTypeSingleEntity) {
        return (found->status & kUnitGroundedBuilding) ||
               (units_dat.flags[found->unit_type] & kTypeSingleEntity);
    }
    const int f = found->unit_type;
    const int p = placing->unit_type;
    // These type pairs block whatever the air status of the two units; other pairs block when both
    // are in the air or both on the ground.
    if ((f == 114 && (p == 8 || p == 9 || p == 11 || p == 12 || p == 58)) ||
        (f == 155 && (p == 69 || p == 84)) || (f == 167 && (p == 60 || p == 70 || p == 71 || p == 72))) {
        return true;
    }
    return (found->status & kUnitInAir) == (placing->status & kUnitInAir);
}

FinderRect unit_spot_box(const CUnit* unit, int32_t x, int32_t y) {
    const UnitBounds& b = units_dat.bounds[unit->unit_type];
    return FinderRect{x - b.left, y - b.up, x + b.right, y + b.down};
}

bool find_free_spot_for_unit(const CUnit* unit, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y,
                             const FinderRect* search, int search_flag, int32_t extra) {
    (void)extra;  // handed to a further check that always passes
    Search s{unit, &units_dat.bounds[unit->unit_type], {}, (unit->status & kUnitInAir) != 0};
    s.rect       = search != nullptr ? *search
                                     : FinderRect{x - kDefaultReachLow, y - kDefaultReachLow, x + kDefaultReachHigh,
                                            y + kDefaultReachHigh};
    s.rect.left  = std::max(s.rect.left, 0);
    s.rect.top   = std::max(s.rect.top, 0);
    s.rect.right = std::min(s.rect.right, map_size.width_pixels - 1);
    // Matches the bottom limit in box_usable: the last row allowed is the map height less 33.
    if (s.rect.bottom >= map_size.height_pixels - 32) {
        s.rect.bottom = map_size.height_pixels - 33;
    }
    CUnit* blocker = blocker_at(s, x, y);
    if (blocker == nullptr && box_usable(s, x, y)) {
        if (s.in_air || terrain_allows_unit_at(unit->unit_type, x, y)) {
            *out_x = x;
            *out_y = y;
            return true;
        }
        // A zero flag ends the search only when terrain alone refuses the asked point; a blocker
        // or a box off the usable map still leads to the rings.
        if (search_flag == 0) {
            set_requirement_error(kErrorNoRoom);
            return false;
        }
    }
    int32_t u = 8;
    int32_t v = 8;
    // The first ring starts far enough out to clear a blocker centred on the point: 11 left of the
    // unit and 16 right of the blocker give 29.
    if (blocker != nullptr) {
        const UnitBounds& q = units_dat.bounds[blocker->unit_type];
        u                   = std::max<int32_t>(s.b->left + q.right + 2, 8);
        v                   = std::max<int32_t>(s.b->up + q.down + 2, 8);
    }
    int32_t ring_height = 2 * v;
    for (;;) {
        // Gives up once the ring lies beyond all four sides. With the default square uncut by map
        // edges, half-widths 8 to 120 are walked and 136 ends the search.
        if (x - u < s.rect.left && x + u > s.rect.right && y - v < s.rect.top && y + v > s.rect.bottom) {
            set_requirement_error(kErrorNoRoom);
            return false;
        }
        if (walk_ring(s, x - u, y - v, 2 * u, ring_height, out_x, out_y)) {
            return true;
        }
        // Each ring grows 16 pixels per side, so the height must grow by 32 to stay twice v.
        u += 16;
        v += 16;
        ring_height += 32;
    }
}

bool find_free_spot(CUnit* unit, int32_t* x, int32_t* y) {
    // The start point is passed by value, so the same variables can receive the result; on failure
    // they keep the asked point.
    return find_free_spot_for_unit(unit, *x, *y, x, y, nullptr, 1, 0);
}
