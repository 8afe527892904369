/*
 * Formats one line into a stack buffer, keeps a cut from splitting a UTF-8 character, and hands
 * the same text first to the log channel and then to the one listener, if set.
 */
#include "port/base/port_front_log.h"

#include <cstdarg>
#include <cstdint>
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
    // vsnprintf returns the length the full text needed, so an n of 600 means that 511 bytes were
    // kept.
    std::string_view text(line,
                          static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : kFrontLogLineMost);
    if (static_cast<size_t>(n) > text.size()) {
        // Cut between characters: a lead byte whose character the limit splits goes with its tail.
        size_t end  = text.size();
        // With E2 82 left of a three-byte character, back stops at 1 on the lead E2, want is 3 and
        // both bytes go: 511 becomes 509.
        size_t back = 0;
        while (back < 3 && back < end && (static_cast<uint8_t>(text[end - 1 - back]) & 0xC0) == 0x80) {
            ++back;
        }
        if (back < end) {
            const auto   lead = static_cast<uint8_t>(text[end - 1 - back]);
            const size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (lead >= 0xC0 && want > back + 1) {
                end -= back + 1;
            }
        }
        text = text.substr(0, end);
    }
    // A line's own newline ends it; the channel writes one.
    while (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    log_write_line(kFrontLogChannel, text);
    if (listener != nullptr) {
        // The trimmed view has no terminator at its end, so the listener gets a copy that lives
        // only during the call.
        const std::string copy(text);
        listener(copy.c_str());
    }
    return static_cast<int>(text.size());
}
