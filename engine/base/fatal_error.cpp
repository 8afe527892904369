#include "base/fatal_error.h"

#include <cstdio>
#include <cstdlib>

FatalErrorHooks fatal_error_hooks = {};

void fatal_errorf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fatal_errorv(format, args);
}

void fatal_errorv(const char* format, va_list args) {
    if (fatal_error_hooks.stop_with_format != nullptr) {
        fatal_error_hooks.stop_with_format(format, args);
    }
    // No report to end the program (or one that returned): the text on standard error, and the code of a
    // fatal error.
    std::fprintf(stderr, "Vantrell stopped: ");
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
    std::_Exit(1);
}

void fatal_error_code(const char* text, uint32_t code) {
    if (fatal_error_hooks.stop_with_code != nullptr) {
        fatal_error_hooks.stop_with_code(text, code);
    }
    std::fprintf(stderr, "Vantrell stopped: %s (code %u)\n", text != nullptr ? text : "",
                 static_cast<unsigned>(code));
    std::_Exit(1);
}
