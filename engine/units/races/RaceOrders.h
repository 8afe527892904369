// The order handlers of the three races' own mechanics (the swarm race's construction, morphs, tunnels,
// takeover, spawnlings and burrowing; the psionic race's batteries, merges, power and recall), looked up by
// their names in the order table as every other family of handlers is.
#pragma once

#include "units/core/CUnitOrders.h"

// race_order_handler: the handler of an order-table name (secondary orders included); null for other names.
UnitOrderHandler race_order_handler(const char* name);
