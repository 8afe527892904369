#include "units/RaceOrders.h"

#include "units/CUnitAurelic.h"

UnitOrderHandler race_order_handler(const char* name) {
    for (UnitOrderHandler (*family)(const char*) : {aurelic_order_handler}) {
        if (UnitOrderHandler h = family(name)) {
            return h;
        }
    }
    return nullptr;
}
