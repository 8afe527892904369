#include "engine/motion/approx_distance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct DistanceCase {
    int32_t ax, ay, bx, by;
    int32_t plain;
    int32_t high;
};

// Hand-worked values: the axes, small exactly a quarter of big (the boundary of the two formulas), the
// diagonals, and a corner-to-corner span of a 1,024-tile map in pixels and in 8.8 fixed point.
const DistanceCase kCases[] = {
    {0, 0, 0, 0, 0, 0},
    {0, 0, 100, 0, 100, 103},
    {0, 0, 0, 100, 100, 103},
    {0, 0, 100, 25, 100, 103},
    {0, 0, 100, 26, 102, 110},
    {0, 0, 3, 4, 5, 5},
    {0, 0, 100, 100, 131, 142},
    {0, 0, 1000, 1000, 1309, 1425},
    {0, 0, 25600, 25600, 33500, 36500},
    {5, 7, 1, 9, 4, 4},
    {0, 0, 32767, 0, 32767, 33790},
    {0, 0, 32767 * 256, 32767 * 256, 10976945, 11959955},
    {-16384, -16384, 16383, 16383, 42879, 46717},
};

TEST(ApproxDistance, MatchesWorkedValuesInEveryArgumentOrder) {
    for (const DistanceCase& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.ax << ", " << c.ay << ") to (" << c.bx << ", " << c.by << ")");
        EXPECT_EQ(approx_distance(c.ax, c.bx, c.ay, c.by), c.plain);
        EXPECT_EQ(approx_distance_high(c.ax, c.bx, c.ay, c.by), c.high);
        // The two points swapped, and the axes swapped.
        EXPECT_EQ(approx_distance(c.bx, c.ax, c.by, c.ay), c.plain);
        EXPECT_EQ(approx_distance(c.ay, c.by, c.ax, c.bx), c.plain);
        EXPECT_EQ(approx_distance_high(c.bx, c.ax, c.by, c.ay), c.high);
        EXPECT_EQ(approx_distance_high(c.ay, c.by, c.ax, c.bx), c.high);
    }
}

TEST(ApproxDistance, ExtremeArgumentsWrapLikeThirtyTwoBitArithmetic) {
    // The difference of the extremes wraps to -1, whose absolute value is 1; the sanitizers see no overflow.
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(approx_distance(lo, hi, 0, 0), 1);
    EXPECT_EQ(approx_distance_high(lo, hi, 0, 0), 1);
    // INT32_MIN apart: the one difference whose negation stays negative; the signed comparisons then take
    // the other span as the larger, as the classic code did.
    EXPECT_EQ(approx_distance(lo, 0, 0, 0), 0);
}

// The estimate as the classic code wrote it, a comparison and a jump at each step, beside the form without
// jumps: they must agree on every argument, the wrapped differences and the signed comparisons included.
int32_t distance_by_jumps(int32_t ax, int32_t bx, int32_t ay, int32_t by) {
    uint32_t dx = static_cast<uint32_t>(ax) - static_cast<uint32_t>(bx);
    if (static_cast<int32_t>(dx) < 0) {
        dx = 0u - dx;
    }
    uint32_t dy = static_cast<uint32_t>(ay) - static_cast<uint32_t>(by);
    if (static_cast<int32_t>(dy) < 0) {
        dy = 0u - dy;
    }
    uint32_t big   = dx;
    uint32_t small = dy;
    if (static_cast<int32_t>(dx) < static_cast<int32_t>(dy)) {
        big   = dy;
        small = dx;
    }
    if (static_cast<int32_t>(big >> 2) >= static_cast<int32_t>(small)) {
        return static_cast<int32_t>(big);
    }
    const uint32_t small3 = 3u * small;
    return static_cast<int32_t>(big + (small3 >> 3) + (small3 >> 8) - (big >> 6) - (big >> 4));
}

TEST(ApproxDistance, AgreesWithTheClassicStepByStepFormEverywhere) {
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    // Edges of the wrap and of the quarter boundary, then points spread over map and 8.8 ranges.
    const int32_t edges[] = {0,  1,     -1,     3,       4,  5,      100, 24,    25,
                             26, 32767, -32768, 1 << 23, lo, lo + 1, hi,  hi - 1};
    for (int32_t a : edges) {
        for (int32_t b : edges) {
            for (int32_t c : edges) {
                ASSERT_EQ(approx_distance(a, b, c, 0), distance_by_jumps(a, b, c, 0))
                    << a << " " << b << " " << c;
                ASSERT_EQ(approx_distance(0, a, b, c), distance_by_jumps(0, a, b, c))
                    << a << " " << b << " " << c;
            }
        }
    }
    uint32_t   state = 7;
    const auto next  = [&state] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    for (int k = 0; k < 200000; ++k) {
        const int      shift = static_cast<int>(next() % 32);
        const int32_t  ax    = static_cast<int32_t>(next() >> shift);
        const uint32_t bits  = next() >> shift;
        const int32_t  bx    = static_cast<int32_t>(k % 3 == 0 ? 0u - bits : bits);
        const int32_t  ay    = static_cast<int32_t>(next() >> shift);
        const int32_t  by    = static_cast<int32_t>(next() >> (31 - shift % 31));
        ASSERT_EQ(approx_distance(ax, bx, ay, by), distance_by_jumps(ax, bx, ay, by))
            << ax << " " << bx << " " << ay << " " << by;
    }
}

}  // namespace
