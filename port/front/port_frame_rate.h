// The presented frames per second, counted once per frame the presenter shows and figured over each whole
// second of presents; the game overlay shows the figure.
#pragma once

#include <cstdint>

// count_frame_for_fps: one more frame presented now (SDL's millisecond tick).
void count_frame_for_fps();
// count_frame_for_fps_at: the same at the given tick (tests drive their own ticks).
void count_frame_for_fps_at(uint64_t tick_ms);
// frames_per_second: the last whole second's figure; -1 before the first whole second.
int32_t frames_per_second();
// reset_frame_rate: no second begun and no figure (tests).
void reset_frame_rate();
