/*
 * Moves the units that a trigger picks out of one location to the centre of another. The shared
 * location walk hands over each matching unit; one that may not be moved is passed by, a grounded
 * building takes the site path, and any other unit is set on the nearest spot found for it. The
 * callback's answer decides whether the unit uses up one of the action's count. The action
 * finishes in one call, answering 1 even when it refuses its operands.
 */
#include "game/trigaction_units.h"

#include <algorithm>

#include "game/trigcond.h"
#include "map/Creep.h"
#include "map/CreepRecede.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitPlace.h"
#include "units/core/CUnitShow.h"
#include "units/economy/CUnitAddon.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitHarvest.h"
#include "units/finder/UnitFinder.h"
#include "units/movement/CUnitMoveCommands.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

// A grounded building moves as a building: onto the tile grid with its whole box on the map, and only onto
// a site it may stand on. It is lifted off its old place first, so that its own footprint never blocks the
// new one; an add-on stays behind.
bool move_building_to_point(CUnit* u, int32_t x, int32_t y) {
    const int              type = u->unit_type;
    const UnitPlacementBox box  = unit_placement_box(type);
    if (box.width > map_size.width_pixels || box.height > map_size.height_pixels) {
        return false;
    }
    // The corner is clamped first and then rounded down to a multiple of 32, so rounding can't
    // push the box off the map. With x 100 and a box 128 wide, 36 becomes 32 and the new centre is
    // 96.
    const int32_t left = std::clamp<int32_t>(x - box.width / 2, 0, map_size.width_pixels - box.width) & ~31;
    const int32_t top = std::clamp<int32_t>(y - box.height / 2, 0, map_size.height_pixels - box.height) & ~31;
    unit_remove_from_finder(u);
    // A refused site leaves position and add-on untouched; only the finder entry must be restored,
    // and false keeps the count unspent.
    if (check_site_without_builder(u->owner, left / 32, top / 32, type, 0) != kSiteFine) {
        unit_add_to_finder(u);
        return false;
    }
    if (unit_type_race(type) == 1 && u->variant1.building.addon != nullptr) {
        unit_detach_addon(u);
    }
    move_unit_to(u, left + box.width / 2, top + box.height / 2);
    unit_add_to_finder(u);
    if (building_spreads_creep(type, 1)) {
        spread_initial_creep(u);
        creep_unmark_footprint(u);
    }
    return true;
}

bool move_unit_to_point(CUnit* u, int32_t x, int32_t y) {
    if ((u->status & kUnitGroundedBuilding) != 0) {
        return move_building_to_point(u, x, y);
    }
    const int32_t old_x = u->position_x;
    const int32_t old_y = u->position_y;
    unit_take_off_map(u, false);
    move_unit_to(u, x, y);
    int32_t free_x = 0;
    int32_t free_y = 0;
    if (find_free_spot_for_unit(u, x, y, &free_x, &free_y, nullptr, 1, 0)) {
        move_unit_to(u, free_x, free_y);
    } else {
        // Without a free spot the unit goes back where it stood, yet the answer is still true, so
        // it uses up one of the count.
        move_unit_to(u, old_x, old_y);
    }
    unit_show(u);
    if ((u->status & kUnitCompleted) != 0) {
        unit_return_to_idle(u);
    }
    return true;
}

bool unit_may_be_moved(const CUnit* u) {
    const int t = u->unit_type;
    if (unit_is_dying(u) || t == 14 || t == 202 || is_resource_type(t) || (t >= 203 && t <= 213) ||
        (units_dat.flags[t] & kTypeResourceContainer) != 0) {
        return false;
    }
    return !((units_dat.flags[t] & kTypeBuilding) != 0 && (u->order_id == 71 || u->order_id == 72));
}

}  // namespace

int action_move_unit(TriggerAction* a) {
    const int source = trigger_location_index(a->location);
    if (source < 0) {
        return 1;
    }
    if ((a->number & 0xFF) == 0) {
        log_trigger_refusal("move_unit: destination %u refused", a->number);
        return 1;
    }
    // Only the low byte of the number names the destination, counted from 1: number 5 gives index
    // 4.
    walk_units_in_location(source, a->player, a->unit, a->modifier, (a->number & 0xFF) - 1,
                           [](CUnit* u, uint32_t to) {
                               int32_t x = 0;
                               int32_t y = 0;
                               location_centre(*trigger_location(static_cast<int>(to)), &x, &y);
                               return unit_may_be_moved(u) && move_unit_to_point(u, x, y);
                           });
    invalidate_unit_count_snapshot();
    return 1;
}
