#include "port/svc/svc_modcheck.h"

#include <cstdlib>

#include "engine/svc/svc_missing.h"
#include "port/base/port_start_hooks.h"

void check_mod() {
    svc_not_built(NOT_BUILT(19), "the mod checker (--mod-check)");
    log_program_end(1);
    std::exit(1);
}

void roll_mode() {
    svc_not_built(NOT_BUILT(20), "the mode roll (--mode-roll)");
    log_program_end(1);
    std::exit(1);
}
