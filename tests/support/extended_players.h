// Turns 65-slot games on for one scope and off again, whatever the test's outcome, so that no later test in
// the same process starts with the extended slots on.
#pragma once

#include "port/data/port_players.h"

struct ExtendedPlayers {
    ExtendedPlayers() { extended_players_enabled = true; }
    ~ExtendedPlayers() { extended_players_enabled = false; }
    ExtendedPlayers(const ExtendedPlayers&)            = delete;
    ExtendedPlayers& operator=(const ExtendedPlayers&) = delete;
};
