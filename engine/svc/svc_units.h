// What the engine's lower layers use of the unit table and its orders.
//
// The unit table is its own subsystem; until it is built, each call here says so in the log once and
// refuses (null, 0, false), so that callers behave as in a game without units instead of guessing.
#pragma once

#include <cstdint>

#include "engine/UnitId.h"

struct CUnit;
struct CFlingy;

// --- mover fields, ids (used by flingies, thingies and saved tables)
// -----------------------------------------

// unit_flingy: the leading mover fields of a unit (a unit record begins with them), null for null.
CFlingy* unit_flingy(CUnit* unit);

// unit_to_id: the unit's id with its generation; 0 for null or a record outside the used table.
UnitId unit_to_id(const CUnit* unit);

// unit_from_id: the live unit an id names, null for 0, a bad index, a dead unit or another generation.
CUnit* unit_from_id(UnitId id);

// unit_slot_from_id: the record an id names by index alone (references the engine wrote itself).
CUnit* unit_slot_from_id(UnitId id);

// --- unit-type table (used by the record layouts of saved games)
// -----------------------------------------------

// unit_type_count: the count of unit types (classic types 0 to 227, mod types from 256 up to the count);
// 0 while the table is not built, so that no type counts as valid.
int32_t unit_type_count();

// unit_type_special_flags: the 32-bit special-ability flags word of a valid unit type, 0 otherwise.
uint32_t unit_type_special_flags(int32_t unit_type);
