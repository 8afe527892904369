#include "base/fatal_error.h"

#include <cstdio>
#include <cstdlib>

// Constant-initialised: a stop during start-up, before the shell placed its listener, still ends the program.
constinit EventList<FatalErrorReached, FatalErrorReachedPlace> fatal_error_reached;

namespace {

// The stop's text, formatted here so that every listener reads the same line.
char stop_text[512];

}  // namespace

void fatal_errorf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fatal_errorv(format, args);
}

void fatal_errorv(const char* format, va_list args) {
    vformat_text(stop_text, sizeof stop_text, format, args);
    fatal_error_reached.raise({stop_text, 0, false});
    // No report to end the program (or one that returned): the text on standard error, and the code of a
    // fatal error.
    std::fprintf(stderr, "Vantrell stopped: %s\n", stop_text);
    std::_Exit(1);
}

void fatal_error_code(const char* text, uint32_t code) {
    fatal_error_reached.raise({text != nullptr ? text : "", code, true});
    std::fprintf(stderr, "Vantrell stopped: %s (code %u)\n", text != nullptr ? text : "",
                 static_cast<unsigned>(code));
    std::_Exit(1);
}

//======================================================================================================
// format_text
//======================================================================================================
int vformat_text(char* buffer, size_t size, const char* format, va_list args) {
    if (buffer == nullptr || size == 0) {
        return -1;
    }
    int n            = std::vsnprintf(buffer, size, format != nullptr ? format : "", args);
    buffer[size - 1] = '\0';
    if (n < 0 || static_cast<size_t>(n) >= size) {
        return -1;
    }
    return n;
}

int format_text(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vformat_text(buffer, size, format, args);
    va_end(args);
    return n;
}
