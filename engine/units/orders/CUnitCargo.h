// Transports and their cargo: loading and unloading, the transport search of the computer players' stranded
// ground units, and the order handlers of the transport family. The slots themselves and the questions asked
// of them are units/core/CUnitCargoSlots.h.
#pragma once

#include <cstdint>

#include "units/core/CUnitCargoSlots.h"
#include "units/core/CUnitOrders.h"

struct CUnit;

// unit_load_into: the unit takes the first empty slot among the first cargo-space slots (the caller has
// checked with unit_can_load_into) and leaves the map.
void unit_load_into(CUnit* unit, CUnit* transport);
// unload_unit: puts the unit on a free spot beside its transport; false, with the unit still inside, when
// the transport may not unload now or no spot is free.
bool unload_unit(CUnit* unit);
// unit_leave_transport: takes the unit out of its slot; with move_to_transport the unit stays hidden at the
// transport's position (a dying passenger), else it is shown again where it stands.
void unit_leave_transport(CUnit* unit, bool move_to_transport);
// transport_release_cargo: a removed transport's cargo: a bunker (type 125) puts each passenger it can on a
// free spot beside it, and every passenger still inside dies; the slots end empty.
void transport_release_cargo(CUnit* transport);
// find_transport_for_unit: the nearest transport of the unit's owner that can carry it now; true when some
// transport passed the damage test, even when none could be kept (out stays null then).
bool find_transport_for_unit(const CUnit* unit, CUnit** out);

// The transport family's order handlers: 92 the passenger walks into its transport, 93 the transport takes
// its target aboard, 94 it goes to pick one up, 95 it calls its target aboard, 96 a ground unit waits for
// its transport, 111 unload all, 112 carry the cargo to a point.
void order_enter_transport(CUnit* unit);
void order_pick_up_unit(CUnit* transport);
void order_go_pick_up(CUnit* transport);
void order_call_unit_aboard(CUnit* transport);
void order_wait_for_transport(CUnit* unit);
void order_unload_all(CUnit* transport);
void order_carry_to_point(CUnit* transport);
