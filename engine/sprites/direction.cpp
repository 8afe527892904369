/*
 * Works with directions held in one byte, where 256 steps make a full turn clockwise: 0 is up, 64
 * right, 128 down and 192 left on a screen whose y grows downwards. One constant table turns a
 * direction into a vector, and the other is searched to turn a pair of points back into a
 * direction. The turning helpers rely on byte subtraction wrapping at 256, so crossing 0 needs no
 * special case. All the arithmetic is on integers and the functions keep no state, so they can be
 * called in any order.
 */
#include "sprites/direction.h"

// Entry d is (round(256 sin(2 pi d / 256)), round(-256 cos(2 pi d / 256))): y grows downwards, so 0 points
// up. Written out rather than computed so that no floating-point library can change a single step of motion.
const DirectionVector kDirectionTable[256] = {
    {0, -256},    {6, -256},    {13, -256},   {19, -255},   {25, -255},   {31, -254},   {38, -253},
    {44, -252},   {50, -251},   {56, -250},   {62, -248},   {68, -247},   {74, -245},   {80, -243},
    {86, -241},   {92, -239},   {98, -237},   {104, -234},  {109, -231},  {115, -229},  {121, -226},
    {126, -223},  {132, -220},  {137, -216},  {142, -213},  {147, -209},  {152, -206},  {157, -202},
    {162, -198},  {167, -194},  {172, -190},  {177, -185},  {181, -181},  {185, -177},  {190, -172},
    {194, -167},  {198, -162},  {202, -157},  {206, -152},  {209, -147},  {213, -142},  {216, -137},
    {220, -132},  {223, -126},  {226, -121},  {229, -115},  {231, -109},  {234, -104},  {237, -98},
    {239, -92},   {241, -86},   {243, -80},   {245, -74},   {247, -68},   {248, -62},   {250, -56},
    {251, -50},   {252, -44},   {253, -38},   {254, -31},   {255, -25},   {255, -19},   {256, -13},
    {256, -6},    {256, 0},     {256, 6},     {256, 13},    {255, 19},    {255, 25},    {254, 31},
    {253, 38},    {252, 44},    {251, 50},    {250, 56},    {248, 62},    {247, 68},    {245, 74},
    {243, 80},    {241, 86},    {239, 92},    {237, 98},    {234, 104},   {231, 109},   {229, 115},
    {226, 121},   {223, 126},   {220, 132},   {216, 137},   {213, 142},   {209, 147},   {206, 152},
    {202, 157},   {198, 162},   {194, 167},   {190, 172},   {185, 177},   {181, 181},   {177, 185},
    {172, 190},   {167, 194},   {162, 198},   {157, 202},   {152, 206},   {147, 209},   {142, 213},
    {137, 216},   {132, 220},   {126, 223},   {121, 226},   {115, 229},   {109, 231},   {104, 234},
    {98, 237},    {92, 239},    {86, 241},    {80, 243},    {74, 245},    {68, 247},    {62, 248},
    {56, 250},    {50, 251},    {44, 252},    {38, 253},    {31, 254},    {25, 255},    {19, 255},
    {13, 256},    {6, 256},     {0, 256},     {-6, 256},    {-13, 256},   {-19, 255},   {-25, 255},
    {-31, 254},   {-38, 253},   {-44, 252},   {-50, 251},   {-56, 250},   {-62, 248},   {-68, 247},
    {-74, 245},   {-80, 243},   {-86, 241},   {-92, 239},   {-98, 237},   {-104, 234},  {-109, 231},
    {-115, 229},  {-121, 226},  {-126, 223},  {-132, 220},  {-137, 216},  {-142, 213},  {-147, 209},
    {-152, 206},  {-157, 202},  {-162, 198},  {-167, 194},  {-172, 190},  {-177, 185},  {-181, 181},
    {-185, 177},  {-190, 172},  {-194, 167},  {-198, 162},  {-202, 157},  {-206, 152},  {-209, 147},
    {-213, 142},  {-216, 137},  {-220, 132},  {-223, 126},  {-226, 121},  {-229, 115},  {-231, 109},
    {-234, 104},  {-237, 98},   {-239, 92},   {-241, 86},   {-243, 80},   {-245, 74},   {-247, 68},
    {-248, 62},   {-250, 56},   {-251, 50},   {-252, 44},   {-253, 38},   {-254, 31},   {-255, 25},
    {-255, 19},   {-256, 13},   {-256, 6},    {-256, 0},    {-256, -6},   {-256, -13},  {-255, -19},
    {-255, -25},  {-254, -31},  {-253, -38},  {-252, -44},  {-251, -50},  {-250, -56},  {-248, -62},
    {-247, -68},  {-245, -74},  {-243, -80},  {-241, -86},  {-239, -92},  {-237, -98},  {-234, -104},
    {-231, -109}, {-229, -115}, {-226, -121}, {-223, -126}, {-220, -132}, {-216, -137}, {-213, -142},
    {-209, -147}, {-206, -152}, {-202, -157}, {-198, -162}, {-194, -167}, {-190, -172}, {-185, -177},
    {-181, -181}, {-177, -185}, {-172, -190}, {-167, -194}, {-162, -198}, {-157, -202}, {-152, -206},
    {-147, -209}, {-142, -213}, {-137, -216}, {-132, -220}, {-126, -223}, {-121, -226}, {-115, -229},
    {-109, -231}, {-104, -234}, {-98, -237},  {-92, -239},  {-86, -241},  {-80, -243},  {-74, -245},
    {-68, -247},  {-62, -248},  {-56, -250},  {-50, -251},  {-44, -252},  {-38, -253},  {-31, -254},
    {-25, -255},  {-19, -255},  {-13, -256},  {-6, -256},
};

// Entry k is ceil(256 tan((k + 1) pi / 128)) for k = 0..62; the last entry stops every search.
const uint32_t kSlopeTable[64] = {
    7u,   13u,   19u,   26u,   32u,   38u,   45u,   51u,   58u,   65u,   71u,    78u,         85u,
    92u,  99u,   107u,  114u,  122u,  129u,  137u,  146u,  154u,  163u,  172u,   181u,        190u,
    200u, 211u,  221u,  233u,  244u,  256u,  269u,  283u,  297u,  312u,  329u,   346u,        364u,
    384u, 405u,  428u,  452u,  479u,  509u,  542u,  578u,  619u,  664u,  716u,   775u,        844u,
    926u, 1023u, 1141u, 1287u, 1476u, 1726u, 2076u, 2600u, 3471u, 5211u, 10429u, 0xFFFFFFFFu,
};
// Finds the slope in 1/256 units, counts the slope table entries below its magnitude, and offsets
// that count from due right (64) or due left (192). For (0, 0) to (10, 10) the slope is 256, 31
// entries lie below it, and the result is 64 + 31 = 95.
uint8_t direction_to_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x2 == x1) {
        // Keeps dx from being zero in the division below. Two identical points also end here and
        // give 0.
        return y2 > y1 ? 128 : 0;
    }
    // 64-bit so that far points on large maps cannot overflow; the magnitude is capped at the last slope
    // entry, which keeps the result inside the classic range where the classic code could not overflow.
    const int64_t  dy    = static_cast<int64_t>(y2) - y1;
    const int64_t  dx    = static_cast<int64_t>(x2) - x1;
    // Division truncates towards zero, so a slope too shallow to reach 1/256 becomes 0 and gives
    // exactly 64 or 192.
    const int64_t  slope = (dy * 256) / dx;
    const int64_t  mag   = slope < 0 ? -slope : slope;
    const uint32_t key   = mag > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(mag);

    // Number of entries strictly below key.
    int lo = 0;
    // hi is exclusive. The last entry is never below a 32-bit key, so lo ends between 0 and 63.
    int hi = 64;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (kSlopeTable[mid] < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // The slope is positive when dx and dy share a sign, which is clockwise of due right
    // (downwards) and also clockwise of due left (upwards), so one signed count serves both
    // halves. The results span 1 to 127 and 129 to 255, leaving 0 and 128 to the vertical case.
    const int r = slope < 0 ? -lo : lo;
    return static_cast<uint8_t>(x2 > x1 ? r + 64 : r + 192);
}

// Scales the table's 256-long vector to length. The shift rounds towards negative infinity, not
// zero, so opposite components can differ by one: direction 32 with length 10 gives 1810 >> 8 = 7
// for x but -1810 >> 8 = -8 for y.
DirectionVector direction_to_vector(uint8_t direction, int32_t length) {
    const DirectionVector& v = kDirectionTable[direction];
    return {static_cast<int32_t>((static_cast<int64_t>(length) * v.x) >> 8),
            static_cast<int32_t>((static_cast<int64_t>(length) * v.y) >> 8)};
}

// Size of the shorter way round, 0 to 128, the same for either argument order: 250 and 10 give 16,
// since the wrapped difference is 16 one way and 240 the other.
int32_t direction_difference(uint8_t a, uint8_t b) {
    const int32_t d = static_cast<uint8_t>(b - a);
    return d > 128 ? 256 - d : d;
}

// Returns the turn to add to from, not the new direction. A counterclockwise turn comes back
// wrapped, so the caller's sum must wrap to a byte too: from 10 to 250 with limit 5 is -16, cut to
// -5 and returned as 251, and 10 + 251 wraps to 5.
uint8_t clamp_turn(uint8_t from, uint8_t to, uint8_t limit) {
    // Reading the byte as signed picks the shorter way. An exact half turn reads as -128 and so
    // goes counterclockwise.
    int32_t d = static_cast<int8_t>(static_cast<uint8_t>(to - from));
    if (d > limit) {
        d = limit;
    } else if (d < -static_cast<int32_t>(limit)) {
        d = -static_cast<int32_t>(limit);
    }
    return static_cast<uint8_t>(d);
}

// Keeps direction within 32 steps of centre, both edges included, and otherwise returns the nearer
// edge. With centre 240 and direction 20 the difference is -36, so the result is 272 wrapped to
// 16.
uint8_t clamp_to_cone(uint8_t direction, uint8_t centre) {
    const int32_t d = static_cast<int8_t>(static_cast<uint8_t>(centre - direction));
    if (d == -128) {
        // The one difference without a signed opposite: the classic code moved it by a fixed -96, which
        // lands on the cone's clockwise edge.
        return static_cast<uint8_t>(direction - 96);
    }
    if (d < -32) {
        return static_cast<uint8_t>(centre + 32);
    }
    if (d > 32) {
        return static_cast<uint8_t>(centre - 32);
    }
    return direction;
}
