#include "port/base/port_front_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace {
PortFrontLogListener listener = nullptr;
}

void set_front_log_listener(PortFrontLogListener replacement) {
    listener = replacement;
}

int front_log(const char* format, ...) {
    char    line[kFrontLogLineMost + 1];
    va_list arguments;
    va_start(arguments, format);
    const int n = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (n < 0) {
        return n;
    }
    std::string_view text(line,
                          static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : kFrontLogLineMost);
    // A line's own newline ends it; the channel writes one.
    while (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    log_write_line(kFrontLogChannel, text);
    if (listener != nullptr) {
        const std::string copy(text);
        listener(copy.c_str());
    }
    return static_cast<int>(text.size());
}
