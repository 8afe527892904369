#include "port/svc/svc_modes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "engine/svc/svc_missing.h"
#include "platform/ascii.h"
#include "port/base/port_log.h"
#include "port/data/port_mode_run.h"
#include "port/data/port_players.h"
#include "port/data/port_vqm.h"

// --- the file layer's block ---------------------------------------------------------------------------
namespace {
// Appended across runs, so that a map refused in an earlier run still shows why.
const PortLogChannel kVqmLog = {"vantrell_vqm.log", kLogAppend, ""};
}  // namespace

// NOT_BUILT(20): a .vqm map is told apart so that the compiler's absence is reported.
bool is_vqm_path(const char* path) {
    if (path == nullptr) {
        return false;
    }
    size_t n = std::strlen(path);
    return n > 4 && plat::ascii_iends_with(path, ".vqm");
}

bool vqm_compile_cached(const char* vqm_path, char* out_path, size_t out_size) {
    if (out_path && out_size > 0) {
        out_path[0] = 0;
    }
    if (vqm_path == nullptr) {
        return false;
    }
    // The container is read first, so that a broken map is refused for what is wrong with it.
    PortVqmMap  map;
    std::string error;
    if (!open_vqm(vqm_path, map, error)) {
        log_printf(kVqmLog, "vqm: %s: %s", vqm_path, error.c_str());
        std::fprintf(stderr, "vantrell: %s: %s\n", vqm_path, error.c_str());
        return false;
    }
    std::fprintf(stderr, "vantrell: the .vqm map compiler is not built yet; %s cannot be opened\n",
                 vqm_path);  // NOT_BUILT(20)
    return false;
}

// --- the seating's block ---------------------------------------------------------------------------------
int chosen_start(int, uint8_t) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "the set-up's chosen starts (every start is drawn)");
    return -1;
}

// NOT_BUILT(20): no set-up chooses a start, so every start is drawn.
bool start_is_chosen(int) {
    return false;
}

// --- the research bits' block ------------------------------------------------------------------------------
uint8_t* mod_tech_byte(int, int, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(17), "the mod techs' state bytes");
    return nullptr;
}

uint8_t* mod_upgrade_byte(int, int, int) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(17), "the mod upgrades' state bytes");
    return nullptr;
}

// --- the computer players' block ---
bool mutator_starting_resources(int32_t*, int32_t*) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(20), "the mutators' starting resources (game modes)");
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
