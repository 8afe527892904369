// What the rest of the program calls of the replays, state checks and rewinds before they are built.
#pragma once

#include <cstdint>

// --- the start-up's and the engine shell's block -------------------------------------------------------
// At a game's end in observe mode, keeps or closes the watched replay.
void observe_game_ended();
// Drops the replay seek snapshots.
void reset_replay_seek();

// replay_is_paused: whether the replay that plays is paused by its viewer (false: replays are not built).
bool replay_is_paused();

// --- the menus' block ---
// start_replay_to_watch: starts a replay that waits to be watched; none waits while replays are not built.
bool start_replay_to_watch();
