// The engine's orderly exit: the exit callbacks that its start-up registered as it acquired resources run
// newest first, once, and the process ends with the code.
//
// Registration takes the lowest free slot of 32 and the walk goes from slot 31 down, which is what makes the
// order the reverse of registration. A callback that registers again or ends the program while the walk runs
// never starts a second walk.
#pragma once

#include <cstdint>

using ExitCallback = void (*)(uint8_t exit_code);

inline constexpr int kExitCallbackSlots = 32;

// Adds a callback; 0 when it is already registered. A full list is fatal ("APPADDEX:1").
int add_exit_callback(ExitCallback callback);

// Runs the callbacks once (newest first), closes the error log and ends the process.
[[noreturn]] void run_exit_callbacks(uint8_t exit_code);

// Writes the start-up log's end line and leaves through the runtime's exit with the code.
[[noreturn]] void exit_program(int exit_code);

// The walk without the end of the process (tests): runs and frees the list; the count of callbacks called.
int run_exit_callbacks_for_test(uint8_t exit_code);
// Forgets the list and its "has run" mark (tests).
void reset_exit_callbacks_for_test();
