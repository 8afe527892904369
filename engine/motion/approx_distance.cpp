/*
 * Adds finer shift terms to the octagonal estimate; spans of 100 and 100 give 100 + 37 + 4 + 1 - 0
 * = 142.
 */
#include "motion/approx_distance.h"

int32_t approx_distance_high(int32_t ax, int32_t bx, int32_t ay, int32_t by) {
    using namespace approx_distance_detail;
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
