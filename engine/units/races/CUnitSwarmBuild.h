// The swarm race's construction: its worker walks to the site and turns itself into the building, which then
// grows over its build time; a completed building of the race may morph into a better one of its line,
// growing the same way. Cancelling gives three quarters of the cost back and the worker (or, for a
// building that was a morph, the old building) back.
//
// The worker's own hit points are kept in `previous_hit_points` while it is a building, so a cancel hands
// back the worker as it was. A building grown from a worker lays its first creep at once (on a ring around
// it for the types that spread creep that way); the creep then spreads as every creep does.
#pragma once

#include <cstdint>

#include "units/core/CUnitOrders.h"

struct CUnit;

// unit_start_swarm_construction: the unit (now of the building's type) starts growing: a tenth of its
// maximum hit points, the construction look and command card, order 45.
void unit_start_swarm_construction(CUnit* unit);
// spread_initial_creep: the creep a new building lays under (or around) itself at once.
void spread_initial_creep(int type, int32_t x, int32_t y);
// spread_creep_rectangle: creep on every free tile of the rectangle (tiles), the corners left out when asked;
// true when any tile changed.
bool spread_creep_rectangle(int column, int row, int width, int height, bool skip_corners);
// cancel_swarm_construction: the cancel of a growing or morphing building of the swarm race.
void cancel_swarm_construction(CUnit* building);

void order_swarm_build(CUnit* unit);           // 25
void order_go_to_build_site(CUnit* unit);      // 70
void order_become_building(CUnit* unit);       // 26
void order_start_building_morph(CUnit* unit);  // 43
void order_grow_building(CUnit* unit);         // 45
