// Burrowing: a unit of the swarm race digs itself in (order 116) and waits burrowed (117) until it
// unburrows (118). A burrowed unit is its own cloak source (secondary order 109), never blocks others
// (status 0x200000), keeps only its burrowed look (sprite 300, or 504 for the buried mine, type 103) and
// sits on elevation 1 under every unit.
#pragma once

#include "units/core/CUnitOrders.h"

struct CUnit;

// unit_unburrow: a unit that burrows or is burrowed (and the mine, type 103) starts unburrowing; the mine's
// unburrowing cannot be interrupted. Called by the computer players, triggers and the unburrow command.
void unit_unburrow(CUnit* unit);
// unit_finish_burrow: the burrowed look and status without the burrow order (units placed burrowed, the
// mine).
void unit_finish_burrow(CUnit* unit);
// unit_finish_unburrow: the type's own look and the standing status again.
void unit_finish_unburrow(CUnit* unit);

void order_burrow(CUnit* unit);  // 116
