// Building the regions of a map from its tile flags.
//
// The build classifies every tile, carves the map into small rectangles grown a little by flooding, merges
// tiny regions until their number is manageable, links neighbours, numbers the connected groups, splits the
// partly walkable tiles at mini-tile resolution and traces the obstacle contours. It is deterministic: the
// same map gives the same ids, groups and lists on every run and machine (no recursion, no hash order, no
// floating point).
#pragma once

#include <cstdint>

// The refusal of a map whose obstacles are too fragmented to be cut into regions.
inline constexpr int  kTooManyObstructionsCode = 0x61;
inline constexpr char kTooManyObstructionsText[] =
    "The map could not be loaded because it had too many obstructions. Try widening corridors and reducing "
    "the number of small nooks and crannies to correct the problem.\n\n";

/*
==========
build_path_regions

Builds the pathing block of the current map (width and height in tiles, one flag word per tile, row by
row). Returns true when the map is usable; false when it was refused, after reporting the error.
==========
*/
bool build_path_regions(int32_t width, int32_t height, const uint32_t* tile_flags);

// The reason of the last refusal, for logs and tests ("" after a successful build).
const char* path_build_refusal();
