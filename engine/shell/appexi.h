// The engine's orderly exit: the exit callbacks (base/exit_callbacks.h) run newest first, once, and the
// process ends with the code.
#pragma once

#include <cstdint>

#include "base/exit_callbacks.h"

// Runs the callbacks once (newest first), closes the error log and ends the process.
[[noreturn]] void run_exit_callbacks(uint8_t exit_code);

// Writes the start-up log's end line and leaves through the runtime's exit with the code.
[[noreturn]] void exit_program(int exit_code);
