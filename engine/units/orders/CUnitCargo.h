// Transports and their cargo: the eight cargo slots of a unit, loading and unloading, the transport search of
// the computer players' stranded ground units, and the order handlers of the transport family.
//
// A slot holds a passenger's `UnitId` (0 = empty). The type's cargo space is both its capacity in space units
// and the number of leading slots loading may use; the counting queries still look at all eight slots, so a
// passenger that a smaller type took over is never lost. Slots are never compacted: a passenger keeps its
// slot until it leaves.
#pragma once

#include <cstdint>

#include "units/orders/CUnitOrders.h"

struct CUnit;

inline constexpr int kCargoSlots = 8;

// unit_is_transport: not a hallucination, not type 42 without its owner's upgrade 24, and cargo space.
bool unit_is_transport(const CUnit* transport);
// transport_cargo_unit: the live unit in slot n (null for an empty or stale slot, or n outside 0..7).
CUnit* transport_cargo_unit(const CUnit* transport, int n);
bool   transport_has_cargo(const CUnit* transport);
// transport_has_room: the space of the live cargo of all eight slots is below the type's cargo space.
bool transport_has_room(const CUnit* transport);
int  transport_space_used(const CUnit* transport);
// transport_first_cargo_unit: the first live unit among the first cargo-space slots.
CUnit* transport_first_cargo_unit(const CUnit* transport);
bool   any_cargo_unit(const CUnit* transport, bool (*predicate)(CUnit* unit, void* data), void* data);
// cargo_carries_type_215: a worker among the cargo carries the item of type 215.
bool cargo_carries_type_215(const CUnit* transport);

// transport_can_ever_carry: the transport type's cargo space holds the unit type at all.
bool transport_can_ever_carry(const CUnit* unit, const CUnit* transport);
// unit_can_load_into: the transport has cargo space, is complete, can act and is the unit's owner's; the unit is not
// burrowed; a building takes only race-1 units of one space unit; and the space left suffices.
bool unit_can_load_into(const CUnit* unit, const CUnit* transport);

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

// The transport family's order handlers (92 to 96, 111, 112) by their names in the order table; null for
// other names.
UnitOrderHandler cargo_order_handler(const char* name);
