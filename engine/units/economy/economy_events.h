// What the economy tells the unit folders above it: one record per happening and one list of listeners
// each (base/event_list.h). The economy raises these where the happening takes place and never names who
// hears; the races and the orders place their listeners at start, in the places below, which are the order
// they hear in.
#pragma once

#include <cstdint>

#include "base/event_list.h"

struct CUnit;

// A grounded building of the swarm race under construction was cancelled (unit_cancel_construction): the
// economy's own refund and removal serve the other races, so what is undone is the swarm's.
struct SwarmConstructionCancelled {
    CUnit* building = nullptr;
};
enum class SwarmConstructionCancelledPlace {
    swarm_build,  // races: the cost given back and the building turned back into its worker or old building
    count
};
extern EventList<SwarmConstructionCancelled, SwarmConstructionCancelledPlace> swarm_construction_cancelled;

// A worker delivered its cargo at a main hall of the swarm race (`depot`, types 131 to 133) and has its
// order to go back.
struct CargoDeliveredAtHall {
    CUnit*       depot  = nullptr;
    const CUnit* worker = nullptr;
};
enum class CargoDeliveredAtHallPlace {
    hall_sides,  // races: the hall's side counters decay and the worker's side grows busier
    count
};
extern EventList<CargoDeliveredAtHall, CargoDeliveredAtHallPlace> cargo_delivered_at_hall;

// A producer's rally point at (x, y) is shown (show_rally_point): it is set, and away from the producer.
struct RallyPointShown {
    const CUnit* unit = nullptr;
    int32_t      x    = 0;
    int32_t      y    = 0;
};
enum class RallyPointShownPlace {
    click_feedback,  // orders: the right-click's marker at the point
    count
};
extern EventList<RallyPointShown, RallyPointShownPlace> rally_point_shown;
