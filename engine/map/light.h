// The loading of the tileset's colour tables for the 8-bit renderer (world/light_tables.h holds them): the
// seven light tables, the fog's shading table, the identity remap and the map of palette indexes that cycle,
// and the search for the nearest palette colour that does not cycle.
//
// Each light table is a picture whose rows are 256-entry remaps. The picture comes from the install (or a
// mod), so its width is read from the file: a narrower picture keeps the identity past its last column
// rather than letting a remap read beyond its row.
#pragma once

#include <cstdint>
#include <string>

#include "port/formats/port_kovelbmp.h"
#include "world/light_tables.h"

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
