// Classic 8-bit pictures built from the Vividset edition's art.
//
// When only the edition is read, some pictures the engine needs are missing from it, or stored as true
// colour DDS files in other folders or palettes. These builders make the classic PCX and GRP files from
// them: the race consoles from the edition's DDS art, the menu pictures from its SD DDS pictures, the
// dialog frame, tile and arrow graphics of each menu palette by remapping the common ones, and the chat
// room's transparent frame file. Each builder answers none when any input is missing or fails a check,
// and the name mapping then tries its other ways. Buffers are SDL allocations owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/data/port_dds.h"

// The game palette of the first tileset, and which entries are the same in all eight tilesets' palettes
// (only those may stand for a colour of the edition's art, since the console is drawn over every tileset).
struct StaticPalette {
    uint8_t colours[768]{};
    bool    allowed[256]{};
};

enum class LayerPlacement { kScaled, kBottomAligned, kTopLeft };

// write_pcx
// An 8-bit PCX (run-length rows, the byte 12, then the palette) of width x height pixels.
std::vector<uint8_t> write_pcx(const uint8_t* pixels, int width, int height, const uint8_t palette[768]);

// load_static_game_palette
// False when any of the eight tileset palettes is missing or shorter than 1,024 bytes.
bool load_static_game_palette(StaticPalette* out);

// nearest_static_colour
// The allowed entry from 1 to 255 nearest the colour (lowest index on a tie); 0 when none is allowed.
uint8_t nearest_static_colour(const StaticPalette& palette, uint8_t red, uint8_t green, uint8_t blue);

// draw_dds_layer
// Draws "game\<race><name_part>.DDS" into the target; pixels of alpha below 128 leave the target as it was.
bool draw_dds_layer(char race, const char* name_part, LayerPlacement placement, const StaticPalette& palette,
                    uint8_t* target, int width, int height);

// load_glue_palette
// The palette of a menu picture's folder ("glue\<folder>\..."), from that palette folder's tFont.pcx.
bool load_glue_palette(const char* name, uint8_t out[768]);
