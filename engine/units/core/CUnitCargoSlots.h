// The eight cargo slots of a unit and the questions asked of them: whether a unit is a transport, what it
// carries, how much room is left and whether a unit may load into it now.
//
// A slot holds a passenger's `UnitId` (0 = empty). The type's cargo space is both its capacity in space units
// and the number of leading slots loading may use; the counting queries still look at all eight slots, so a
// passenger that a smaller type took over is never lost. Slots are never compacted: a passenger keeps its
// slot until it leaves.
#pragma once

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

// transport_loading_slots: the slots loading may use, the type's cargo space and at most the eight.
int transport_loading_slots(const CUnit* transport);

// transport_can_ever_carry: the transport type's cargo space holds the unit type at all.
bool transport_can_ever_carry(const CUnit* unit, const CUnit* transport);
// unit_can_load_into: the transport has cargo space, is complete, can act and is the unit's owner's; the unit
// is not burrowed; a building takes only race-1 units of one space unit; and the space left suffices.
bool unit_can_load_into(const CUnit* unit, const CUnit* transport);
