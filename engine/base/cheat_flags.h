// The cheat-flag word of a single-player game: one bit per cheat code that is on (game/cheats.h holds the
// codes, the bits and what turning one on or off does). The world's folders below the game read it here to
// build faster, spend no energy or skip requirements; it is game state, changed only by the cheat-flag
// command, so that a game and its replay see each change at the same frame.
#pragma once

#include <cstdint>

extern uint32_t cheat_flag_word;

// The cheat-flag word (the memory-address triggers read and write it too).
uint32_t cheat_flags();
void     set_cheat_flags(uint32_t flags);
