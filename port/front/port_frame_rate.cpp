/*
 * Counts frames from a starting tick and, once 1000 ms have passed, turns the count into a rate
 * and starts again.
 */
#include "port/front/port_frame_rate.h"

#include <SDL2/SDL.h>

namespace {

uint64_t second_start = 0;  // 0: not begun
uint32_t frames       = 0;
int32_t  figure       = -1;

}  // namespace

void count_frame_for_fps() {
    count_frame_for_fps_at(SDL_GetTicks64());
}

void count_frame_for_fps_at(uint64_t tick_ms) {
    if (second_start == 0) {
        second_start = tick_ms;
    }
    ++frames;
    if (tick_ms - second_start >= 1000) {
        // Scaled by the time really elapsed: 61 frames over 1016 ms give 60.
        figure       = static_cast<int32_t>(uint64_t(frames) * 1000u / (tick_ms - second_start));
        frames       = 0;
        second_start = tick_ms;
    }
}

int32_t frames_per_second() {
    return figure;
}

void reset_frame_rate() {
    second_start = 0;
    frames       = 0;
    figure       = -1;
}
