// The orders of buildings that build add-ons, lift off, fly and land, and of the two turret units that
// switch between a mobile and a stationary form.
//
// A flying-capable building: grounded -> (order 72) lifting (order 74, states 0..3) -> flying -> (order 71,
// states 0..3) landing -> grounded. Lifting and landing are paced by the building's animation script, which
// sets `order_signal` bit 0x10 when the picture has risen or come down; a landing reserves its footprint
// from the moment it starts to descend, so nothing is built under it meanwhile. An add-on is made by order
// 36 beside its building and grows under the building's secondary order 37 until it joins it.
#pragma once

#include <cstdint>

#include "units/core/CUnitOrders.h"

struct CUnit;

// The orders and the secondary order of this family.
void order_build_addon(CUnit* building);      // 36
void order_construct_addon(CUnit* building);  // secondary 37
void order_land(CUnit* building);             // 71
void order_lift_off(CUnit* building);         // 72
void order_rise(CUnit* building);             // 74
void order_deploy(CUnit* unit);               // 98
void order_undeploy(CUnit* unit);             // 99

// addon_centre: where an add-on of the type stands beside the building at (x, y) (the add-on's centre).
void addon_centre(int building_type, int addon_type, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y);
// free_landing_footprint: a building removed while it descends gives up the footprint its landing reserved.
void free_landing_footprint(CUnit* building);
// lift_building_into_air: the building leaves the ground for the air layer (no longer grounded, free to
// turn, at flying elevation), re-entered in the finder with its new box.
void lift_building_into_air(CUnit* building);
// unit_idle_when_queue_empty: the unit's return-to-idle order is queued when nothing else waits, and its
// uninterruptible order ends.
void unit_idle_when_queue_empty(CUnit* unit);

// attach_addon_parent_preview: the placement display of an add-on shows the building it belongs to: the
// ghost of the building type's picture and its placement grid on the add-on's sprite, where the building
// would stand; true when attached. unit_clear_addon_preview takes both off again.
bool attach_addon_parent_preview(CUnit* unit, int building_type);
void unit_clear_addon_preview(CUnit* unit);
