// What the rest of the program calls of the replays, state checks and rewinds before they are built.
#pragma once

#include <cstdint>

// --- the start-up's and the engine shell's block -------------------------------------------------------
// At a game's end in observe mode, keeps or closes the watched replay.
void observe_game_ended();

// --- the menus' block ---
// start_replay_to_watch: starts a replay that waits to be watched; none waits while replays are not built.
bool start_replay_to_watch();
