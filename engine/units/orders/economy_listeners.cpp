// The races' and the orders' places on the economy's events.
#include "units/orders/economy_listeners.h"

#include "units/economy/economy_events.h"
#include "units/orders/CUnitRightClick.h"
#include "units/races/CUnitSpawnling.h"
#include "units/races/CUnitSwarmBuild.h"

namespace {

// Only the building is used; the second parameter is the listener's context pointer, which none of
// the handlers here read.
void undo_swarm_construction(const SwarmConstructionCancelled& cancelled, void*) {
    cancel_swarm_construction(cancelled.building);
}
void count_hall_side(const CargoDeliveredAtHall& delivered, void*) {
    record_worker_side(delivered.depot, delivered.worker);
}
void mark_rally_point(const RallyPointShown& shown, void*) {
    show_click_feedback(shown.x, shown.y, nullptr);
}

}  // namespace

// Nothing in the namespace above hears an event until this has run, so it must come before the
// first cancel, delivery or rally marker that the handlers are to act on.
void place_economy_listeners() {
    swarm_construction_cancelled.listen(SwarmConstructionCancelledPlace::swarm_build,
                                        undo_swarm_construction);
    cargo_delivered_at_hall.listen(CargoDeliveredAtHallPlace::hall_sides, count_hall_side);
    rally_point_shown.listen(RallyPointShownPlace::click_feedback, mark_rally_point);
}
