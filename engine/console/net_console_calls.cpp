// The console's side of the network layer's table of calls: each entry the routine of the same name.
#include "net/net_console_calls.h"

#include "console/placebox.h"

// Constant-initialised: the entries are in place before any code of the network layer runs.
constinit const NetConsoleCalls net_console_calls = {
    .build_order_allowed = build_order_allowed,
    .carry_out_build     = carry_out_build,
};
