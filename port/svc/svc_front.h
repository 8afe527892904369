// What the engine uses of the front end.
#pragma once

#include <cstdint>

// Returns and clears the front end's flag asking to come back to it after a campaign cinematic.
bool take_front_return();

// --- the classic main menu and login screen ---
// front_home_screen_built: whether the front end's home screen has its content. Until it has, the new front
// end opens only when VANTRELL_FRONT=1 asks for it, so that a player never meets an empty one.
bool front_home_screen_built();
// The front end's screens are not built: nothing is ever prepared, handed over or pending.
bool        front_start_prepared();
bool        front_handed_single_player();
const char* front_pending_setup_choice();
// The front end's skirmish screen (with the starting game speed) and replays screen in place of the
// classic create game screen: -1 while the front end is not built, so the classic screen shows.
int front_skirmish_screen(int speed);
int front_replays_screen();
