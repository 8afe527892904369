// What the network layer still asks of the game above it: the saved network game that a restored set-up
// plays, found among the player's multiplayer saves by its identifier, opened and its header read into the
// game's records. Everything else the layer tells the game through its events (net/net_events.h) or reads
// from its own records.
#pragma once

#include <cstdint>

struct NetGameCalls {
    // The saved network game of this identifier opened and its header read; false, with the save closed,
    // when any step fails.
    bool (*open_network_saved_game)(uint32_t identifier);
};

// Defined by the game (game/net_game_calls.cpp).
extern const NetGameCalls net_game_calls;
