// Whether the program's own rules apply to the games of this run: one byte, read by the mod data's set-up of
// every game and its lookups. The mod data's load at start sets it when a mod's data loads and it stays set
// for the run, so that every game of a modded run plays the mod's rows; a replay or a saved game of such a
// game needs the same mod again.
#pragma once

#include <cstdint>

extern uint8_t mod_rules_on;
