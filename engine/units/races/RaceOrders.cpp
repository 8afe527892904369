/*
 * Asks five handler families in turn for a name and returns the first handler found, so a name
 * known to two families goes to the one listed earlier.
 */
#include "units/races/RaceOrders.h"

#include "units/races/CUnitAurelic.h"
#include "units/races/CUnitBurrow.h"
#include "units/races/CUnitSpawnling.h"
#include "units/races/CUnitSwarmBuild.h"
#include "units/races/CUnitSwarmMorph.h"

UnitOrderHandler race_order_handler(const char* name) {
    for (UnitOrderHandler (*family)(const char*) :
         {aurelic_order_handler, burrow_order_handler, spawnling_order_handler, swarm_build_order_handler,
          swarm_morph_order_handler}) {
        if (UnitOrderHandler h = family(name)) {
            return h;
        }
    }
    return nullptr;
}
