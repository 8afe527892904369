// The game's pause; each player's pause allowance is the game's own (game/pause_allowance.h).
//
// In a network game a pause is a command (0x10, resume 0x11) that every copy carries out at the same turn,
// so the paused flag is game state kept in step; the pause's start tick and the seconds it takes off the
// network game clock are this machine's own wall time and never feed the simulation (the trigger clock,
// elapsed_game_seconds, counts logic frames and never sees a pause). Single-player dialogs pause and resume
// directly.
#pragma once

#include <cstdint>

#include "game/pause_allowance.h"

// is_game_paused: the paused flag; is_game_paused_single: paused outside a multiplayer game.
bool is_game_paused();
bool is_game_paused_single();

/*
==========
pause_game / resume_game

pause_game: nothing when already paused; else the flag set, the drag box erased, the pause's start tick
taken, and a playing replay's own pause remembered and its playback paused.
resume_game: nothing when not paused; with exclude, the pause's whole seconds are taken off the network game
clock (paused_seconds_left_out); then the flag cleared, and a replay that was playing before plays again.
==========
*/
void pause_game();
void resume_game(bool exclude);

// The whole seconds that pauses took off the network game clock, the clock's offset: the clock itself
// subtracts them from its elapsed seconds.
extern uint32_t paused_seconds_left_out;
