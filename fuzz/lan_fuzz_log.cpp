// The log channels, for the relay's and the provider's fuzz targets: each line is dropped, instead of pulling
// in the data folder, the settings and the crash ring.
#include <string_view>

#include "port/base/port_log.h"

void log_write_line(const PortLogChannel&, std::string_view) {}

int log_printf(const PortLogChannel&, const char*, ...) {
    return 0;
}
