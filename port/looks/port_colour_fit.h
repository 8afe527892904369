// Classic colour tables turned into the linear colour transforms that best reproduce them on the palette.
//
// The classic picture changes colours through 8-bit tables (remaps, blends of a source and a destination,
// the tileset's 32 fog levels); true-colour art cannot be put through a table, so each table becomes the
// least-squares transform over the palette's colours: a 3 x 3 matrix for a remap or fog level, per-channel
// weights of source and destination for a blend, a destination share per blend row, and a table of 32 values
// by luminance for a table of per-colour values. Palette entry 0 (transparent in every picture) is left out
// of every fit; all fits read a palette of 256 entries of red, green, blue and an unread fourth byte.
#pragma once

#include <cstdint>

struct ColourMatrix {
    double m[3][3];
};

// The GPU form of a matrix: three rows of four floats, the fourth 0.
struct ColourMatrixRows {
    float row[3][4];
};

struct BlendFit {
    float source[3];          // the source colour's weight per channel, at least 0
    float destination_share;  // the share of the destination that shows through, 0 to 1
};

inline constexpr int kFogLevels      = 32;
inline constexpr int kLuminanceBins  = 32;
inline constexpr int kPaletteEntries = 256;

ColourMatrix identity_colour_matrix();
// fit_remap_matrix: M with colour(table[i]) ~ M colour(i) over the entries of positive weight (weighted least
// squares with a small ridge); the identity when the palette gives no solvable fit.
ColourMatrix fit_remap_matrix(const uint8_t* palette, const uint8_t remap[256], const double weights[256]);
// fit_blend_table: the blend fit of a table of `rows` whole rows of 256 bytes (row: source, column:
// destination).
BlendFit fit_blend_table(const uint8_t* palette, const uint8_t* table, int rows);
// fit_blend_rows: the destination share of each of the 256 rows of a 65,536-byte blend table; layout kind 2
// keeps a row's results at row x 256 + k, any other kind at k x 256 + row.
void fit_blend_rows(const uint8_t* palette, const uint8_t* table, int layout_kind, float out[256]);
// build_luminance_table: 32 values by luminance from one value per palette entry: each bin the mean of the
// nearest bin that has entries (the lower first on a tie), 0 when none has.
void build_luminance_table(const uint8_t* palette, const int16_t values[256], float out[kLuminanceBins]);
// matrix_rows_with_strength: the rows of I + strength (M - I).
ColourMatrixRows matrix_rows_with_strength(const ColourMatrix& matrix, float strength);
// fit_fog_matrices: the 32 fog levels of a tileset's 8,192-byte shading table at `strength`: levels 0 to 30
// fitted with the weights while the fog is on, level 31 (and every level with the fog off) the identity.
void fit_fog_matrices(const uint8_t* palette, const uint8_t* shading, const double weights[256], bool fog_on,
                      float strength, ColourMatrixRows out[kFogLevels]);
// remap_fit_weights / sprite_fog_weights: 1 for entries 1 to 255, the player-colour entries 8 to 15 left out
// of the remap fit (the team colour draws them).
void remap_fit_weights(double out[256]);
void sprite_fog_weights(double out[256]);
// terrain_fog_weights: the terrain's fog fit weighs each entry by how often the tileset's mini-tile
// pictures (64 bytes each) show it, counting from 1; entry 0 (clear) weighs 0.
void terrain_fog_weights(const uint8_t* minitiles, int32_t count, double out[256]);
