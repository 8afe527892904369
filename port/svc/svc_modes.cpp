#include "port/svc/svc_modes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/svc/svc_missing.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_players.h"

// --- the rules decision's block ---
// NOT_BUILT(28): asked at every game start; no benchmark sets unit options.
bool bench_sets_unit_options() {
    return false;
}
