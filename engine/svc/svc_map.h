// What the engine's lower layers use of the map, its terrain flags and the fog.
//
// The map subsystem fills these records when it loads a map; until it is built they stay empty (a map of
// size 0, which every position lies outside of).
#pragma once

#include <cstdint>
#include <vector>

// --- map size and tile flags (used by sprites, flingies and visibility)
// --------------------------------------

struct MapSize {
    uint16_t width_tiles;
    uint16_t height_tiles;
    int32_t  width_pixels;
    int32_t  height_pixels;
};

// The loaded map's size; all zero while no map is loaded.
extern MapSize map_size;

// set_map_size: the map loader's (and tests') way to set the size in tiles; pixels follow (32 per tile).
void set_map_size(uint16_t width_tiles, uint16_t height_tiles);
