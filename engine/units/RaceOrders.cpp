/*
 * Asks the five handler families in a fixed sequence for the given name; the first non-null answer
 * wins, and null comes back when every family declines.
 */
#include "units/RaceOrders.h"

#include "units/CUnitAurelic.h"
#include "units/CUnitBurrow.h"
#include "units/CUnitSpawnling.h"
#include "units/CUnitSwarmBuild.h"
#include "units/CUnitSwarmMorph.h"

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
