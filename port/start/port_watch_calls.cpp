// The seat's watch of a live room match, as the game loop's table of calls names it.
#include "engine/game/game_watch_calls.h"
#include "port/seat/port_lanwatch.h"

constinit const GameWatchCalls game_watch_calls = {
    .step_gate   = watch_step_gate,
    .catching_up = watch_catching_up,
};
