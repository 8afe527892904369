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

}  // namespace
