/*
 * Logs the end first, because std::exit does not return.
 */
#include "shell/appexi.h"

#include <cstdlib>
#include <cstring>

#include "port/start/port_startup_log.h"

void exit_program(int exit_code) {
    log_program_end(exit_code);
    std::exit(exit_code);
}
