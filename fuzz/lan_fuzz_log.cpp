// The log channels, for the relay's and the provider's fuzz targets: each line is dropped, instead of pulling
// in the data folder, the settings and the crash ring. The state hash, which the provider sends and the
// relay compares, would pull in the whole game: its record stays empty here.
#include <string_view>

#include "port/base/port_log.h"
#include "port/replay/port_state_hash.h"

void log_write_line(const PortLogChannel&, std::string_view) {}

int log_printf(const PortLogChannel&, const char*, ...) {
    return 0;
}

uint64_t hash_game_state(PortStateHash* record) {
    *record = {};
    return 0;
}
