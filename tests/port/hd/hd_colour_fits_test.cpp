// The kept colour fits of the HD items: each fit made once for its inputs, made again only when the
// palette, the scene's table data, the fog tables or `hd.fog` change, and equal to the fit made directly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "port/hd/port_hd_fits.h"
#include "tests/support/gpu_device.h"

namespace {

// Tables: a remap at 0 and at 256, a blend of 4 rows at 512, the fog's 8,192 bytes at 2,048.
std::vector<uint8_t> scene_tables() {
    // The data is 10,240 bytes long, and the fog takes the last 8,192 of them. The blend's four
    // rows of 256 bytes end at 512 + 1,024 = 1,536, short of the fog at 2,048. The loop overwrites
    // just the two remaps, so the blend and the fog keep the pattern bytes.
    std::vector<uint8_t> t = test_support::pattern_bytes(2048 + 8192, 31);
    for (int i = 0; i < 256; ++i) {
        t[size_t(i)]       = uint8_t(255 - i);
        t[256 + size_t(i)] = uint8_t(i / 2);
    }
    return t;
}

// The steps run in order on one set of fits and the counts only add up, so a row's numbers include
// the fits of the rows before it. Moving or dropping a step changes the numbers of later rows.
TEST(HdColourFits, EachFitIsMadeOnlyWhenItsInputsChange) {
    std::vector<uint8_t>       palette = test_support::pattern_bytes(1024, 30);
    const std::vector<uint8_t> tables  = scene_tables();
    const uint8_t*             fog     = tables.data() + 2048;
    int16_t                    values[256], other[256];
    for (int i = 0; i < 256; ++i) {
        values[i] = int16_t(i - 128);
        other[i]  = int16_t(i % 7);
    }
    PortHdColourFits fits;
    // Each step: what it does, then the counts of fog, remap, blend and luminance fits made so far.
    const struct {
        const char*           what;
        std::function<void()> step;
        uint64_t              fog, remap, blend, luminance;
    } steps[] = {
        {"the first frame fits the fog",
         [&] { fits.update(palette.data(), tables.data(), tables.size(), 1, fog, 1.0f); }, 1, 0, 0, 0},
        {"two remap tables, one asked twice",
         [&] {
             // Two offsets make two fits; the third call finds the fit of offset 0 still kept.
             fits.remap(0);
             fits.remap(256);
             fits.remap(0);
         },
         1, 2, 0, 0},
        {"a blend asked twice",
         [&] {
             // The row count is part of what a blend is kept by: three rows asked twice make one
             // fit, and four rows at the same offset in the next step make another.
             fits.blend(512, 3);
             fits.blend(512, 3);
         },
         1, 2, 1, 0},
        {"the same blend with more rows", [&] { fits.blend(512, 4); }, 1, 2, 2, 0},
        {"two value tables",
         [&] {
             fits.luminance(values);
             fits.luminance(values);
             fits.luminance(other);
         },
         1, 2, 2, 2},
        {"the next frame alike",
         [&] {
             // A second update with the same arguments drops nothing, so the three requests after
             // it add no fit.
             fits.update(palette.data(), tables.data(), tables.size(), 1, fog, 1.0f);
             fits.remap(0);
             fits.blend(512, 4);
             fits.luminance(values);
         },
         1, 2, 2, 2},
        {"hd.fog changes only the fog",
         [&] {
             // Only the last argument differs, 1.0 before and 2.0 now. The fog is fitted again,
             // while the remap and the luminance come from the kept fits.
             fits.update(palette.data(), tables.data(), tables.size(), 1, fog, 2.0f);
             fits.remap(0);
             fits.luminance(values);
         },
         2, 2, 2, 2},
        {"new table data drops the table fits",
         [&] {
             // The table bytes are the same as before; the number after the size going from 1 to 2
             // is what tells of new data. The remap and the blend are made again, but the
             // luminance reads its own values and the fog count stays at 2.
             fits.update(palette.data(), tables.data(), tables.size(), 2, fog, 2.0f);
             fits.remap(0);
             fits.blend(512, 4);
             fits.luminance(values);
         },
         2, 3, 3, 2},
        {"a new palette drops them all",
         [&] {
             // Byte 36 is the first byte of palette colour 9, at four bytes a colour. The address
             // stays the same, so the change has to be found in the contents. Each fit rests on
             // the palette, so each request below makes one more.
             palette[4 * 9] ^= 0x55;
             fits.update(palette.data(), tables.data(), tables.size(), 2, fog, 2.0f);
             fits.remap(0);
             fits.blend(512, 4);
             fits.luminance(values);
         },
         3, 4, 4, 3},
        {"the fog gone", [&] { fits.update(palette.data(), tables.data(), tables.size(), 2, nullptr, 2.0f); },
         4, 4, 4, 3},
    };
    // The last step passes no fog and its count still goes from 3 to 4: the change to no fog
    // counts as an update of the fog.
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(fits.counts().fog, s.fog) << s.what;
        EXPECT_EQ(fits.counts().remap, s.remap) << s.what;
        EXPECT_EQ(fits.counts().blend, s.blend) << s.what;
        EXPECT_EQ(fits.counts().luminance, s.luminance) << s.what;
    }
}

TEST(HdColourFits, KeptFitsAreTheDirectFitsOfTheirTables) {
    const std::vector<uint8_t> palette = test_support::pattern_bytes(1024, 32);
    const std::vector<uint8_t> tables  = scene_tables();
    PortHdColourFits           fits;
    fits.update(palette.data(), tables.data(), tables.size(), 7, tables.data() + 2048, 1.5f);

    double weights[256];
    remap_fit_weights(weights);
    const ColourMatrix  direct = fit_remap_matrix(palette.data(), tables.data() + 256, weights);
    const ColourMatrix* kept   = fits.remap(256);
    // A null here ends the test before memcmp would read through it.
    ASSERT_NE(kept, nullptr);
    // The comparison is of bytes, without a tolerance: the kept fit has to come from the same
    // calculation on the same inputs, down to the last bit of rounding.
    EXPECT_EQ(std::memcmp(kept, &direct, sizeof direct), 0);
    const BlendFit  blend = fit_blend_table(palette.data(), tables.data() + 512, 4);
    const BlendFit* b     = fits.blend(512, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::memcmp(b, &blend, sizeof blend), 0);

    double fog_weights[256];
    sprite_fog_weights(fog_weights);
    ColourMatrixRows rows[kFogLevels];
    fit_fog_matrices(palette.data(), tables.data() + 2048, fog_weights, true, 1.5f, rows);
    for (int level = 0; level < kFogLevels; ++level) {
        // The kept fog is one flat list with 12 values a level, so level 3 starts at element 36.
        EXPECT_EQ(std::memcmp(&fits.fog()[size_t(level) * 12], rows[level].row, sizeof rows[level].row), 0)
            << "level " << level;
    }
    EXPECT_EQ(fits.gpu_palette(), hd_gpu_palette(palette.data()));

    const struct {
        const char* what;
        // With 10,240 bytes of data, a remap at 9,985 needs 256 bytes and passes the end by one. A
        // blend at 9,728 has room for two rows, so its third lies outside.
        int32_t     offset, rows;
    } outside[] = {{"no table", -1, 1},
                   {"a remap past the data", int32_t(tables.size()) - 255, 1},
                   {"a blend whose rows pass the data", int32_t(tables.size()) - 512, 3},
                   {"no rows", 0, 0}};
    for (const auto& o : outside) {
        // A remap is a single row. At the offsets of the other two cases 256 bytes do fit, so a
        // remap there would not be refused and only the blend is asked.
        if (o.rows == 1) {
            EXPECT_EQ(fits.remap(o.offset), nullptr) << o.what;
        }
        EXPECT_EQ(fits.blend(o.offset, o.rows), nullptr) << o.what;
    }
    // The table number stays 7, so the missing fog alone has to replace the levels fitted above.
    fits.update(palette.data(), tables.data(), tables.size(), 7, nullptr, 1.5f);
    EXPECT_EQ(fits.fog(), hd_identity_fog()) << "without fog every level is the identity";
}

TEST(HdFnv, TheHashOfTheStandardTestVectors) {
    // The hash of no bytes is the FNV-1a starting value itself.
    EXPECT_EQ(hd_fnv1a64("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(hd_fnv1a64("a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(hd_fnv1a64("foobar", 6), 0x85944171f73967e8ull);
    // The third argument is the hash to go on from, so data in pieces hashes like the whole as
    // long as the pieces come in order.
    EXPECT_EQ(hd_fnv1a64("bar", 3, hd_fnv1a64("foo", 3)), hd_fnv1a64("foobar", 6)) << "continued";
}

}  // namespace
