// The replays' side of the network layer's table of calls: each entry the routine of the same name.
#include "engine/net/net_replay_calls.h"

#include "port/replay/port_replay.h"
#include "port/replay/port_state_hash.h"

// Constant-initialised: the entries are in place before any code of the network layer runs.
constinit const NetReplayCalls net_replay_calls = {
    .hash_game_state = hash_game_state,
};
