// Direction arithmetic of the simulation.
//
// Directions are 8-bit: 0 up, 64 right, 128 down, 192 left, growing clockwise because the map's y axis
// points down. All trigonometry goes through two constant tables (unit vectors scaled by 256, and the slope
// boundaries between neighbouring directions), so motion is integer arithmetic only and identical on every
// game copy.
#pragma once

#include <cstdint>

struct DirectionVector {
    int32_t x;
    int32_t y;
};

// Unit vector of each direction, scaled by 256.
extern const DirectionVector kDirectionTable[256];

// Slope boundaries (dy * 256 / dx) of the first quadrant; the last entry is 0xFFFFFFFF.
extern const uint32_t kSlopeTable[64];

/*
==========
direction_to_point

Returns the direction from (x1, y1) to (x2, y2). A point straight below gives 128; the same point, or one
straight above, gives 0.
==========
*/
uint8_t direction_to_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

/*
==========
direction_to_vector

Returns the direction's table vector scaled by length / 256 (arithmetic shift, so negative parts round
towards minus infinity).
==========
*/
DirectionVector direction_to_vector(uint8_t direction, int32_t length);

/*
==========
direction_difference

Returns the unsigned angle between two directions, 0..128.
==========
*/
int32_t direction_difference(uint8_t a, uint8_t b);

/*
==========
clamp_turn

Returns the signed difference to - from, limited to -limit..limit, as an 8-bit turn to add to from.
==========
*/
uint8_t clamp_turn(uint8_t from, uint8_t to, uint8_t limit);

/*
==========
clamp_to_cone

Returns the direction moved into the cone of 32 either side of centre (unchanged when already inside).
==========
*/
uint8_t clamp_to_cone(uint8_t direction, uint8_t centre);
