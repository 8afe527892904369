// The log channels, for the player fuzz target: each message is formatted (so a bad format shows) and
// dropped, instead of pulling in the data folder, the settings and the crash ring.
#include <cstdarg>
#include <cstdio>

#include "port/base/port_log.h"

int log_vprintf(const PortLogChannel&, const char* format, va_list arguments) {
    char line[512];
    return std::vsnprintf(line, sizeof line, format, arguments);
}

int PortLogFiles::vprintf(const PortLogChannel&, const char* format, va_list arguments) {
    char line[512];
    return std::vsnprintf(line, sizeof line, format, arguments);
}
