// The replays' places on the game's events: the steps of a game's replay, the end of each game frame and the
// steps of a saved game's writing and reading.
#pragma once

// place_replay_listeners: puts the replays' listeners in their places (again: each keeps its place). The
// replay reader places them as the program starts, so that every program that can read a replay hears them.
void place_replay_listeners();
