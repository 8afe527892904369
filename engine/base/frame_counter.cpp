/*
 * Holds two counters of game time, both zero at start.
 */
#include "base/frame_counter.h"

uint32_t frame_counter        = 0;
uint32_t elapsed_game_seconds = 0;

uint32_t game_frame_count() {
    return frame_counter;
}
