// The game's pause and each player's pause allowance.
//
// In a network game a pause is a command (0x10, resume 0x11) that every copy carries out at the same turn,
// so the paused flag is game state kept in step; the pause's start tick and the seconds it takes off the
// network game clock are this machine's own wall time and never feed the simulation (the trigger clock,
// elapsed_game_seconds, counts logic frames and never sees a pause). Single-player dialogs pause and resume
// directly.
//
// Every player slot has an allowance of three pauses a game. The classic data kept one for the 8 network
// slots only; with 65-slot games the table covers every slot, so that no slot's pause reads or writes past
// it.
#pragma once

#include <cstdint>

#include "base/player_slot.h"

inline constexpr int kPausesPerGame = 3;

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

// reset_pauses: every slot's allowance back to 3 (the set-up of a new game; a restored game keeps its own).
void reset_pauses();
// pauses_left: the slot's allowance; 0 for a slot outside the table.
int pauses_left(int player);
// set_pauses_left: a slot's allowance as a restored game or a test gives it.
void set_pauses_left(int player, int count);
// use_pause: in a multiplayer game a non-zero allowance goes down by one; outside nothing.
void use_pause(int player);
// may_pause: outside multiplayer always; in it not before the game runs (lobby state 8 or lower), then only
// for a human slot with pauses left.
bool may_pause(int player);
