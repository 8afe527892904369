#include "motion/approx_distance.h"

namespace {

struct Spans {
    uint32_t big;
    uint32_t small;
};

// Signed 32-bit |a - b| as the classic code computed it: the difference wraps, and the one value whose
// negation overflows (INT32_MIN) stays as it is. Unsigned arithmetic keeps that free of undefined behaviour.
uint32_t wrapped_abs_difference(int32_t a, int32_t b) {
    uint32_t d = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    if (static_cast<int32_t>(d) < 0) {
        d = 0u - d;
    }
    return d;
}

Spans spans_of(int32_t ax, int32_t bx, int32_t ay, int32_t by) {
    uint32_t dx = wrapped_abs_difference(ax, bx);
    uint32_t dy = wrapped_abs_difference(ay, by);
    // The classic comparisons are signed.
    if (static_cast<int32_t>(dx) < static_cast<int32_t>(dy)) {
        return {dy, dx};
    }
    return {dx, dy};
}

bool small_is_significant(const Spans& s) {
    return static_cast<int32_t>(s.big >> 2) < static_cast<int32_t>(s.small);
}

}  // namespace

int32_t approx_distance(int32_t ax, int32_t bx, int32_t ay, int32_t by) {
    const Spans s = spans_of(ax, bx, ay, by);
    if (!small_is_significant(s)) {
        return static_cast<int32_t>(s.big);
    }
    const uint32_t small3 = 3u * s.small;
    const uint32_t r      = s.big + (small3 >> 3) + (small3 >> 8) - (s.big >> 6) - (s.big >> 4);
    return static_cast<int32_t>(r);
}

int32_t approx_distance_high(int32_t ax, int32_t bx, int32_t ay, int32_t by) {
    const Spans    s      = spans_of(ax, bx, ay, by);
    const uint32_t small3 = 3u * s.small;
    uint32_t       r;
    if (small_is_significant(s)) {
        r = s.big + (small3 >> 3) + (small3 >> 6) + (small3 >> 8) - (s.big >> 7);
    } else {
        r = s.big + (s.big >> 5) + (small3 >> 8);
    }
    return static_cast<int32_t>(r);
}
