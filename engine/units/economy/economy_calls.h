// What the economy asks of the unit folders above it: the psionic race's power at a build site, the
// swarm race's cancel of a growing building, the swarm hall's record of a delivering worker's side, and the
// right-click's feedback at a rally point. Those folders sit above the economy and read it everywhere, so
// the economy never names them: it calls this table, which units/orders defines with their routines (each
// entry carries the routine's own name). The entries are constant from the start, and every call changes
// the game state exactly as the routine called by name did.
#pragma once

#include <cstdint>

struct CThingy;
struct CUnit;

struct EconomyCalls {
    bool (*position_is_powered)(int type, int32_t x, int32_t y, int player);
    void (*cancel_swarm_construction)(CUnit* building);
    void (*record_worker_side)(CUnit* producer, const CUnit* worker);
    CThingy* (*show_click_feedback)(int32_t x, int32_t y, CUnit* target);
};

extern const EconomyCalls economy_calls;
