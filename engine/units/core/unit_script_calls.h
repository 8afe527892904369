// What the units ask of the mod's scripts while they step: whether a hit's damage changes,
// whether a unit's order casts through its scripts in place of its weapon, and whether a charged order has a
// charge left before the order dispatcher runs its behaviour (the charge is spent on the units' ModOrderCast
// event, unit_work_events.h). The scripts live in the game's folder above the units, which
// defines this table with its routines (each entry carries the routine's own name); the units call these
// entries only while the program's own rules are on, and every routine does nothing while the game's scripts
// are off.
#pragma once

#include <cstdint>

struct CUnit;

struct UnitScriptCalls {
    // The damage (8.8) a unit is about to take after the statuses changed it, as the scripts leave it.
    int32_t (*scripts_damage_hook)(CUnit* target, int weapon, CUnit* attacker, int attacking_player,
                                   int32_t damage);
    // True when the unit's order was a scripted toggle or channel: the weapon is not fired.
    bool (*scripts_cast_hook)(CUnit* unit);
    // True when the unit's charged order has no charge: the unit went back to idle and the order does not
    // run.
    bool (*scripts_order_not_ready)(CUnit* unit);
};
extern const UnitScriptCalls unit_script_calls;
