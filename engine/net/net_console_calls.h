// What the network layer asks of the console above it: the build command's check of the order and its
// build. The pause commands' pause is the game's own (game/pause.h). The message lines its commands and its
// chat show and the panel's rebuild after a unit command are the events of base/player_messages.h and
// base/play_shown_changes.h. The console's folder sits above the network layer, so
// the network layer never names it: it calls this table, which the console defines with its routines (each
// entry carries the routine's own name). The entries are constant from the start, and every call does exactly
// what the routine called by name did.
#pragma once

#include <cstdint>

struct CUnit;

struct NetConsoleCalls {
    // The build command: whether the unit may carry out the order for the type; the build at the tile.
    bool (*build_order_allowed)(int order, int type, const CUnit* unit);
    void (*carry_out_build)(int order, int type, uint32_t tile);
};
extern const NetConsoleCalls net_console_calls;
