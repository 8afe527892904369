// The rewind self-test: a developer's proof that rewinding is exact. With VANTRELL_SNAPTEST set, a game (or
// a replay) takes a snapshot every 120 frames into set 0, and every `every` frames jumps back `back` frames
// by restoring one, then plays those frames again. On the second pass every frame's state hash is compared
// with the first pass's, and every frame that holds a snapshot is compared byte for byte with it. A
// difference means that some state escaped the snapshots (a table not registered as game state) or that a
// restore left something behind. Findings go to "snaptest.txt", "snapstate.txt" and "snapdiff.txt" in the
// data folder. Nothing of it runs without the variable.
//
// The setting is "every,back[,dump frame]" (defaults 1200, 600 and every - back + 120); settings that are
// zero or go back as far as `every` keep the defaults. Each game starts the test again: a second game of
// one run is compared with itself, never with the first.
#pragma once

#include <cstdint>

// snaptest_frame: called by the catch-up step after each logic frame, after the allocation probe's hook.
void snaptest_frame();

struct SnaptestSettings {
    uint32_t every      = 1200;
    uint32_t back       = 600;
    uint32_t dump_frame = 0;  // 0: every - back + 120, fixed at the first recorded frame
};
// read_snaptest_setting: whether the text turns the test on (missing or empty: off), with the settings it
// gives.
bool read_snaptest_setting(const char* text, SnaptestSettings* settings);

// reset_snaptest: the test's whole state forgotten and its variable read again at the next frame (tests).
void reset_snaptest();
