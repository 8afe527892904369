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
inline uint32_t wrapped_abs_difference(int32_t a, int32_t b) {
    uint32_t d = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    if (static_cast<int32_t>(d) < 0) {
        d = 0u - d;
    }
    return d;
}

inline Spans spans_of(int32_t ax, int32_t bx, int32_t ay, int32_t by) {
    uint32_t dx = wrapped_abs_difference(ax, bx);
    uint32_t dy = wrapped_abs_difference(ay, by);
    // The classic comparisons are signed.
    if (static_cast<int32_t>(dx) < static_cast<int32_t>(dy)) {
        return {dy, dx};
    }
    return {dx, dy};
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
    const Spans s = spans_of(ax, bx, ay, by);
    if (!small_is_significant(s)) {
        return static_cast<int32_t>(s.big);
    }
    const uint32_t small3 = 3u * s.small;
    const uint32_t r      = s.big + (small3 >> 3) + (small3 >> 8) - (s.big >> 6) - (s.big >> 4);
    return static_cast<int32_t>(r);
}

/*
==========
approx_distance_high

The second, slightly longer estimate (same arguments). Only a mover that leads a moving target uses it.
==========
*/
int32_t approx_distance_high(int32_t ax, int32_t bx, int32_t ay, int32_t by);
