// Octagonal distance estimates of the simulation.
//
// The engine never takes a square root: distances between points (pixels or 8.8 fixed point) are estimated
// with shifts and additions. Both estimates are part of the lock-step state: every game copy must get the
// same integer for the same arguments, so they are computed in wrapping 32-bit integer arithmetic exactly as
// the classic engine did, never in floating point.
#pragma once

#include <cstdint>

namespace approx_distance_detail {

struct Spans {
    uint32_t big;
    uint32_t small;
};

// Signed 32-bit |a - b| as the classic code computed it: the difference wraps, and the one value whose
// negation overflows (INT32_MIN) stays as it is. Unsigned arithmetic keeps that free of undefined behaviour.
// Without a branch: the region search and the movers take differences of either sign in turn, and a
// mispredicted jump costs more than the few operations of the mask. The mask is all ones for a negative
// difference, and (d ^ mask) - mask is then 0 - d.
inline uint32_t wrapped_abs_difference(int32_t a, int32_t b) {
    const uint32_t d    = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    const uint32_t mask = 0u - (d >> 31);
    return (d ^ mask) - mask;
}

inline Spans spans_of(int32_t ax, int32_t bx, int32_t ay, int32_t by) {
    uint32_t dx = wrapped_abs_difference(ax, bx);
    uint32_t dy = wrapped_abs_difference(ay, by);
    // The classic comparisons are signed. The two spans change places through a mask, again without a jump.
    const uint32_t swap = 0u - static_cast<uint32_t>(static_cast<int32_t>(dx) < static_cast<int32_t>(dy));
    const uint32_t mix  = (dx ^ dy) & swap;
    return {dx ^ mix, dy ^ mix};
}

inline bool small_is_significant(const Spans& s) {
    return static_cast<int32_t>(s.big >> 2) < static_cast<int32_t>(s.small);
}

}  // namespace approx_distance_detail

/*
==========
approx_distance

Returns the estimated distance between (ax, ay) and (bx, by). The two x values come first. Symmetric in the
two points and in the two axes. Inline: the region search and the movers take it in their innermost loops.
==========
*/
inline int32_t approx_distance(int32_t ax, int32_t bx, int32_t ay, int32_t by) {
    using namespace approx_distance_detail;
    const Spans    s      = spans_of(ax, bx, ay, by);
    const uint32_t small3 = 3u * s.small;
    const uint32_t r      = s.big + (small3 >> 3) + (small3 >> 8) - (s.big >> 6) - (s.big >> 4);
    // Both formulas are worked out and one is kept by a mask: which one changes from point to point.
    const uint32_t keep_r = 0u - static_cast<uint32_t>(small_is_significant(s));
    return static_cast<int32_t>(s.big ^ ((s.big ^ r) & keep_r));
}

/*
==========
approx_distance_high

The second, slightly longer estimate (same arguments). Only a mover that leads a moving target uses it.
==========
*/
int32_t approx_distance_high(int32_t ax, int32_t bx, int32_t ay, int32_t by);
