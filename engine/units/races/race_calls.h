// What the races ask of the orders above them: the right-click's order for a point or a unit, which a
// psionic move turns into once its destination can be seen. The orders sit above the races and read them
// everywhere, so the races never name them: they call this table, which units/orders defines with its
// routine (the entry carries the routine's own name). The entry is constant from the start, and every call
// changes the game state exactly as the routine called by name did.
#pragma once

#include <cstdint>

struct CUnit;

struct RaceCalls {
    int (*right_click_order)(CUnit* unit, int32_t x, int32_t y, CUnit* target, int remembered_type,
                             int* second);
};

extern const RaceCalls race_calls;
