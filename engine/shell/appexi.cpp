#include "shell/appexi.h"

#include <cstdlib>
#include <cstring>

#include "port/start/port_startup_log.h"
#include "shell/error.h"

void run_exit_callbacks(uint8_t exit_code) {
    walk_exit_callbacks(exit_code);
    close_error_log(true);
    exit_program(exit_code);
}

void exit_program(int exit_code) {
    log_program_end(exit_code);
    std::exit(exit_code);
}
