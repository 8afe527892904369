// The millisecond clock of what the player sees and does: the dialogs' timers, clicks and animations, the
// cursor's frames and a pause's length. Its source is the system's tick count; tests and tools give their
// own so that a run sees the same times every time. Never game state: the game counts logic frames.
#pragma once

#include <cstdint>

uint32_t dialog_ticks();
// set_dialog_clock: the clock's source (null: the system's tick count again).
void set_dialog_clock(uint32_t (*clock)());
