#include "engine/sprites/direction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(DirectionTables, MatchTheirDefinitionsAndCheckpoints) {
    EXPECT_EQ(kDirectionTable[0].x, 0);
    EXPECT_EQ(kDirectionTable[0].y, -256);
    EXPECT_EQ(kDirectionTable[64].x, 256);
    EXPECT_EQ(kDirectionTable[64].y, 0);
    EXPECT_EQ(kDirectionTable[32].x, 181);
    EXPECT_EQ(kDirectionTable[32].y, -181);
    const long double pi = 3.14159265358979323846264338327950288L;
    for (int d = 0; d < 256; ++d) {
        SCOPED_TRACE(d);
        const long double a = 2 * pi * d / 256;
        EXPECT_EQ(kDirectionTable[d].x, std::lround(256 * std::sin(a)));
        EXPECT_EQ(kDirectionTable[d].y, std::lround(-256 * std::cos(a)));
    }

    const uint32_t first[] = {7, 13, 19, 26, 32};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(kSlopeTable[k], first[k]);
    }
    EXPECT_EQ(kSlopeTable[31], 256u);  // tan(pi / 4) is exactly 1: no rounding up
    EXPECT_EQ(kSlopeTable[62], 10429u);
    EXPECT_EQ(kSlopeTable[63], 0xFFFFFFFFu);
    for (int k = 0; k < 63; ++k) {
        if (k == 31) {
            continue;
        }
        SCOPED_TRACE(k);
        EXPECT_EQ(kSlopeTable[k], static_cast<uint32_t>(std::ceil(256 * std::tan((k + 1) * pi / 128))));
    }
}

struct PointCase {
    int32_t x1, y1, x2, y2;
    uint8_t expected;
};

TEST(DirectionToPoint, AxesDiagonalsAndFarPoints) {
    const PointCase cases[] = {
        {10, 10, 10, 10, 0},    // the same point
        {10, 10, 10, 0, 0},     // straight up
        {10, 10, 10, 20, 128},  // straight down
        {10, 10, 20, 10, 64},   // right
        {10, 10, 0, 10, 192},   // left
        // Exact diagonals: a slope of 256 equals entry 31 and is not below it.
        {0, 0, 5, 5, 95},
        {0, 0, 5, -5, 33},
        {0, 0, -5, 5, 161},
        {0, 0, -5, -5, 223},
        // Just past a boundary: slope 7 is entry 0, slope 8 is above it.
        {0, 0, 256, 7, 64},
        {0, 0, 256, 8, 65},
        // Far points on a 1,024-tile map, in pixels and in 8.8 fixed point.
        {0, 0, 32767, 1, 64},
        {0, 0, 1, 32767, 127},
        {0, 0, -1, -32767, 255},
        {0, 0, 256, 32767 * 256, 127},
        // Differences whose slope overflows 32 bits stay at the steepest classic direction.
        {0, 0, 1, 2000000000, 127},
        {0, 0, 1, -2000000000, 1},
        {-2000000000, 0, 2000000000, 1, 64},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")");
        EXPECT_EQ(direction_to_point(c.x1, c.y1, c.x2, c.y2), c.expected);
    }
}

TEST(DirectionToPoint, AgreesWithTheTableVectors) {
    // Pointing along each table vector, from far enough that rounding of the vector cannot tip the result
    // more than one step, must give that direction or a neighbour.
    for (int d = 0; d < 256; ++d) {
        const DirectionVector v = kDirectionTable[d];
        const uint8_t         r = direction_to_point(0, 0, v.x * 64, v.y * 64);
        EXPECT_LE(direction_difference(r, static_cast<uint8_t>(d)), 1) << d;
    }
}

TEST(DirectionArithmetic, VectorsDifferencesTurnsAndCones) {
    EXPECT_EQ(direction_to_vector(64, 100).x, 100);
    EXPECT_EQ(direction_to_vector(64, 100).y, 0);
    EXPECT_EQ(direction_to_vector(0, 100).y, -100);
    EXPECT_EQ(direction_to_vector(192, 3).x, -3);
    // Arithmetic shifts: a small negative part rounds to -1, not 0.
    EXPECT_EQ(direction_to_vector(129, 1).x, -1);
    EXPECT_EQ(direction_to_vector(1, 1).x, 0);
    // 16 pixels ahead in 8.8 fixed point, the form the face-a-direction rule uses.
    EXPECT_EQ(direction_to_vector(32, 4096).x, 181 * 16);

    EXPECT_EQ(direction_difference(0, 128), 128);
    EXPECT_EQ(direction_difference(0, 129), 127);
    EXPECT_EQ(direction_difference(10, 0), 10);
    EXPECT_EQ(direction_difference(250, 5), 11);

    EXPECT_EQ(clamp_turn(0, 100, 10), 10);
    EXPECT_EQ(clamp_turn(100, 0, 10), 246);
    EXPECT_EQ(clamp_turn(0, 5, 10), 5);
    EXPECT_EQ(clamp_turn(0, 128, 10), 246);  // half a turn counts as counter-clockwise
    EXPECT_EQ(clamp_turn(0, 200, 255), 200);

    EXPECT_EQ(clamp_to_cone(64, 64), 64);
    EXPECT_EQ(clamp_to_cone(96, 64), 96);
    EXPECT_EQ(clamp_to_cone(32, 64), 32);
    EXPECT_EQ(clamp_to_cone(100, 64), 96);
    EXPECT_EQ(clamp_to_cone(20, 64), 32);
    EXPECT_EQ(clamp_to_cone(192, 64), 96);  // exactly opposite
    EXPECT_EQ(clamp_to_cone(250, 0), 250);
    EXPECT_EQ(clamp_to_cone(200, 0), 224);
}

}  // namespace
