// The console's side of the network layer's table of calls: each entry the routine of the same name.
#include "net/net_console_calls.h"

#include "console/pause.h"
#include "console/placebox.h"

// Constant-initialised: the entries are in place before any code of the network layer runs.
constinit const NetConsoleCalls net_console_calls = {
    .pause_game          = pause_game,
    .resume_game         = resume_game,
    .build_order_allowed = build_order_allowed,
    .carry_out_build     = carry_out_build,
};
