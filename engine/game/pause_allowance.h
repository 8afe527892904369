// Each player's pause allowance, part of a game's state: a new game sets it, a saved game keeps it, the
// pause command uses it and the game menu asks it whether its pause button shows.
//
// Every player slot has an allowance of three pauses a game. The classic data kept one for the 8 network
// slots only; with 65-slot games the table covers every slot, so that no slot's pause reads or writes past
// it.
#pragma once

#include <cstdint>

#include "base/player_slot.h"

inline constexpr int kPausesPerGame = 3;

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
