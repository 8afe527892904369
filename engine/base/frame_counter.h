// The game's frame counter: the logic frames run since the game began (a saved game or a replay goes on from
// its own). The run loop (game/game_loop.h) steps it; the world's folders below the loop read it from here.
#pragma once

#include <cstdint>

extern uint32_t frame_counter;

// game_frame_count: the frames run so far.
uint32_t game_frame_count();

// The elapsed game seconds: the game clock the triggers and the world's timed rules read; the game's
// second counter steps it (game/victory.h).
extern uint32_t elapsed_game_seconds;
