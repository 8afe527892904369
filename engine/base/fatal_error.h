// Fatal errors: the program stops with a text (a classic check's name, or a file's name with the code of what
// went wrong). Every folder stops here; the shell hears the stop at start with the program's report
// (shell/error.h: the error log, the message on standard error and in a window, the clean-up, the exit
// callbacks and the end of the process with code 1). Without it (a program that links no shell), or if the
// report returns, the text goes to standard error and the process ends with code 1 at once.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "base/event_list.h"

// The program must stop: the text already formatted, and for a stop with a code (a file's failure) the code
// of what went wrong. A listener ends the process.
struct FatalErrorReached {
    const char* text     = "";
    uint32_t    code     = 0;
    bool        has_code = false;
};
enum class FatalErrorReachedPlace {
    shell,  // the error log, the messages, the clean-up and the exit
    count
};
extern EventList<FatalErrorReached, FatalErrorReachedPlace> fatal_error_reached;

[[noreturn]] void fatal_errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatal_errorv(const char* format, va_list args);
[[noreturn]] void fatal_error_code(const char* text, uint32_t code);

// Bounded printf into a buffer: the length written, or -1 when the text did not fit or failed. format_text
// always leaves a NUL in the buffer's last byte.
int format_text(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vformat_text(char* buffer, size_t size, const char* format, va_list args);
