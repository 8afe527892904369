#include "port/svc/svc_modes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/svc/svc_missing.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_players.h"

// --- the seating's block ---------------------------------------------------------------------------------
int chosen_start(int, uint8_t) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "the set-up's chosen starts (every start is drawn)");
    return -1;
}

// NOT_BUILT(20): no set-up chooses a start, so every start is drawn.
bool start_is_chosen(int) {
    return false;
}

// --- the rules decision's block ---
// NOT_BUILT(20): asked at every game start; no team plan is ever made, so none is in force.
bool team_plan_in_force() {
    return false;
}

// NOT_BUILT(28): asked at every game start; no benchmark sets unit options.
bool bench_sets_unit_options() {
    return false;
}
