// What the economy asks of the races above it: whether the psionic race's power reaches a build site. The
// races sit above the economy and read it everywhere, so the economy never names them: it calls this table,
// which units/orders defines with the races' routine (the entry carries the routine's own name). What the
// economy tells the folders above it goes out on its events (economy_events.h). The entry is constant from
// the start.
#pragma once

#include <cstdint>

struct CUnit;

struct EconomyCalls {
    bool (*position_is_powered)(int type, int32_t x, int32_t y, int player);
};

extern const EconomyCalls economy_calls;
