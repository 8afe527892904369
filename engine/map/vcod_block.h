// The program's built-in map validation block, made by a documented generator rather than stored.
//
// A map's "VCOD" section passes when its evaluation over the player set-up equals this block's. Blocks of
// other map makers are accepted whenever they are well formed, so the values here only decide what the
// program and its tools write: 256 seeds from the classic random generator (seed = seed x 214013 + 2531011,
// bits 16..30 of each step; two steps make one word, the first in the high half) started at 0x56434F44
// ("VCOD"), then 16 operations that use each of 0..7 and never undo one another: the plain order 0..7
// twice cancels out (xor, add and subtract give back xor, three seed lookups are one, a left rotation
// undoes itself against the right one, and the second round undoes the first), so that block gave 0 for
// every map and passed any block that also gives 0. Here additions sit between the xors and the
// rotations, so the result depends on every word of the player set-up, in order.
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
    constexpr uint8_t kOperations[16] = {1, 6, 3, 0, 4, 1, 7, 5, 2, 6, 0, 3, 1, 7, 4, 2};
    for (uint32_t i = 0; i < 16; ++i) {
        out[kVcodSeedBytes + i] = kOperations[i];
    }
}
