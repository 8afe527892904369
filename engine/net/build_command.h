// The build command's rules, carried out on every copy at the same turn: whether a unit may give a build
// order for a type, and the build itself at a tile, the site checked again with what every copy knows alike,
// so a site that became invalid since the local placement box showed it fine is refused everywhere. The
// local building placement (console/placebox.h) uses the same test of an order for the unit it shows.
#pragma once

#include <cstdint>

struct CUnit;

// The orders a placement gives.
enum : uint8_t {
    kPlaceBuildSkor    = 25,
    kPlaceBuildVelkar  = 30,
    kPlaceBuildAurelic = 31,
    kPlaceBuildDrone   = 32,
    kPlaceAddon        = 36,
    kPlaceTunnelEnd    = 46,
    kPlaceLanding      = 71,
    kPlaceBeacon       = 155,
};

// build_order_allowed: whether `unit` may carry out the build order `order` for `type`: the acting player may
// make the type (a building or an add-on), the type is the unit's own (a tunnel's far end, a landing, a
// beacon in its first ten minutes), and the order itself is allowed.
bool build_order_allowed(int order, int type, const CUnit* unit);

/*
==========
carry_out_build

The build command's action on every copy, for the acting player's first selected unit: the site checked
again (and for an add-on the building's own footprint beside it); a refusal goes to the acting player's
status line, otherwise the unit gets the order at the footprint's centre and, but for a landing, a tunnel's
far end or a beacon, pays for and queues the type. The panel is rebuilt after it.
==========
*/
void carry_out_build(int order, int type, uint32_t tile);
