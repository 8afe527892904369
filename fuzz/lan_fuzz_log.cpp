// The log channels, for the relay's and the provider's fuzz targets: each line is dropped, instead of pulling
// in the data folder, the settings and the crash ring. The state hash, which the provider sends through the
// network layer's table of replay calls, would pull in the whole game: its record stays empty here, and
// the provider's fuzz calls no other entry of the table.
#include <string_view>

#include "engine/net/net_replay_calls.h"
#include "port/base/port_log.h"
#include "port/formats/port_state_record.h"

void log_write_line(const PortLogChannel&, std::string_view) {}

int log_printf(const PortLogChannel&, const char*, ...) {
    return 0;
}

namespace {

uint64_t empty_state_hash(PortStateHash* record) {
    *record = {};
    return 0;
}

}  // namespace

constinit const NetReplayCalls net_replay_calls = {.hash_game_state = empty_state_hash};
