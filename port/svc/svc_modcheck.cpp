/*
 * Reports the mode roll as not built, then logs the end before std::exit, which does not return.
 */
#include "port/svc/svc_modcheck.h"

#include <cstdlib>

#include "engine/svc/svc_missing.h"
#include "port/base/port_start_hooks.h"

void roll_mode() {
    svc_not_built(NOT_BUILT(20), "the mode roll (--mode-roll)");
    log_program_end(1);
    std::exit(1);
}
