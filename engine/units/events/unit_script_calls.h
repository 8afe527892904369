// What the units ask of the mod's scripts while they step: whether a charged order has a charge left before
// the order dispatcher runs its behaviour (the charge is spent on the units' ModOrderCast event,
// unit_work_events.h). The scripts live in the game's folder above the units, which defines this table with
// its routine (the entry carries the routine's own name); the units call it only while the program's own
// rules are on, and the routine does nothing while the game's scripts are off. The scripts' rules of a shot
// and a hit are the weapons' table of the mod's rules (units/combat/CUnitWeapons.h).
#pragma once

#include <cstdint>

struct CUnit;

struct UnitScriptCalls {
    // True when the unit's charged order has no charge: the unit went back to idle and the order does not
    // run.
    bool (*scripts_order_not_ready)(CUnit* unit);
};
extern const UnitScriptCalls unit_script_calls;
