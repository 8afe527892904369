// What the unit record's own routines ask of the unit folders above it, when the answer is a search or a
// rule of theirs that creation goes on to use at once: whether a building may stand where it is
// placed without a builder (the economy's site rules, with the power fields and the creep). Those folders
// sit above the record and read it everywhere, so units/core's creation never names them: it calls this
// table, which the highest of them (units/orders) defines with their routines (each entry carries the
// routine's own name). What the units tell instead of ask goes out as events (unit_events.h). The entries are
// constant from the start, so no unit routine runs without them.
#pragma once

#include <cstdint>

struct CUnit;

struct UnitCoreCalls {
    int (*check_site_without_builder)(int player, int x, int y, int type, int box);
};

extern const UnitCoreCalls unit_core_calls;
