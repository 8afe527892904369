// The engine's orderly exit: the exit callbacks run newest first, once, and the process ends with the code
// (run_exit_callbacks, base/exit_callbacks.h); the shell closes its error log as it hears the end.
#pragma once

#include <cstdint>

#include "base/exit_callbacks.h"

// Writes the start-up log's end line and leaves through the runtime's exit with the code.
[[noreturn]] void exit_program(int exit_code);
