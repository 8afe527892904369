// Palette blend tables: translucent drawing in a 256-colour picture.
//
// For a source pixel s over a destination pixel d a 256 × 256 table names the palette colour closest to
// their mix. Three mix tables (the column's share 1/8, 2/8 and 3/8) serve the eight translucency levels;
// the transparency table draws s and leaves d where s is 0; the blend-setting table is a transparency table
// in which one chosen colour's row blends instead, so that one colour of a picture shows through. Tables
// are rebuilt only when the palette really changes, since a build is some 195,000 nearest-colour searches;
// tables made again after a free from the colours of the last build (the next game's start) are copied.
#pragma once

#include <cstdint>

#include "video/vidinimo.h"

inline constexpr int kBlendTableSize = 65536;
inline constexpr int kBlendLevels    = 8;

struct BlendConfig {
    const uint8_t* percentages;  // the levels whose tables are wanted, as percentages
    int            percentage_count;
    const uint8_t* excluded;  // palette indexes that a mix never results in
    int            excluded_count;
    uint32_t       bits;  // 0x1 the transparency table, 0x4 the blend-setting table
};

// The level 0..7 of a percentage (clamped to 0..100).
int blend_level(int percentage);

void blend_tables_init(const PaletteEntry* palette, const BlendConfig* config);
// blend_tables_set_palette: rebuilds when the palette differs from the last one; true when it did.
bool blend_tables_set_palette(const PaletteEntry* palette, const BlendConfig* config);
void blend_tables_free();
/*
 build_blend_table: fills mix table n (1..7, the column's share n/8) for the palette, allocating it when
 none is given; excluded colours are never a result.
*/
uint8_t* build_blend_table(uint8_t* table, const PaletteEntry* palette, int n,
                           const uint8_t* excluded = nullptr, int excluded_count = 0);
// The nearest palette colour of a mix as the bucket search finds it, for the table built last (tests).
uint8_t blend_search_nearest(int red, int green, int blue);

void set_blend_setting(int percentage, uint8_t colour, int which);
void set_blend_level(int percentage, int which);

// The tables themselves (null until made): mix table 1..3, the transparency table.
const uint8_t* blend_table(int n);
const uint8_t* transparency_table();
// The blend-setting table refreshed for setting 0 or 1.
const uint8_t* blend_setting_table(int which);

// blend_blit: modes 4 (which 0) and 5 (which 1) of the dialog blits.
void blend_blit(uint8_t* destination, const uint8_t* source, int width, int height, int destination_pitch,
                int source_pitch, int which);
// blend_pixel: what level_blit makes of one source pixel over one destination pixel (without the tables,
// the destination below level 4, else the source).
uint8_t blend_pixel(uint8_t source, uint8_t destination, int level);
// level_blit: mode 3, translucent by a level 0..7 (0 draws nothing).
void level_blit(uint8_t* destination, const uint8_t* source, int width, int height, int destination_pitch,
                int source_pitch, int level);
