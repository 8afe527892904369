// The allocation probe: a developer's tool for finding game state that snapshots miss. With
// VANTRELL_SNAPPROBE=a,b it records, between game frames a and b, which heap blocks the game's thread makes
// and which stay alive, grouped by where they were made, and which bytes of the classic data image, of the
// wide globals and of the program's other writable sections change. A block that lives across frames, or
// a global that changes during play, and that no state region covers, is a candidate for registration.
// "snapprobe.txt" in the data folder is written once, at frame b. Off unless both frames are given and
// a < b.
#pragma once

#include <cstdint>

// snapprobe_frame: called by the catch-up step after each logic frame, just before the rewind self-test.
void snapprobe_frame();

// snapprobe_enabled: reads the variable on its first call (from whichever hook comes first, on any thread)
// and takes that thread as the probed one; then true when the probe is on and the caller is that thread.
bool snapprobe_enabled();

// read_snapprobe_setting: frames a and b of a setting, true only when both were read and a < b.
bool read_snapprobe_setting(const char* text, uint32_t* a, uint32_t* b);

// restart_snapprobe: the probe started again with the setting, on the calling thread, its blocks and copies
// forgotten (tests; null turns it off).
void restart_snapprobe(const char* setting);
