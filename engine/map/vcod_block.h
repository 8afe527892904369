// The program's built-in map validation block, made by a documented generator rather than stored.
//
// A map's "VCOD" section passes when its evaluation over the player set-up equals this block's. Blocks of
// other map makers are accepted whenever they are well formed, so the values here only decide what the
// program and its tools write: 256 seeds from the classic random generator (seed = seed x 214013 + 2531011,
// bits 16..30 of each step; two steps make one word, the first in the high half) started at 0x56434F44
// ("VCOD"), then the 16 operations 0..7 twice over, so that every operation of the evaluation is used.
// Header-only, so that the fixture tool writes the same block without linking the engine.
#pragma once

#include <cstdint>

inline constexpr uint32_t kVcodBlockLength = 1040;
inline constexpr uint32_t kVcodSeedBytes   = 1024;

inline void make_builtin_vcod_block(uint8_t out[kVcodBlockLength]) {
    uint32_t state = 0x56434F44u;
    auto     step  = [&state]() {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    };
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t high  = step();
        uint32_t low   = step();
        uint32_t word  = (high << 16) ^ low ^ (i << 31);
        out[i * 4 + 0] = static_cast<uint8_t>(word);
        out[i * 4 + 1] = static_cast<uint8_t>(word >> 8);
        out[i * 4 + 2] = static_cast<uint8_t>(word >> 16);
        out[i * 4 + 3] = static_cast<uint8_t>(word >> 24);
    }
    for (uint32_t i = 0; i < 16; ++i) {
        out[kVcodSeedBytes + i] = static_cast<uint8_t>(i % 8);
    }
}
