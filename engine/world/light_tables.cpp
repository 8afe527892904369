/*
 * Storage for the colour tables, empty until filled from outside, with read-only getters over it.
 */
#include "world/light_tables.h"

LightTable light_tables[kLightTableCount] = {
    {1, nullptr, "ofire", 0},   {2, nullptr, "gfire", 0}, {3, nullptr, "bfire", 0}, {4, nullptr, "bexpl", 0},
    {5, nullptr, "trans50", 0}, {6, nullptr, "red", 0},   {7, nullptr, "green", 0},
};

uint8_t  shading_table[kShadingRows * 256];
uint8_t  identity_remap[256];
uint8_t  intensity_table[256];
uint8_t* cycling_colour_map = nullptr;

bool shading_table_loaded = false;

const uint8_t* light_table(int n) {
    // Numbers start at 1: 7 reads entry 6, while 0 and 8 give null.
    if (n < 1 || n > kLightTableCount) {
        return nullptr;
    }
    return light_tables[n - 1].table;
}

const uint8_t* brightness_levels() {
    return intensity_table;
}

const uint8_t* dark_table() {
    // The array's address is never null, so only the flag can report missing rows.
    return shading_table_loaded ? shading_table : nullptr;
}
