// The tileset's colour tables for the 8-bit renderer: seven light tables (colour remaps for glowing and
// tinted effects), the fog's shading table, an identity remap, the map of palette indexes that cycle, and
// the search for the nearest palette colour that does not cycle.
//
// Each light table is a picture whose rows are 256-entry remaps. The picture comes from the install (or a
// mod), so its width is read from the file: a narrower picture keeps the identity past its last column
// rather than letting a remap read beyond its row.
#pragma once

#include <cstdint>
#include <string>

#include "port/formats/port_kovelbmp.h"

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
// dark_table: the tileset's 32 rows of 256 bytes, or null.
const uint8_t* dark_table();
// brightness_levels: per palette colour (77 R + 151 G + 28 B + 4096) >> 13, 0 to 8, of the tileset's palette
// (all 0 before a tileset is loaded); the cloak blitters' threshold and the warp blitters' offset.
const uint8_t* brightness_levels();
// load_light_tables: the seven tables of the tileset stem; false with the file's name in *error when one is
// missing or no picture.
bool load_light_tables(const KovelPaletteEntry* palette, const char* stem, std::string* error);
void free_light_tables();
// load_shading_table: "Tileset\<stem>\dark.pcx" into the shading table, row 31 the identity.
bool load_shading_table(const KovelPaletteEntry* palette, const char* stem, std::string* error);
void reset_identity_remap();
void build_cycling_colour_map();
void free_cycling_colour_map();
// nearest_steady_colour: the index 1..255 that does not cycle nearest to colour (red bits 0..7, green 8..15,
// blue 16..23); ties keep the lower index; 0 when every index cycles.
uint8_t nearest_steady_colour(const KovelPaletteEntry* palette, uint32_t colour);
