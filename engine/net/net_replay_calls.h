// What the network layer asks of the replays above it: the state hash its LAN seats send the relay. The
// replays' folder hashes the whole game state, so it sits above the network layer, which never names it: it
// calls this entry, which the replays define with their routine of the same name. The replay header's
// record, its log, frame count, slots and start message are the network layer's own (replay_header.h).
#pragma once

#include <cstdint>

struct PortStateHash;

struct NetReplayCalls {
    // The whole state's hash of this frame, written into the record; its fold returned.
    uint64_t (*hash_game_state)(PortStateHash* record);
};
extern const NetReplayCalls net_replay_calls;
