/*
 * Checks how DDS files become block textures, how one texel is judged opaque, and how a frame set
 * is laid out in an atlas. Single files go straight to the DDS reader, while frame sets pass
 * through a fake file store that also collects the log. Outputs are often filled with odd values
 * before a call, so a test can show that a refused file or frame left them untouched. The opacity
 * tests build their textures block by block, which fixes the index and the alpha of each texel
 * they ask about.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/hd/port_hd_sprite_pass.h"
#include "port/hd/port_hd_texture.h"
#include "tests/port/hd/hd_fake_source.h"
#include "tools/fixture/fixture_edition_art.h"
#include "tools/fixture/fixture_hd_art.h"

namespace {

using fixture::dds_filled;

const std::vector<uint8_t> kOpaqueBc1 = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};  // red over blue, index 0
// Alpha ends 255 and 0 with every index 0 give alpha 255 throughout, over a green colour block.
const std::vector<uint8_t> kBc3Block  = {255, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0, 0, 0, 0, 0, 0};

// One DDS file to build and the answer the reader must give. The sides are those written in the
// header, which need not be ones a file could really have.
struct DdsCase {
    const char* what;
    const char* fourcc;
    int         width, height;
    int         cut;  // bytes taken off the exact size (negative: added)
    bool        read;
};

TEST(HdTexture, ReadDdsChecksSizesAndKinds) {
    // The exact size is a 128-byte header plus whole blocks. 4 x 4 DXT1 is one block of 8 bytes,
    // 136 in all; 5 x 3 DXT5 rounds up to two blocks of 16, 160 in all.
    const DdsCase cases[] = {
        {"4 x 4 DXT1 in 136 bytes", "DXT1", 4, 4, 0, true},
        {"4 x 4 DXT1 in 135 bytes", "DXT1", 4, 4, 1, false},
        {"5 x 3 DXT5 in 160 bytes", "DXT5", 5, 3, 0, true},
        {"5 x 3 DXT5 in 159 bytes", "DXT5", 5, 3, 1, false},
        {"extra mip data is ignored", "DXT1", 8, 4, -40, true},
        {"DXT3 is not read", "DXT3", 4, 4, 0, false},
        {"zero width", "DXT1", 0, 4, 0, false},
        {"negative height", "DXT1", 4, -4, 0, false},
        {"a side past the largest", "DXT1", kHdLargestSide + 4, 4, 0, false},
    };
    for (const DdsCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> block(std::strcmp(c.fourcc, "DXT5") == 0 ? 16 : 8, 0x5A);
        // The builder gets 4 in place of a side that is zero or negative, so there is a
        // well-formed file whose header can then be changed.
        std::vector<uint8_t>       dds =
            dds_filled(c.fourcc, c.width > 0 ? c.width : 4, c.height > 0 ? c.height : 4, block);
        // The sides go in as the header states them, so that zero and negative ones reach the reader.
        for (int i = 0; i < 4; ++i) {
            // The header keeps the height at byte 12 and the width at byte 16, low byte first. A
            // height of -4 goes in as FC FF FF FF.
            dds[12 + i] = static_cast<uint8_t>(uint32_t(c.height) >> (8 * i));
            dds[16 + i] = static_cast<uint8_t>(uint32_t(c.width) >> (8 * i));
        }
        if (c.cut > 0) {
            dds.resize(dds.size() - c.cut);
        } else {
            // Subtracting a negative cut makes the file longer: a cut of -40 adds 40 bytes. Their
            // value 0xEE differs from the blocks' 0x5A, so they would show up if they were read as
            // blocks.
            dds.resize(dds.size() - c.cut, 0xEE);
        }
        PortHdTexture texture;
        // No kind the test expects has this value, so finding it after a refusal proves the reader
        // did not write to the texture.
        texture.kind = 77;
        ASSERT_EQ(read_dds(dds.data(), dds.size(), &texture), c.read);
        if (c.read) {
            EXPECT_EQ(texture.kind, std::strcmp(c.fourcc, "DXT1") == 0 ? kHdTextureBc1 : kHdTextureBc3);
            EXPECT_EQ(texture.width, c.width);
            EXPECT_EQ(texture.height, c.height);
            // The blocks must be the bytes right after the header and stop at the computed size,
            // without the extra 40.
            EXPECT_EQ(
                texture.blocks,
                std::vector<uint8_t>(dds.begin() + 128,
                                     dds.begin() + 128 + hd_blocks_size(texture.kind, c.width, c.height)));
        } else {
            EXPECT_EQ(texture.kind, 77u);
            EXPECT_TRUE(texture.blocks.empty());
        }
    }
    PortHdTexture texture;
    // The file opens with the right four letters but is shorter than the 128-byte header, so its
    // length has to be checked before the fields are read.
    const uint8_t short_file[100] = {'D', 'D', 'S', ' '};
    EXPECT_FALSE(read_dds(short_file, sizeof short_file, &texture));
}

TEST(HdTexture, OpaqueAtReadsTheTexelsIndex) {
    // BC1 with the first colour not above the second: index 3 of each texel is transparent.
    PortHdTexture bc1    = hd_make_texture(kHdTextureBc1, 6, 4, {0x1F, 0x00, 0x00, 0xF8, 0, 0, 0, 0});
    // Each texel takes two bits, starting from the low end, so the byte reads 00, 01, 10, 11 from
    // left to right.
    bc1.blocks[4]        = 0b11100100;  // row 0: texels 0 to 3 take indexes 0, 1, 2, 3
    PortHdTexture bright = hd_make_texture(kHdTextureBc1, 4, 4, kOpaqueBc1);
    // In four-colour mode index 3 is a mixed colour, not the transparent one, so the order of the
    // two colours decides and not the index alone.
    bright.blocks[4]     = 0xFF;  // every index 3, but the colours say four-colour: all opaque

    // BC3 alpha: indexes for texels 0..7 of row 0 and 1 packed as 3-bit values 0..7.
    auto bc3_with = [](uint8_t a0, uint8_t a1) {
        std::vector<uint8_t> block(16, 0);
        block[0]      = a0;
        block[1]      = a1;
        uint64_t bits = 0;
        // Texel k gets index k, so texel (1, 1), the sixth in the block, has index 5. The eight
        // texels after these keep index 0.
        for (int k = 0; k < 8; ++k) {
            bits |= uint64_t(k) << (3 * k);
        }
        // The 48 index bits follow the two alpha ends, low byte first.
        for (int k = 0; k < 6; ++k) {
            block[2 + k] = static_cast<uint8_t>(bits >> (8 * k));
        }
        return hd_make_texture(kHdTextureBc3, 4, 4, block);
    };
    // The order of the ends picks the alpha table. With the first above the second, index 2 of 255
    // and 0 is 6 * 255 / 7 = 218. Otherwise there are four steps between the ends, so index 2 of
    // 100 and 200 is (4 * 100 + 200) / 5 = 120, and indexes 6 and 7 are fixed at 0 and 255. Equal
    // ends use the second table too.
    const PortHdTexture zero_alpha = bc3_with(0, 0);
    const PortHdTexture eight_step = bc3_with(255, 0);
    const PortHdTexture six_step   = bc3_with(100, 200);
    PortHdTexture       cut        = bc1;
    // A width of 6 takes two blocks of 8 bytes, so x 4 lies in the block cut off here. It must
    // read as not opaque, without a look past the end.
    cut.blocks.resize(8);  // the second block is missing

    struct Case {
        const char*          what;
        const PortHdTexture* texture;
        int                  x, y;
        bool                 opaque;
    } cases[] = {
        {"BC1 index 0", &bc1, 0, 0, true},
        {"BC1 index 2", &bc1, 2, 0, true},
        {"BC1 index 3", &bc1, 3, 0, false},
        {"BC1 four-colour block", &bright, 3, 3, true},
        {"x equal to the width", &bc1, 6, 0, false},
        {"negative y", &bc1, 0, -1, false},
        {"block past the bytes", &cut, 4, 0, false},
        {"alphas 0 and 0, index 7", &zero_alpha, 3, 1, true},
        {"alphas 0 and 0, index 6", &zero_alpha, 2, 1, false},
        {"alphas 0 and 0, index 2", &zero_alpha, 2, 0, false},
        {"alphas 255 and 0, index 2: 218", &eight_step, 2, 0, true},
        {"alphas 255 and 0, index 5: 109", &eight_step, 1, 1, false},
        {"alphas 255 and 0, index 1", &eight_step, 1, 0, false},
        {"alphas 100 and 200, index 2: 120", &six_step, 2, 0, false},
        {"alphas 100 and 200, index 4: 160", &six_step, 0, 1, true},
        {"alphas 100 and 200, index 6", &six_step, 2, 1, false},
        {"alphas 100 and 200, index 7", &six_step, 3, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hd_texture_opaque_at(*c.texture, c.x, c.y), c.opaque) << c.what;
    }
}

TEST(HdTexture, FrameSetFillsOneAtlas) {
    test_support::HdFakeFiles         files;
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> block = kOpaqueBc1;
        block[4]                   = static_cast<uint8_t>(i);
        // Odd frames are 8 wide and fill their cell's width, even ones are 4 wide and leave half
        // of it free.
        frames.push_back(dds_filled("DXT1", 4 + 4 * (i % 2), 4, block));
    }
    frames[3] = dds_filled("DXT1", 12, 4, kOpaqueBc1);  // wider than the cell
    frames[5] = dds_filled("DXT5", 4, 4, kBc3Block);    // not BC1
    files.put("set.dds.grp", fixture::dds_frame_set(frames, 300));
    const PortHdSource source = files.source();

    PortHdTexture         atlas;
    // The odd starting value shows which sizes the reader wrote, as a refused frame leaves its
    // entry alone.
    std::vector<uint32_t> sizes(256, 0xABCD);
    int32_t               cell = -1;
    // The set has 300 frames, but the call allows 256. The result counts the frames given a cell,
    // the two refused ones included.
    ASSERT_EQ(read_dds_grp(source, "set.dds.grp", 8, 16, 256, &atlas, &sizes, &cell), 256);
    EXPECT_EQ(cell, 8);
    EXPECT_EQ(atlas.kind, kHdTextureBc1);
    EXPECT_EQ(atlas.width, 128);
    // 256 frames at 16 to a row make 16 rows of cells, each 8 high.
    EXPECT_EQ(atlas.height, 8 * 16);
    auto block_at = [&](int bx, int by) {
        const uint8_t* p = atlas.blocks.data() + (size_t(by) * (atlas.width / 4) + bx) * 8;
        return std::vector<uint8_t>(p, p + 8);
    };
    // Frame 19 sits in cell column 3 of cell row 1, its second block column filled too (it is 8 wide).
    std::vector<uint8_t> expected = kOpaqueBc1;
    expected[4]                   = 19;
    EXPECT_EQ(block_at(6, 2), expected);
    EXPECT_EQ(block_at(7, 2), expected);
    EXPECT_EQ(block_at(6, 3), hd_transparent_bc1_block());  // the frame is 4 high, its cell 8
    // The width is in the low half and the height in the high half: 8 + 4 * 65536 = 262,152.
    EXPECT_EQ(sizes[19], 8u | 4u << 16);
    EXPECT_EQ(sizes[18], 4u | 4u << 16);
    for (int refused : {3, 5}) {
        SCOPED_TRACE(refused);
        // A refused frame's cell holds transparent blocks, so a hit test there finds nothing.
        EXPECT_EQ(block_at(refused * 2, 0), hd_transparent_bc1_block());
        EXPECT_EQ(sizes[refused], 0xABCDu);
        EXPECT_FALSE(hd_texture_opaque_at(atlas, refused * 8, 0));
    }
    // Frame 2 is a good one next to a refused one, which shows that the checks above do not pass
    // just because the atlas is empty.
    EXPECT_TRUE(hd_texture_opaque_at(atlas, 2 * 8, 0));
}

TEST(HdTexture, FrameSetEdges) {
    test_support::HdFakeFiles  files;
    const std::vector<uint8_t> frame = dds_filled("DXT1", 4, 4, kOpaqueBc1);
    files.put("cell.dds.grp", fixture::dds_frame_set({frame, frame}, 2, 30));
    std::vector<uint8_t> cut = fixture::dds_frame_set({frame, frame, frame}, 3, 8);
    cut.resize(cut.size() - 10);  // the third DDS runs past the end
    files.put("cut.dds.grp", cut);
    files.put("empty.dds.grp", fixture::dds_frame_set({}, 0, 8));
    files.put("tiny.dds.grp", {1, 2, 3});
    std::vector<std::vector<uint8_t>> many(40, frame);
    files.put("tall.dds.grp", fixture::dds_frame_set(many, 40, 8));
    const PortHdSource source = files.source();

    PortHdTexture atlas;
    int32_t       cell = 0;
    // A cell size of 0 in the call takes the size the file states, and the list of sizes may be
    // null.
    EXPECT_EQ(read_dds_grp(source, "cell.dds.grp", 0, 2, 8, &atlas, nullptr, &cell), 2);
    EXPECT_EQ(cell, 32) << "30 rounded up to a multiple of 4";
    EXPECT_EQ(atlas.width, 64);

    std::vector<uint32_t> sizes(3, 0);
    // The broken third frame still counts and keeps its cell, but its size stays 0. Three frames
    // at two to a row make two rows of 8.
    EXPECT_EQ(read_dds_grp(source, "cut.dds.grp", 8, 2, 8, &atlas, &sizes), 3);
    EXPECT_EQ(sizes, (std::vector<uint32_t>{4u | 4u << 16, 4u | 4u << 16, 0}));
    EXPECT_EQ(atlas.height, 16);

    atlas.kind = 99;
    // An empty set, a file of 3 bytes and a missing file all return 0, and the odd kind set above
    // must survive the three calls.
    EXPECT_EQ(read_dds_grp(source, "empty.dds.grp", 8, 2, 8, &atlas), 0);
    EXPECT_EQ(read_dds_grp(source, "tiny.dds.grp", 0, 2, 8, &atlas), 0);
    EXPECT_EQ(read_dds_grp(source, "missing.dds.grp", 8, 2, 8, &atlas), 0);
    EXPECT_EQ(atlas.kind, 99u) << "a set with no frames leaves the atlas alone";

    // A device of 32 texels a side takes 4 rows of cells of 8: the frames past them are left out, logged.
    const PortHdSource small_device = files.source(32);
    // 32 / 8 = 4 rows of 4 cells hold 16 of the 40 frames.
    EXPECT_EQ(read_dds_grp(small_device, "tall.dds.grp", 8, 4, 64, &atlas), 16);
    EXPECT_EQ(atlas.height, 32);
    // Five cells of 8 need 40 texels, more than the 32 the device allows, so the whole set is
    // turned down instead of being cut.
    EXPECT_EQ(read_dds_grp(small_device, "tall.dds.grp", 8, 5, 64, &atlas), 0)
        << "a row wider than the device";
    const std::vector<std::string> expected = {
        "hd: tall.dds.grp: frames from 16 on would pass the device's 32 rows, left out",
        "hd: tall.dds.grp: cells of 8, 5 a row, are wider than 32"};
    // Both sources log into the same store, so this also shows that the cut, empty, tiny and
    // missing files above logged nothing.
    EXPECT_EQ(files.lines(), expected);
}

// The plain kinds a mod's cut sheets give: rows of pixels, sized and sampled as the GPU takes them.
TEST(HdTexture, PlainKindsAreRowsOfPixels) {
    EXPECT_EQ(hd_blocks_size(kHdTextureRgba8, 8, 4), 8u * 4u * 4u);
    EXPECT_EQ(hd_blocks_size(kHdTextureR8, 8, 4), 8u * 4u);
    EXPECT_EQ(hd_blocks_size(kHdTextureRgba8, 5, 5), 8u * 8u * 4u) << "rounded up to whole 4 x 4 squares";
    EXPECT_EQ(hd_gpu_texture_format(kHdTextureRgba8), plat::gpu::TextureFormat::kR8G8B8A8Unorm);
    EXPECT_EQ(hd_gpu_texture_format(kHdTextureR8), plat::gpu::TextureFormat::kR8Unorm);
    PortHdTexture rgba               = hd_make_texture(kHdTextureRgba8, 8, 4);
    // Alpha is the fourth byte of a pixel, so pixel (5, 2) has it at (2 * 8 + 5) * 4 + 3 = 87. An
    // alpha of 200 counts as opaque and 100 does not.
    rgba.blocks[(2 * 8 + 5) * 4 + 3] = 200;  // pixel (5, 2)
    rgba.blocks[(1 * 8 + 1) * 4 + 3] = 100;
    const struct {
        int32_t x, y;
        bool    opaque;
    } cases[] = {{5, 2, true}, {1, 1, false}, {2, 5, false}, {8, 0, false}, {-1, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(hd_texture_opaque_at(rgba, c.x, c.y), c.opaque) << c.x << ", " << c.y;
    }
}

}  // namespace
