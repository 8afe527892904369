// The exit callbacks: what the start-up and the subsystems registered as they acquired resources, run newest
// first, once, when the program ends (run_exit_callbacks ends it). Registration takes the lowest free slot of
// 32 and the walk goes from slot 31 down, which is what makes the order the reverse of registration. A
// callback that registers again or ends the program while the walk runs never starts a second walk.
#pragma once

#include <cstdint>

#include "base/event_list.h"

using ExitCallback = void (*)(uint8_t exit_code);

inline constexpr int kExitCallbackSlots = 32;

// Adds a callback; 0 when it is already registered. A full list is fatal ("APPADDEX:1").
int add_exit_callback(ExitCallback callback);

// walk_exit_callbacks: runs the callbacks once (newest first) and frees the list; the count called.
int walk_exit_callbacks(uint8_t exit_code);

// Forgets the list and its "has run" mark, as at a new start.
void forget_exit_callbacks();

// The program ends in order with a code: its callbacks have run, and the process ends once every place has
// heard.
struct ProgramEnding {
    uint8_t exit_code = 0;
};
enum class ProgramEndingPlace {
    shell,  // the error log is closed and the start-up log's end line written
    count
};
extern EventList<ProgramEnding, ProgramEndingPlace> program_ending;

// Runs the callbacks once (newest first), tells program_ending, and ends the process with the code.
[[noreturn]] void run_exit_callbacks(uint8_t exit_code);
