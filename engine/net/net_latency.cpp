/*
 * Holds one latency per network id in a fixed array and bounds-checks both access paths, so
 * neither can index outside it.
 */
#include "net/net_latency.h"

namespace {

constexpr int kLatencySlots = 8;

uint32_t latencies[kLatencySlots] = {};

bool valid_id(int id) {
    return id >= 0 && id < kLatencySlots;
}

}  // namespace

void set_net_player_latency(int id, uint32_t latency_ms) {
    if (valid_id(id)) {
        latencies[id] = latency_ms;
    }
}

uint32_t net_player_latency(int id) {
    return valid_id(id) ? latencies[id] : 0;
}
