/*
 * Checks the colour-mixing tables built from a 256-colour palette, the nearest-colour search
 * behind them and the blit that uses them. The tables, the search buckets and the blend setting
 * are shared state that outlives a call, so the fixture frees the tables after each test. A search
 * answers from the buckets of the latest build, which makes the order of builds and searches part
 * of what is tested.
 */
#include "engine/dialogs/effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Gives the same palette for the same seed and spread, with each channel from 0 to spread - 1. A
// spread of 64 packs the 256 colours into 4 * 4 * 4 = 64 buckets of side 16, about four to a
// bucket.
std::vector<PaletteEntry> seeded_palette(uint32_t seed, int spread) {
    std::mt19937              random(seed);
    std::vector<PaletteEntry> palette(kPaletteSize);
    for (PaletteEntry& p : palette) {
        p = {static_cast<uint8_t>(random() % spread), static_cast<uint8_t>(random() % spread),
             static_cast<uint8_t>(random() % spread), 0};
    }
    return palette;
}

// The squared distance. No root is taken, so limits compared with it have to be squared too.
int distance(const PaletteEntry& p, int r, int g, int b) {
    return (p.red - r) * (p.red - r) + (p.green - g) * (p.green - g) + (p.blue - b) * (p.blue - b);
}

class BlendTables : public ::testing::Test {
protected:
    void TearDown() override { blend_tables_free(); }
};

TEST_F(BlendTables, CellsAreTheNearestColourWhereTheBucketSearchIsExact) {
    // Dense palettes fill most buckets; a cell is checked when no colour outside its bucket can be
    // nearer than the one found, i.e. the found distance is within the mix's distance to its bucket's walls.
    for (uint32_t seed : {1u, 2u, 3u}) {
        const auto palette = seeded_palette(seed, 64);
        blend_tables_init(palette.data(), nullptr);
        int checked = 0;
        for (int n = 1; n <= 3; ++n) {
            const uint8_t* table = blend_table(n);
            ASSERT_NE(table, nullptr);
            // The steps of 3 and 5 take a sample of the cells. Index 0 is left out because row 0
            // and column 0 just return the other colour.
            for (int j = 1; j < 256; j += 3) {
                for (int k = 1; k < 256; k += 5) {
                    if (j == k) {
                        continue;
                    }
                    // Table n takes n eighths of colour k and the rest of colour j, rounded down:
                    // for n = 2 and reds 10 and 50 the mix is (6 * 10 + 2 * 50) / 8 = 20.
                    const int     r   = ((8 - n) * palette[j].red + n * palette[k].red) / 8;
                    const int     g   = ((8 - n) * palette[j].green + n * palette[k].green) / 8;
                    const int     b   = ((8 - n) * palette[j].blue + n * palette[k].blue) / 8;
                    const uint8_t got = table[j * 256 + k];
                    // The distance from the mix to the closest value outside its bucket. A channel
                    // of 20 lies in 16 to 31, so its nearest outside value is 15, and min(4, 11) +
                    // 1 gives 5.
                    const int     wall =
                        std::min({r % 16, 15 - r % 16, g % 16, 15 - g % 16, b % 16, 15 - b % 16}) + 1;
                    const int found = distance(palette[got], r, g, b);
                    // Skips cells whose colour came from another bucket or lies farther off than
                    // the wall, since a nearer colour could then exist outside the bucket.
                    if ((r / 16 != palette[got].red / 16) || (g / 16 != palette[got].green / 16) ||
                        (b / 16 != palette[got].blue / 16) || found > wall * wall) {
                        continue;
                    }
                    // Starts above the largest possible distance, 3 * 255 * 255 = 195075.
                    int best = 1 << 30;
                    for (int i = 0; i < kPaletteSize; ++i) {
                        best = std::min(best, distance(palette[i], r, g, b));
                    }
                    EXPECT_EQ(found, best) << "n " << n << " cell " << j << ", " << k;
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 100) << "the palettes leave enough exact cells to mean something";
    }
}

// Mixing with colour 0 on either side gives the other colour, and mixing a colour with itself
// gives that colour.
TEST_F(BlendTables, IdentityEdgesDiagonalLevelsAndRebuildsOnlyOnChange) {
    const auto palette = seeded_palette(7, 256);
    blend_tables_init(palette.data(), nullptr);
    for (int n = 1; n <= 3; ++n) {
        const uint8_t* t = blend_table(n);
        for (int k = 0; k < 256; ++k) {
            ASSERT_EQ(t[k], k);
            ASSERT_EQ(t[k * 256], k);
            ASSERT_EQ(t[k * 256 + k], k);
        }
    }
    EXPECT_FALSE(blend_tables_set_palette(palette.data(), nullptr)) << "the same colours build nothing";
    auto changed     = palette;
    // Flipping the lowest bit of one channel is the smallest change there is, and it must already
    // cause a rebuild.
    changed[9].green = static_cast<uint8_t>(changed[9].green ^ 1);
    EXPECT_TRUE(blend_tables_set_palette(changed.data(), nullptr));
    // The levels fit percent * 7 / 100 rounded down and held within 0 to 7: 14 gives 0.98 and so
    // 0, 15 gives 1.05 and so 1, and 50 gives 3.5 and so 3.
    const struct { int percent, level; } levels[] = {{50, 3}, {100, 7}, {14, 0}, {15, 1}, {-20, 0}, {400, 7}};
    for (const auto& l : levels) {
        EXPECT_EQ(blend_level(l.percent), l.level) << l.percent;
    }
}

// Tables made again after a free (each game's start) are copied from the last build only when the colours
// and the colours left out are the same: every step's tables and nearest searches are those of a fresh build.
TEST_F(BlendTables, TablesMadeAgainAreThoseOfAFreshBuildOfTheirOwnColours) {
    const std::vector<uint8_t> none;
    const std::vector<uint8_t> two = {5, 9};
    const struct {
        const char*                 what;
        uint32_t                    seed;
        const std::vector<uint8_t>& left_out;
    } steps[] = {
        {"the first build", 1, none}, {"the same colours again", 1, none},
        {"other colours", 2, none},   {"the first colours, two of them left out", 1, two},
        {"the same again", 1, two},   {"the first colours, none left out", 1, none},
    };
    const uint8_t levels[] = {15, 30, 50};  // levels 1, 2 and 3: every mix table
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto        palette = seeded_palette(step.seed, 256);
        const BlendConfig config{levels, 3, step.left_out.data(), static_cast<int>(step.left_out.size()),
                                 0x1};
        // The nearest colours of a few mixes as a build from these colours finds them, before another
        // palette's build leaves its buckets behind.
        std::vector<uint8_t> fresh(kBlendTableSize);
        // This build is wanted for its buckets: the searches below answer from them and become the
        // expected values.
        build_blend_table(fresh.data(), palette.data(), 2, config.excluded, config.excluded_count);
        const int mixes[][3] = {{0, 0, 0}, {120, 40, 200}, {255, 255, 255}, {33, 180, 90}};
        uint8_t   nearest[4];
        for (int i = 0; i < 4; ++i) {
            nearest[i] = blend_search_nearest(mixes[i][0], mixes[i][1], mixes[i][2]);
        }
        const auto other = seeded_palette(step.seed + 100, 256);
        // Puts another palette's colours in the buckets, so that the init below cannot pass on
        // what the previous build left there.
        build_blend_table(fresh.data(), other.data(), 1);

        blend_tables_free();
        blend_tables_init(palette.data(), &config);
        for (int n = 1; n <= 3; ++n) {
            build_blend_table(fresh.data(), palette.data(), n, config.excluded, config.excluded_count);
            ASSERT_NE(blend_table(n), nullptr);
            EXPECT_EQ(std::memcmp(blend_table(n), fresh.data(), kBlendTableSize), 0) << "table " << n;
        }
        // The comparison loop has just filled the buckets from the right palette again, so they
        // are overwritten once more before the search is checked after an init.
        build_blend_table(fresh.data(), other.data(), 1);
        blend_tables_free();
        blend_tables_init(palette.data(), &config);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(blend_search_nearest(mixes[i][0], mixes[i][1], mixes[i][2]), nearest[i]) << "mix " << i;
        }
        int mixed_to_left_out = 0;
        for (uint8_t c : step.left_out) {
            for (int n = 1; n <= 3; ++n) {
                for (int j = 1; j < 256; ++j) {
                    for (int k = 1; k < 256; ++k) {
                        // Cells in the left-out colour's own row and column do not count, because
                        // there it can come up without being chosen as a mix: its diagonal cell,
                        // for one, is the colour itself.
                        mixed_to_left_out += j != c && k != c && blend_table(n)[j * 256 + k] == c ? 1 : 0;
                    }
                }
            }
        }
        EXPECT_EQ(mixed_to_left_out, 0) << "cells whose mix is a colour left out";
    }
}

// Slot 0 is first given to colour 30 and then to colour 40. The second call must both blend 40 and
// put back the row that 30 had before.
TEST_F(BlendTables, ABlendSettingBlendsOneColourAndItsOldRowGoesBack) {
    const auto palette = seeded_palette(11, 256);
    blend_tables_init(palette.data(), nullptr);
    const uint8_t source[4] = {0, 30, 40, 30};
    // No pixel starts as 0, so a 0 found afterwards was written by the blit.
    uint8_t       below[4]  = {5, 6, 7, 8};
    set_blend_setting(0, 30, 0);
    blend_blit(below, source, 4, 1, 4, 4, 0);
    EXPECT_EQ(below[0], 5) << "colour 0 is transparent";
    EXPECT_EQ(below[1], 0) << "the setting's colour at level 0 becomes 0";
    EXPECT_EQ(below[2], 40) << "other colours are copied";
    EXPECT_EQ(below[3], 0);

    set_blend_setting(0, 40, 0);
    uint8_t again[4] = {5, 6, 7, 8};
    blend_blit(again, source, 4, 1, 4, 4, 0);
    EXPECT_EQ(again[1], 30) << "colour 30's row is the transparency table's again";
    EXPECT_EQ(again[2], 0);
}

}  // namespace
