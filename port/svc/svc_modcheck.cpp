#include "port/svc/svc_modcheck.h"

#include <cstdlib>

#include "port/port_startup_log.h"
#include "port/svc/svc_not_built.h"

void check_mod() {
    report_not_built("the mod checker (--mod-check)");
    log_program_end(1);
    std::exit(1);
}

void roll_mode() {
    report_not_built("the mode roll (--mode-roll)");
    log_program_end(1);
    std::exit(1);
}
