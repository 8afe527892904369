// The engine's fatal errors and its error log.
//
// A fatal error formats its message, appends it to the error log in the data folder's "Errors/" folder,
// reports it (the start-up failure window while the start-up runs, else the crash reporter), stops the
// network game and sound, and ends the process with code 1: through the exit callbacks on the main thread,
// at once on any other (the callbacks touch main-thread resources).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fatal_error.h"

// Keeps the calling thread as the engine's main thread and installs the crash handler's filter again.
void     record_main_thread();
uint32_t main_thread_id();

// fatal_errorf, fatal_errorv and fatal_error_code are base/fatal_error.h's; this file fills their report.
[[noreturn]] void fatal_exit();

// The last fatal message (at most 511 characters).
const char* last_fatal_text();

// The name or text of an error code, without trailing line ends; returns the buffer.
char* error_code_text(uint32_t code, char* buffer, size_t size);

// The machine checks' questions; true when the player goes on.
bool ask_low_disk(int free_megabytes);
bool ask_old_processor();
bool ask_little_memory();
bool ask_little_virtual_memory();
