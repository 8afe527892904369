// The network layer's record of each player's latency: the round-trip time to this copy that the provider
// last reported for each network id 0..7 (0 for this copy, or while none came). The provider writes it as its
// reports arrive; the chat room's latency marks read it. A record of its own, apart from the players' table,
// so that the provider needs nothing else of the network layer.
#pragma once

#include <cstdint>

// set_net_player_latency: the provider's report for a network id (ids outside 0..7 are ignored).
void set_net_player_latency(int id, uint32_t latency_ms);
// net_player_latency: the last report for a network id, 0 when none came or the id is outside 0..7.
uint32_t net_player_latency(int id);
