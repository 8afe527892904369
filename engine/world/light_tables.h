// The tileset's colour tables as the 8-bit renderer reads them: seven light tables (colour remaps for glowing
// and tinted effects), the fog's shading table, an identity remap, the brightness of each palette colour and
// the map of palette indexes that cycle. The map's tileset loader (map/light.h) fills them.
#pragma once

#include <cstdint>

inline constexpr int kLightTableCount = 7;

struct LightTable {
    int32_t  number;  // 1..7
    uint8_t* table;   // (rows + 1) x 256: a row of zeros, then the picture's rows
    char     stem[13];
    int32_t  rows;
};
extern LightTable light_tables[kLightTableCount];

inline constexpr int kShadingRows = 32;
extern uint8_t       shading_table[kShadingRows * 256];
extern uint8_t       identity_remap[256];
extern uint8_t       intensity_table[256];
// The cycling-colour map (entry 1 for a palette index of a cycling range), or null while none is built.
extern uint8_t* cycling_colour_map;

// light_table: the rows of light table n (1..7: "ofire", "gfire", "bfire", "bexpl", "trans50", "red",
// "green") of the tileset, or null while the tileset's tables are not loaded.
const uint8_t* light_table(int n);
// dark_table: the tileset's 32 rows of 256 bytes, or null while shading_table_loaded is false.
const uint8_t* dark_table();
// brightness_levels: per palette colour (77 R + 151 G + 28 B + 4096) >> 13, 0 to 8, of the tileset's palette
// (all 0 before a tileset is loaded); the cloak blitters' threshold and the warp blitters' offset.
const uint8_t* brightness_levels();
// Whether the tileset's shading picture is in shading_table (the loader sets it, the tables' freeing clears
// it).
extern bool shading_table_loaded;
