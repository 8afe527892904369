/*
 * Checks the fits that turn palette index tables into small colour transforms: 3x3 matrices for
 * remaps, matrices per level for fog, shares for blends and a binned table over luminance. The
 * tests build palettes and tables whose right answer is known beforehand, run the fit and compare
 * within a tolerance. Palettes hold 256 entries of four bytes, of which the first three are the
 * colour. The degenerate inputs, such as an all-black palette or weights of 0, must give a defined
 * result.
 */
#include "port/looks/port_colour_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A palette of varied colours: every channel takes its own step through the entries.
std::vector<uint8_t> varied_palette() {
    // The multipliers 37 and 101 are odd, so modulo 256 each channel takes every value from 0 to
    // 255 once, in its own order. Entry 2, for example, is (2, 74, 219). The fourth byte stays 0.
    std::vector<uint8_t> p(256 * 4);
    for (int i = 0; i < 256; ++i) {
        p[4 * i]     = static_cast<uint8_t>(i);
        p[4 * i + 1] = static_cast<uint8_t>((i * 37) & 0xFF);
        p[4 * i + 2] = static_cast<uint8_t>((i * 101 + 17) & 0xFF);
    }
    return p;
}

// A tolerance of 0 demands exactly 1 on the diagonal and 0 elsewhere, which the degenerate cases
// use to tell an untouched identity from a fit that merely comes close.
void expect_identity(const ColourMatrix& m, double tolerance, const char* what) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(m.m[r][c], r == c ? 1.0 : 0.0, tolerance) << what << " [" << r << "][" << c << "]";
        }
    }
}

TEST(ColourFit, AnIdentityRemapIsTheIdentityAndADegeneratePaletteKeepsIt) {
    const auto palette = varied_palette();
    uint8_t    identity[256];
    for (int i = 0; i < 256; ++i) {
        identity[i] = static_cast<uint8_t>(i);
    }
    double weights[256];
    remap_fit_weights(weights);
    expect_identity(fit_remap_matrix(palette.data(), identity, weights), 1e-3, "identity table");
    sprite_fog_weights(weights);
    expect_identity(fit_remap_matrix(palette.data(), identity, weights), 1e-3, "identity table, fog weights");

    // Nothing to fit: every entry black, or every weight 0.
    const std::vector<uint8_t> black(256 * 4, 0);
    // Sending every entry to entry 5 is far from an identity table, so an identity result can't
    // come from the table itself. With the varied palette, only the zero weights keep the matrix
    // from following it.
    uint8_t                    to_five[256];
    for (uint8_t& v : to_five) {
        v = 5;
    }
    expect_identity(fit_remap_matrix(black.data(), to_five, weights), 0, "a black palette");
    const double none[256] = {};
    expect_identity(fit_remap_matrix(palette.data(), to_five, none), 0, "no weight");
}

TEST(ColourFit, ARemapFitReproducesALinearTable) {
    // A palette built of colours whose halves also lie in the palette: the table "half as bright" is exact.
    std::vector<uint8_t> palette(256 * 4, 0);
    uint8_t              half[256];
    // Clearing the low bit makes each channel even, so halving loses nothing. For i = 3 the colour
    // is (6, 222, 128), and entry 131 holds (3, 111, 64).
    for (int i = 1; i < 128; ++i) {
        const uint8_t rgb[3] = {static_cast<uint8_t>(2 * i), static_cast<uint8_t>((i * 74) & 0xFE),
                                static_cast<uint8_t>((i * 202 + 34) & 0xFE)};
        for (int c = 0; c < 3; ++c) {
            palette[4 * i + c]         = rgb[c];
            palette[4 * (i + 128) + c] = static_cast<uint8_t>(rgb[c] / 2);
        }
        half[i]       = static_cast<uint8_t>(i + 128);
        // The upper entries map to themselves, which contradicts halving. Their weights are
        // therefore set to 0 below, so that only the lower half shapes the fit.
        half[i + 128] = static_cast<uint8_t>(i + 128);
    }
    // The loop starts at 1, so entries 0 and 128 stay black. Black halved is black, and mapping
    // both to themselves keeps the table exact.
    half[0]   = 0;
    half[128] = 128;
    double weights[256];
    sprite_fog_weights(weights);
    for (int i = 128; i < 256; ++i) {
        weights[i] = 0;
    }
    const ColourMatrix m = fit_remap_matrix(palette.data(), half, weights);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(m.m[r][c], r == c ? 0.5 : 0.0, 5e-3) << r << " " << c;
        }
    }
}

TEST(ColourFit, FogLevelsFollowTheStrength) {
    const auto           palette = varied_palette();
    std::vector<uint8_t> shading(32 * 256);
    for (int level = 0; level < 32; ++level) {
        for (int i = 0; i < 256; ++i) {
            // Level 0 keeps each index and higher levels pull it towards 0: entry 200 becomes 100
            // at level 16. Level 31 leaves only indices 0 to 7, so an identity matrix there can't
            // be the outcome of a fit.
            shading[level * 256 + i] = static_cast<uint8_t>(i * (32 - level) / 32);
        }
    }
    double weights[256];
    sprite_fog_weights(weights);
    ColourMatrixRows none[kFogLevels], classic[kFogLevels], doubled[kFogLevels], off[kFogLevels];
    fit_fog_matrices(palette.data(), shading.data(), weights, true, 0.0f, none);
    fit_fog_matrices(palette.data(), shading.data(), weights, true, 1.0f, classic);
    fit_fog_matrices(palette.data(), shading.data(), weights, true, 2.0f, doubled);
    fit_fog_matrices(palette.data(), shading.data(), weights, false, 1.0f, off);
    bool some_level_shades = false;
    for (int level = 0; level < kFogLevels; ++level) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                // In the fourth column r never equals c, so the expected value there is 0.
                const float identity = r == c ? 1.0f : 0.0f;
                EXPECT_FLOAT_EQ(none[level].row[r][c], identity) << "hd.fog 0, level " << level;
                EXPECT_FLOAT_EQ(off[level].row[r][c], identity) << "fog off, level " << level;
                // Strength scales the distance from the identity, not the matrix: a diagonal value
                // of 0.8 at strength 1 has to be 0.6 at strength 2.
                EXPECT_NEAR(doubled[level].row[r][c] - identity, 2 * (classic[level].row[r][c] - identity),
                            1e-5)
                    << "hd.fog 2 doubles the deviation, level " << level;
                if (level == 31) {
                    EXPECT_FLOAT_EQ(classic[level].row[r][c], identity) << "level 31 is never fitted";
                }
                // Gathered over all levels, because the comparisons above would also hold if every
                // matrix were the identity.
                some_level_shades =
                    some_level_shades || std::fabs(classic[level].row[r][c] - identity) > 0.1f;
            }
            EXPECT_EQ(classic[level].row[r][3], 0.0f);
        }
    }
    EXPECT_TRUE(some_level_shades) << "the fitted levels darken";
}

TEST(ColourFit, BlendsOfOnlyTheDestinationOrOnlyTheSource) {
    const auto           palette = varied_palette();
    std::vector<uint8_t> destination(256 * 256), source(256 * 256);
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            // The row i is the source index and the column j the destination index, so this table
            // ignores the source and the next one ignores the destination.
            destination[i * 256 + j] = static_cast<uint8_t>(j);
            source[i * 256 + j]      = static_cast<uint8_t>(i);
        }
    }
    struct Case {
        const char*                 what;
        const std::vector<uint8_t>* table;
        // The first three values are the expected source share of each channel, the fourth the
        // expected destination share.
        float                       fit[4];
    };
    const Case cases[] = {
        {"always the destination", &destination, {0, 0, 0, 1}},
        {"always the source", &source, {1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        const BlendFit fit = fit_blend_table(palette.data(), c.table->data(), 256);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(fit.source[ch], c.fit[ch], 1e-5) << c.what << " channel " << ch;
        }
        EXPECT_NEAR(fit.destination_share, c.fit[3], 1e-5) << c.what;
    }
    // Row shares: a row that keeps the palette's colours shows it all; a row of one colour none.
    float shares[256];
    fit_blend_rows(palette.data(), destination.data(), 1, shares);  // row j, column k at k x 256 + j: j
    EXPECT_NEAR(shares[3], 0.0f, 1e-6) << "every result of row 3 is entry 3";
    fit_blend_rows(palette.data(), destination.data(), 2, shares);  // row j at j x 256 + k: k
    EXPECT_NEAR(shares[3], 1.0f, 1e-6);
    const std::vector<uint8_t> black(256 * 4, 0);
    fit_blend_rows(black.data(), destination.data(), 2, shares);
    // The previous call left 1 in this element, so the 0 must have been written by this one.
    EXPECT_EQ(shares[3], 0.0f) << "a palette without variance";
}

TEST(ColourFit, LuminanceBinsTakeTheNearestFilledBinTheLowerFirst) {
    // Entries 1 to 100 grey 41 (bin 5), 101 to 255 grey 74 (bin 9); entry 0 is left out.
    std::vector<uint8_t> palette(256 * 4, 255);
    int16_t              values[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t level = i <= 100 ? 41 : 74;
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = level;
        values[i]                                                = static_cast<int16_t>(i <= 100 ? 10 : -30);
    }
    // Entry 0 is grey 41 as well. If it counted, the mean of bin 5 would be 31000 / 101, about
    // 307, instead of 10.
    values[0] = 30000;
    float table[kLuminanceBins];
    build_luminance_table(palette.data(), values, table);
    for (int b = 0; b < kLuminanceBins; ++b) {
        // Bins 0 to 4 and 6 are nearest to bin 5, and bin 8 and those from 10 up to bin 9. Bin 7
        // is two away from both, which tests the tie.
        const float expected = b <= 7 ? 10.0f : -30.0f;
        EXPECT_FLOAT_EQ(table[b], expected)
            << "bin " << b << (b == 7 ? ": as near to 5 as to 9, the lower" : "");
    }
    // All entries in one bin: its mean everywhere.
    for (int i = 1; i < 256; ++i) {
        // Entry 0 keeps its grey 41 and its value of 30000, so counting it would fill bin 5 and
        // spoil the single mean.
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = 200;
        values[i]                                                = static_cast<int16_t>(i % 2 == 0 ? 4 : 8);
    }
    build_luminance_table(palette.data(), values, table);
    for (int b = 0; b < kLuminanceBins; ++b) {
        // Entries 1 to 255 hold 127 even indices with value 4 and 128 odd ones with value 8, which
        // gives 1532 / 255, about 6.008.
        EXPECT_NEAR(table[b], (127 * 4 + 128 * 8) / 255.0f, 1e-4) << "bin " << b;
    }
}

}  // namespace
