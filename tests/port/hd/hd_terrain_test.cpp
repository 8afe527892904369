/*
 * Builds HD art files in memory and checks what the tileset, water and star field readers make of
 * them. Each test puts DDS frame sets and tables into a fake file store, hands its source to a
 * reader, then compares texture sizes, block bytes, index words and log lines. Blocks often carry
 * a number in one byte, which tells which frame landed in which cell. The water and star readers
 * write into a tileset struct owned by the caller, and the water tests need its megatile count and
 * size filled in first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "port/hd/port_hd_art.h"
#include "tests/port/hd/hd_fake_source.h"
#include "tools/fixture/fixture_hd_art.h"

namespace {

using fixture::dds_filled;
using fixture::dds_frame_set;
using fixture::HdStarRecord;

// The colours are little-endian 5-6-5 values. Red, 0xF800, stands above blue, 0x001F, which
// selects four-colour mode, and the zero index bytes give every texel the red.
const std::vector<uint8_t> kBc1 = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
// In BC3 the 8 alpha bytes come first, here with both ends 255, and the colour block follows, so a
// block takes 16 bytes instead of 8.
const std::vector<uint8_t> kBc3 = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};

// Byte 4 holds the indexes of the block's top row, so a tint leaves the two colours alone. One
// byte is enough to tell the 200 megatiles below apart.
std::vector<uint8_t> tinted(uint8_t tint) {
    std::vector<uint8_t> block = kBc1;
    block[4]                   = tint;
    return block;
}

// The 8 bytes of the block at block column bx, block row by of a BC1 texture.
std::vector<uint8_t> block_at(const PortHdTexture& t, int bx, int by) {
    // The block must lie inside the texture, as the pointer comes straight from bx and by. In a
    // terrain 8,192 wide a row has 2,048 blocks, so block (64, 64) starts at byte (64 * 2048 + 64)
    // * 8 = 1,049,088.
    const uint8_t* p = t.blocks.data() + (size_t(by) * size_t(t.width / 4) + bx) * 8;
    return std::vector<uint8_t>(p, p + 8);
}

TEST(HdTerrain, MegatilesFillOneTexture) {
    test_support::HdFakeFiles         files;
    std::vector<std::vector<uint8_t>> megatiles;
    for (int i = 0; i < 200; ++i) {
        megatiles.push_back(dds_filled("DXT1", 128, 128, tinted(uint8_t(i))));
    }
    megatiles[7] = dds_filled("DXT1", 128, 64, tinted(7));  // not a whole megatile
    megatiles[8] = dds_filled("DXT5", 128, 128, kBc3);      // not BC1
    files.put("TileSet/badlands.dds.vr4", dds_frame_set(megatiles, 200));
    // The first edge frame fits a cell of 128. The second is low enough but 256 wide, so its width
    // alone rules it out.
    files.put("TileSet/badlands.dds.grp",
              dds_frame_set({dds_filled("DXT1", 128, 96, kBc1), dds_filled("DXT1", 256, 4, kBc1)}, 2));
    auto art = read_hd_tileset(files.source(), 0, 4);
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->tileset, 0);
    EXPECT_EQ(art->megatile_count, 200);
    EXPECT_EQ(art->megatile_size, 128);
    EXPECT_EQ(art->megatiles_in_texture, 200);
    EXPECT_EQ(art->terrain.kind, kHdTextureBc1);
    // 64 megatiles of 128 pixels lie side by side, and 200 of them need four rows, the last one
    // partly filled.
    EXPECT_EQ(art->terrain.width, 8192);
    EXPECT_EQ(art->terrain.height, 512) << "4 rows of 64";
    // Megatile 130 lies in column 2, row 2: 32 blocks a megatile.
    EXPECT_EQ(block_at(art->terrain, 2 * 32, 2 * 32), tinted(130));
    // The megatile's last block and the first block of its right neighbour pin the border between
    // two cells.
    EXPECT_EQ(block_at(art->terrain, 2 * 32 + 31, 2 * 32 + 31), tinted(130));
    EXPECT_EQ(block_at(art->terrain, 3 * 32, 2 * 32), tinted(131));
    for (int refused : {7, 8}) {
        // A refused megatile keeps its cell, left as zero bytes, so the megatiles after it do not
        // shift.
        EXPECT_EQ(block_at(art->terrain, refused * 32, 0), std::vector<uint8_t>(8, 0)) << refused;
    }
    // Row 3, column 10 is cell 3 * 64 + 10 = 202, inside the texture but after the last megatile.
    EXPECT_EQ(block_at(art->terrain, 10 * 32, 3 * 32), std::vector<uint8_t>(8, 0))
        << "megatile 202 is past the count";
    EXPECT_EQ(art->creep_edge_count, 2);
    // A size packs the width in the low 16 bits and the height in the high 16: 128 + 96 * 65536 =
    // 6,291,584. A size of 0 marks a refused frame.
    EXPECT_EQ(art->creep_edge_sizes[0], 128u | 96u << 16);
    EXPECT_EQ(art->creep_edge_sizes[1], 0u) << "wider than the cell";
    EXPECT_EQ(art->creep_edges.width, 8 * 128);
    // No water or star files were put in, and the tileset loads all the same.
    EXPECT_EQ(art->water_mask_count, 0);
    EXPECT_EQ(art->star_field.layers, 0);
    // The two refused megatiles bring the first count down to 198, while the creep edge line
    // counts both frames, the one that is too wide included.
    const std::vector<std::string> lines = {"hd: tileset 0, 198 megatiles of 200 read",
                                            "hd: 2 creep edge frames"};
    EXPECT_EQ(files.lines(), lines);
}

TEST(HdTerrain, MegatilesPastTheDevicesSideStayClassic) {
    test_support::HdFakeFiles files;
    // At scale 2 a megatile is 64 pixels: a device of 4,096 rows holds 64 rows of 64 megatiles.
    // Three megatiles and the framing of 4,097 empty ones: the file holds every frame it counts.
    std::vector<std::vector<uint8_t>> megatiles(3, dds_filled("DXT1", 64, 64, kBc1));
    // The added entries are empty vectors, so they take part in the frame count without holding a
    // DDS.
    megatiles.resize(4100);
    files.put("HD2/TileSet/ice.dds.vr4", dds_frame_set(megatiles, 4100));
    auto art = read_hd_tileset(files.source(4096), 6, 2);
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->megatile_count, 4100);
    // Megatiles 4,096 to 4,099 would need a 65th row. The full count is kept next to the smaller
    // one, so the two must not be mixed up.
    EXPECT_EQ(art->megatiles_in_texture, 4096);
    EXPECT_EQ(art->terrain.height, 4096);
    // The lines are indexed next, so an empty log has to stop the test here.
    ASSERT_FALSE(files.lines().empty());
    EXPECT_EQ(files.lines()[0],
              "hd: tileset 6: megatiles from 4096 on pass the device's 4096 rows, classic terrain there");
    EXPECT_EQ(files.lines()[1], "hd: tileset 6, 3 megatiles of 4100 read");

    test_support::HdFakeFiles none;
    // Tileset 4 has a file with no frames, while 5 and 8 have no file put in. Each gives a null
    // result instead of an empty tileset.
    none.put("TileSet/jungle.dds.vr4", dds_frame_set({}, 0));
    EXPECT_EQ(read_hd_tileset(none.source(), 4, 4), nullptr);
    EXPECT_EQ(read_hd_tileset(none.source(), 5, 4), nullptr);
    EXPECT_EQ(read_hd_tileset(none.source(), 8, 4), nullptr);
}

// The megatile count is the file's own claim: the terrain gets rows only for the frames the file can hold,
// so a few bytes claiming 65,535 megatiles never make a texture of the device's whole side.
TEST(HdTerrain, ACountPastTheFramesTheFileHoldsGetsNoRowsForThem) {
    test_support::HdFakeFiles         files;
    std::vector<std::vector<uint8_t>> megatiles(3, dds_filled("DXT1", 64, 64, kBc1));
    const std::vector<uint8_t>        file = dds_frame_set(megatiles, 65535);
    files.put("HD2/TileSet/ice.dds.vr4", file);
    auto art = read_hd_tileset(files.source(16384), 6, 2);
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->megatile_count, 65535);
    // The limit follows from the file's size: 12 bytes for each frame after the first 8 bytes.
    const int32_t held = static_cast<int32_t>((file.size() - 8) / 12);
    EXPECT_EQ(art->megatiles_in_texture, held);
    // Adding 63 before the division rounds up to whole rows: 65 frames would give (65 + 63) / 64 =
    // 2 rows, or 128 pixels.
    EXPECT_EQ(art->terrain.height, (held + 63) / 64 * 64) << "rows for the frames held, not for the claim";
    // The claim would ask for 1,024 rows of 64 pixels, which the device cuts to 16,384 pixels. At
    // 4,096 wide and half a byte a pixel, that is 32 MiB.
    EXPECT_LT(art->terrain.blocks.size(), size_t{2} << 20) << "the claim's rows would take 32 MiB";
    // The line is looked for anywhere in the log, so the test does not depend on its place or on
    // other lines.
    EXPECT_NE(
        std::find(files.lines().begin(), files.lines().end(), "hd: tileset 6, 3 megatiles of 65535 read"),
        files.lines().end());
}

// Sets up desert water with the first of its two normal sets in place. A test that wants water has
// to add the second set before it calls the reader.
class HdWater : public ::testing::Test {
protected:
    void SetUp() override {
        // Each pair is a megatile and its mask frame. The list holds a megatile past the count
        // (5,000), one named twice (2) and a mask frame past the four below (9).
        files.put("TileSet/desert.tmsk", fixture::tmsk_file({{2, 0}, {5000, 1}, {4, 3}, {2, 1}, {9, 9}}));
        files.put("TileSet/desert_mask.dds.grp",
                  dds_frame_set({dds_filled("DXT1", 128, 128, kBc1), dds_filled("DXT1", 128, 128, kBc1),
                                 dds_filled("DXT1", 128, 128, kBc1), dds_filled("DXT1", 128, 128, kBc1)},
                                4));
        files.put("effect/water_normal_1.dds.grp", dds_frame_set({dds_filled("DXT1", 20, 20, kBc1)}, 1, 18));
        // The reader checks the table against this count, so it has to be set before the call, as
        // no tileset is read here.
        art.megatile_count = 3000;
        art.megatile_size  = 128;
    }

    test_support::HdFakeFiles files;
    PortHdTilesetArt          art;
};

TEST_F(HdWater, WithoutTheSecondNormalSetThereIsNoWater) {
    read_hd_water(files.source(), "desert", 4, &art);
    EXPECT_EQ(art.water_mask_count, 0) << "four masks were read, but a normal set is missing";
    EXPECT_EQ(art.water_normal_counts[0], 1);
    EXPECT_EQ(art.water_normal_counts[1], 0);
    const std::vector<std::string> lines = {"hd: water on 3 megatiles, 0 masks",
                                            "hd: water normals, 1 and 0 frames"};
    EXPECT_EQ(files.lines(), lines);
}

TEST_F(HdWater, MapNamesMasksOfMegatiles) {
    files.put("effect/water_normal_2.dds.grp",
              dds_frame_set({dds_filled("DXT1", 8, 8, kBc1), dds_filled("DXT1", 8, 8, kBc1)}, 2, 8));
    read_hd_water(files.source(), "desert", 4, &art);
    EXPECT_EQ(art.water_mask_count, 4);
    // Masks lie 64 to a row in cells of the megatile size, so even four masks make a texture 8,192
    // wide.
    EXPECT_EQ(art.water_masks.width, 64 * 128);
    ASSERT_EQ(art.water_map.size(), 3000u);
    // The map stores the mask frame plus one, which leaves 0 to mean no water. Megatile 2 is given
    // frame 0 and then frame 1, so it ends as 2; frame 3 makes megatile 4 a 4.
    EXPECT_EQ(art.water_map[2], 2) << "the later entry wins";
    EXPECT_EQ(art.water_map[4], 4);
    EXPECT_EQ(art.water_map[9], 0) << "mask frame 9 of 4";
    EXPECT_EQ(art.water_normal_cells[0], 20) << "18 rounded up";
    EXPECT_EQ(art.water_normal_cells[1], 8);
    const std::vector<std::string> lines = {"hd: water on 3 megatiles, 4 masks",
                                            "hd: water normals, 1 and 2 frames"};
    EXPECT_EQ(files.lines(), lines) << "megatile 5,000 of 3,000 is not counted";
}

TEST_F(HdWater, WithoutAMapNothingIsLogged) {
    test_support::HdFakeFiles plain;
    // Ice has a table with nothing after its first 8 bytes, and jungle has no table. Neither may
    // touch the tileset or the log.
    plain.put("TileSet/ice.tmsk", {'K', 'S', 'M', 'X', 0, 0, 0, 0});
    read_hd_water(plain.source(), "ice", 4, &art);
    read_hd_water(plain.source(), "jungle", 4, &art);
    EXPECT_TRUE(plain.lines().empty());
    EXPECT_EQ(art.water_mask_count, 0);
    EXPECT_TRUE(art.water_map.empty());
}

class HdStars : public ::testing::Test {
protected:
    // Five star frames of 4 x 4 (the third 8 x 6, so the frame size is 8 x 8) at scale 2 (grid cell 32).
    void put_frames(int good) {
        std::vector<std::vector<uint8_t>> frames;
        for (int j = 0; j < 5; ++j) {
            std::vector<uint8_t> block = kBc3;
            // The first alpha byte names the layer, 10 for layer 0 up to 14 for layer 4, and is
            // looked up again in the finished texture.
            block[0]                   = uint8_t(10 + j);
            // Frames from good on are BC1, which the star reader refuses, so good sets how many
            // usable frames it finds.
            frames.push_back(j < good ? dds_filled("DXT5", j == 2 ? 8 : 4, j == 2 ? 6 : 4, block)
                                      : dds_filled("DXT1", 4, 4, kBc1));
        }
        files.put("HD2/parallax/star.dds.grp", dds_frame_set(frames, 5));
    }

    test_support::HdFakeFiles files;
    PortHdTilesetArt          art;
};

TEST_F(HdStars, StarsAreIndexedByLayerAndGridCell) {
    // A field of 100 x 64: 4 grid columns, 2 rows of 32.
    const std::vector<std::vector<HdStarRecord>> stars = {
        {{99, 10, 1, 2, 3, 1}},                      // star 0: crosses the right edge, one row
        {{40, 30, 0, 0, 2, 4}, {0, 0, 0, 0, 1, 1}},  // star 1: rows 0 and 1 of column 1; star 2 in cell 0
        {},
        {},
        {{10, 63, 4, 0, 1, 2}},  // star 3: crosses the bottom edge
    };
    files.put("HD2/parallax/star.spk", fixture::star_spk_file(100, 64, stars));
    put_frames(5);
    read_hd_star_field(files.source(), 2, &art);
    const PortHdStarField& f = art.star_field;
    ASSERT_EQ(f.layers, 5);
    EXPECT_EQ(f.field_width, 100);
    EXPECT_EQ(f.field_height, 64);
    EXPECT_EQ(f.frame_width, 8);
    EXPECT_EQ(f.frame_height, 8);
    EXPECT_EQ(f.grid_cell, 32);
    EXPECT_EQ(f.grid_columns, 4);
    EXPECT_EQ(f.grid_rows, 2);
    EXPECT_EQ(f.stars.kind, kHdTextureBc3);
    EXPECT_EQ(f.stars.width, 8);
    // The five layers' frames are stacked in one column, 5 * 8 = 40 rows, each in a cell as large
    // as the largest frame.
    EXPECT_EQ(f.stars.height, 40);
    // Pixel row 24 is block row 6. With 2 blocks of 16 bytes to a row the byte is 192, and its
    // value is 10 + 3.
    EXPECT_EQ(f.stars.blocks[6 * 2 * 16], 13) << "layer 3's frame starts at pixel row 24";

    const int cells = 8;
    // Each layer has 9 entries, one for each cell and a closing one. An entry is a position in
    // this same index, and a cell's list runs up to the next entry's position.
    auto      list  = [&](int layer, int cell) {
        const uint32_t from = f.index[layer * (cells + 1) + cell];
        const uint32_t to   = f.index[layer * (cells + 1) + cell + 1];
        return std::vector<uint32_t>(f.index.begin() + from, f.index.begin() + to);
    };
    using List = std::vector<uint32_t>;
    // Star 0 covers x 99 to 101 in a field 100 wide, so it wraps round to x 0 and 1 and must be
    // listed at both edges.
    EXPECT_EQ(list(0, 3), List{0}) << "the last grid column";
    EXPECT_EQ(list(0, 0), List{0}) << "and column 0";
    EXPECT_EQ(list(0, 4), List{}) << "a star of height 1 lands in one grid row";
    EXPECT_EQ(list(1, 0), List{2});
    // Star 1 covers y 30 to 33 and so crosses the grid line at 32: it is in cell 1 and in cell 1 +
    // 4 = 5.
    EXPECT_EQ(list(1, 1), List{1});
    EXPECT_EQ(list(1, 5), List{1});
    EXPECT_EQ(list(4, 4), List{3});
    EXPECT_EQ(list(4, 0), List{3});
    // The closing entry of the last layer is where the star words begin, so the lists end right
    // before them.
    EXPECT_EQ(f.index[4 * (cells + 1) + cells], uint32_t(f.star_words_start));
    // Four stars take three words each: position, place in the frame, and size, with y or height
    // in the high half.
    ASSERT_EQ(f.index.size(), size_t(f.star_words_start) + 12);
    const uint32_t* words = f.index.data() + f.star_words_start;
    EXPECT_EQ(words[0], 10u << 16 | 99u);
    EXPECT_EQ(words[1], 2u << 16 | 1u);
    EXPECT_EQ(words[2], 1u << 16 | 3u);
    // Stars are numbered across the layers, so star 3 is the one in layer 4. Its source row 0
    // becomes 4 * 8 = 32 in the stacked texture.
    EXPECT_EQ(words[3 * 3 + 1], (0u + 4 * 8) << 16 | 4u) << "the source row moves down by the layer's frames";
    EXPECT_EQ(files.lines(), std::vector<std::string>{"hd: star field, 4 stars in a field of 100 x 64"});
}

TEST_F(HdStars, FourGoodFramesMakeNoStarField) {
    files.put("HD2/parallax/star.spk", fixture::star_spk_file(100, 64, {{{1, 1, 0, 0, 2, 2}}}));
    put_frames(4);
    read_hd_star_field(files.source(), 2, &art);
    // One refused frame drops the whole field, since a layer without its frame would have nothing
    // to draw from.
    EXPECT_EQ(art.star_field.layers, 0);
    EXPECT_TRUE(art.star_field.index.empty());
    EXPECT_EQ(files.lines(), std::vector<std::string>{"hd: no star field (4 frames of 5)"});
}

TEST_F(HdStars, MalformedTablesMakeNoStarField) {
    put_frames(5);
    std::vector<uint8_t> wrong_layers = fixture::star_spk_file(100, 64, {{{1, 1, 0, 0, 2, 2}}});
    wrong_layers[0]                   = 4;
    std::vector<uint8_t> short_table  = fixture::star_spk_file(100, 64, {{{1, 1, 0, 0, 2, 2}}});
    short_table.resize(short_table.size() - 1);
    // The four tables have a changed first byte, a missing last byte, no layers and a field of
    // width 0.
    for (const auto& bytes : {wrong_layers, short_table, fixture::star_spk_file(100, 64, {}),
                              fixture::star_spk_file(0, 64, {{{1, 1, 0, 0, 2, 2}}})}) {
        // A new file store and a new tileset for each table keep results and log lines from
        // carrying over.
        test_support::HdFakeFiles one;
        one.put("HD2/parallax/star.spk", bytes);
        PortHdTilesetArt plain;
        read_hd_star_field(one.source(), 2, &plain);
        EXPECT_EQ(plain.star_field.layers, 0);
        EXPECT_TRUE(one.lines().empty());
    }
}

}  // namespace
