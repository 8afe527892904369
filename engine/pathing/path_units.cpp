/*
 * Decides which units count as obstacles for a mover and hands them to the pathfinder, either as
 * the first one found at a point or through a callback for a rectangle. The tests are layered: the
 * pair rule sits inside the ground test, which sits inside the path test that also asks whether
 * the unit stands still. Two globals widen that last test, so its answers depend on their values
 * at the time of the call. The remaining functions translate a unit's position, extents, path
 * record and next waypoint between the unit record and the pathfinder's form.
 */
#include "pathing/path_units.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/engine_capacities.h"
#include "motion/CFlingy.h"
#include "pathing/Sai_path.h"
#include "sprites/unit_links.h"
#include "units/finder/UnitFinder.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"

// One unit that counts as a path obstacle even while it moves; null names none. It must still pass
// the ground obstacle test.
CUnit* path_also_avoid_unit = nullptr;
bool   path_movers_block    = false;

namespace {

constexpr uint16_t kSpawnlingType      = 35;
constexpr uint16_t kHarvestOrder       = 82;  // the order of a worker taking its load
constexpr uint16_t kReturnHarvestOrder = 84;

bool is_door_type(int type) {
    return type >= 205 && type <= 208;
}

}  // namespace

// --- which unit blocks which

bool unit_on_ground_layer(const CUnit* unit) {
    return (unit->path_flags & 0x1) != 0;
}

// The relation is not symmetric, and the order of the tests decides: the alliance exemption comes
// first, so an obstacle with that flag lets a non-allied mover through even if it is a grounded
// building.
bool unit_blocks_unit(const CUnit* obstacle, const CUnit* mover) {
    if ((obstacle->status & kUnitNoEnemyObstacle) && !players_allied(mover->owner, obstacle->owner)) {
        return false;
    }
    const bool grounded_building = (obstacle->status & kUnitGroundedBuilding) != 0;
    if (mover->unit_type == kSpawnlingType) {
        return grounded_building;
    }
    if (obstacle->unit_type == kSpawnlingType) {
        return false;
    }
    // A harvesting mover passes other units except grounded buildings and harvesters whose order
    // is 82. With order 84 it passes those harvesters too.
    if (mover->status & kUnitHarvesting) {
        return grounded_building ||
               ((obstacle->status & kUnitHarvesting) && obstacle->order_id == kHarvestOrder &&
                mover->order_id != kReturnHarvestOrder);
    }
    return true;
}

// A null mover skips the pair rule, leaving only the layer, status and type tests. A unit never
// obstructs itself.
bool unit_is_ground_obstacle(const CUnit* unit, const CUnit* mover) {
    if (!unit_on_ground_layer(unit) || (unit->status & kUnitNeverObstacle) || is_door_type(unit->unit_type)) {
        return false;
    }
    return mover == nullptr || (unit != mover && unit_blocks_unit(unit, mover));
}

bool unit_is_path_obstacle(const CUnit* unit, const CUnit* mover) {
    // Standing means the position equals the move target on both axes.
    const bool standing = unit->position_x == unit->move_target_x && unit->position_y == unit->move_target_y;
    if (!standing && unit != path_also_avoid_unit && !path_movers_block) {
        return false;
    }
    return unit_is_ground_obstacle(unit, mover);
}

// --- the record as the pathfinder reads it

bool unit_path_position(const CUnit* unit, int32_t* x, int32_t* y) {
    if (unit == nullptr) {
        return false;
    }
    *x = normalise_coordinate(unit->position_x);
    *y = normalise_coordinate(unit->position_y);
    return true;
}

bool unit_type_extents(int unit_type, UnitExtents* out) {
    if (unit_type < 0 || unit_type >= kUnitTypeRoom || unit_type >= unit_type_count()) {
        return false;
    }
    const UnitBounds& b = units_dat.bounds[unit_type];
    *out                = UnitExtents{b.left, b.up, b.right, b.down};
    return true;
}

// Numbers count from 1, so 0 is free to mean no path: a pointer two records past the first gives
// 3.
int32_t unit_path_record_number(const CUnit* unit) {
    const PathRecord* first = path_record_at(1);
    if (unit->path == nullptr || first == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(unit->path - first) + 1;
}

void set_unit_path_record(CUnit* unit, int32_t number) {
    unit->path = number > 0 ? path_record_at(number) : nullptr;
}

void set_unit_next_waypoint(CUnit* unit, int32_t x, int32_t y) {
    flingy_set_next_waypoint(unit_flingy(unit), x, y);
}

// --- the blocking units around a mover

CUnit* blocking_unit_at_point(const CUnit* mover, int32_t x, int32_t y) {
    CUnit** list  = find_units_in_rect(FinderRect{x, y, x, y});
    CUnit*  found = nullptr;
    // The loop ends through its condition instead of returning, so the finder's result is popped
    // on every way out.
    for (CUnit** at = list; *at != nullptr && found == nullptr; ++at) {
        if (unit_is_ground_obstacle(*at, mover)) {
            found = *at;
        }
    }
    finder_pop_result();
    return found;
}

namespace {

struct BlockingVisit {
    const CUnit* mover;
    const CUnit* target;
    void (*visit)(void* data, const CUnit* unit);
    void*                      data;
    std::vector<const CUnit*>* seen;  // the check mode's copy of what was visited
};

bool blocks_walk(const CUnit* q, const BlockingVisit& v) {
    // The target is visited even when it moves or would fail the obstacle tests.
    return q == v.target || unit_is_path_obstacle(q, v.mover);
}

void visit_if_blocking(void* data, CUnit* q) {
    auto* v = static_cast<BlockingVisit*>(data);
    if (blocks_walk(q, *v)) {
        if (v->seen != nullptr) {
            v->seen->push_back(q);
        }
        v->visit(v->data, q);
    }
}

}  // namespace

// In check mode the obstacle tests run again after the walk, so a callback that moves units or
// changes the two globals can make the comparison fail.
void visit_blocking_units(const CUnit* mover, const CUnit* target, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, void (*visit)(void* data, const CUnit* unit), void* data) {
    std::vector<const CUnit*> seen;
    const bool                check = finder_check_mode();
    BlockingVisit             v{mover, target, visit, data, check ? &seen : nullptr};
    finder_edge_query(left, top, right, bottom, visit_if_blocking, &v);
    if (!check) {
        return;
    }
    // The plain answer: every registered unit whose registered box meets the rectangle, in the order of its
    // left edge; a unit the walk missed or added is a fault of the edge query.
    std::vector<std::pair<int32_t, const CUnit*>> plain;
    // Read in place: the walk writes no record, and asking by index would count each as written.
    for (uint32_t index = 1;
         unit_table.records != nullptr && index <= static_cast<uint32_t>(unit_table.capacity); ++index) {
        CUnit*  q = &unit_table.records[index];
        int32_t p[4];
        if (!finder_unit_positions(q, p)) {
            continue;
        }
        const int32_t l = finder_edge_at(kFinderAxisX, p[0]).value;
        const int32_t r = finder_edge_at(kFinderAxisX, p[1]).value;
        const int32_t t = finder_edge_at(kFinderAxisY, p[2]).value;
        const int32_t b = finder_edge_at(kFinderAxisY, p[3]).value;
        // All four bounds are inclusive: with right at 20, a box whose left edge is 20 meets the
        // rectangle and one at 21 does not.
        if (l <= right && r >= left && t <= bottom && b >= top && blocks_walk(q, v)) {
            plain.emplace_back(p[0], q);
        }
    }
    // Equal left edges fall back to the pointer, which within the one table is index order.
    std::sort(plain.begin(), plain.end());
    bool same = plain.size() == seen.size();
    for (size_t i = 0; same && i < seen.size(); ++i) {
        same = plain[i].second == seen[i];
    }
    if (!same) {
        finder_check_log("a contour walk's grid", static_cast<int32_t>(plain.size()));
    }
}
