// What combat asks of the unit folders above it: a healer's target from the economy's resource searches, and
// the basic orders' effect units. Those folders sit above combat and read it everywhere, so combat never
// names them: it calls this table, which units/orders defines with their routines (each entry carries the
// routine's own name). What combat tells them (a worker's timed state ended, a mine buried or risen, a
// burrowed unit attacked) goes out on its events (combat_events.h). The entries are constant from the start,
// and every call changes the game state exactly as the routine called by name did.
#pragma once

#include <cstdint>

struct CUnit;

struct CombatCalls {
    CUnit* (*find_heal_target)(CUnit* healer);
    CUnit* (*create_effect_unit)(int type, int32_t x, int32_t y, int player, uint16_t life);
};

extern const CombatCalls combat_calls;
