/*
 * Feeds small DDS files built by the fixture to the two readers of HD console art and checks the
 * pieces, atlases and textures that come back. Each test puts its files by path into an
 * HdFakeFiles and hands its source to read_hd_console or read_hd_console_contents, with a console
 * or kind number and a scale. The path decides what a read can find: files for scale 2 lie under
 * HD2/, those for scale 4 have no such prefix. A read gives null when something it needs is absent
 * or refused. The fake also records log lines and loads, which some tests compare at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/hd/port_hd_art.h"
#include "tests/port/hd/hd_fake_source.h"
#include "tools/fixture/fixture_hd_art.h"

namespace {

using fixture::dds_filled;
using fixture::dds_frame_set;

// One DXT1 block: 8 bytes for 4 x 4 pixels. An 8 x 8 picture filled with it holds four copies. The
// tests that use it look at sizes, offsets and counts, not at colours.
const std::vector<uint8_t> kBc1 = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};

TEST(HdConsoleArt, PiecesAndTheirOffsets) {
    test_support::HdFakeFiles files;
    files.put("game/consoles/neutral/console.DDS", dds_filled("DXT1", 16, 8, kBc1));
    // The aurelic pieces exist for scale 2 only and the skor pieces for scale 4 only, so a read at
    // the wrong scale finds nothing and must not fall back to the other set.
    for (const char* piece : {"console_left", "console_right", "console_center"}) {
        files.put(std::string("HD2/game/consoles/aurelic/") + piece + ".DDS", dds_filled("DXT1", 8, 8, kBc1));
        files.put(std::string("game/consoles/skor/") + piece + ".DDS", dds_filled("DXT1", 8, 8, kBc1));
    }
    const PortHdSource source = files.source();

    // Console 3 is the neutral one, made of a single picture instead of three pieces.
    auto neutral = read_hd_console(source, 3, 4);
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(neutral->console, 3);
    EXPECT_EQ(neutral->piece_count, 1);
    EXPECT_EQ(neutral->pieces[0].x_offset, -426);
    EXPECT_EQ(neutral->pieces[0].texture.width, 16);

    // The offsets follow the scale: those at scale 2 are half of those at scale 4, as 566 becomes
    // 283 and -426 becomes -213.
    const struct {
        int console, scale;
        int offsets[3];
    } cases[] = {{0, 4, {-426, 700, 566}}, {2, 2, {-213, 350, 283}}};
    for (const auto& c : cases) {
        auto art = read_hd_console(source, c.console, c.scale);
        ASSERT_NE(art, nullptr) << c.console;
        ASSERT_EQ(art->piece_count, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(art->pieces[i].x_offset, c.offsets[i]) << c.console << " piece " << i;
        }
    }
    EXPECT_EQ(read_hd_console(source, 1, 4), nullptr) << "no velkar pieces";
    EXPECT_EQ(read_hd_console(source, 0, 2), nullptr) << "skor only at scale 4";
    // Consoles are numbered 0 to 3, so 4 is refused.
    EXPECT_EQ(read_hd_console(source, 4, 4), nullptr);
    // Only the three reads that succeeded leave a line, in the order of the calls; the three that
    // gave null leave none.
    const std::vector<std::string> lines = {"hd: console 3, 1 pieces", "hd: console 0, 3 pieces",
                                            "hd: console 2, 3 pieces"};
    EXPECT_EQ(files.lines(), lines);
}

TEST(HdConsoleArt, AConsoleNeedsAllItsPieces) {
    test_support::HdFakeFiles files;
    files.put("game/consoles/velkar/console_left.DDS", dds_filled("DXT1", 8, 8, kBc1));
    files.put("game/consoles/velkar/console_right.DDS", dds_filled("DXT1", 8, 8, kBc1));
    std::vector<uint8_t> refused = dds_filled("DXT1", 8, 8, kBc1);
    // The picture is cut one byte short of the pixel data its size calls for, so it is present but
    // refused.
    refused.resize(refused.size() - 1);
    files.put("game/consoles/velkar/console_center.DDS", refused);
    // Two good pieces are not enough: the result is null rather than a console with a gap, and
    // nothing is logged.
    EXPECT_EQ(read_hd_console(files.source(), 1, 4), nullptr);
    EXPECT_TRUE(files.lines().empty());
}

TEST(HdConsoleArt, ContentsAtlases) {
    test_support::HdFakeFiles files;
    files.put("HD2/unit/cmdicons/cmdicons.dds.grp", dds_frame_set({dds_filled("DXT1", 60, 64, kBc1)}, 1));
    files.put("game/consoles/velkar/cmdbtns.dds.grp",
              dds_frame_set({dds_filled("DXT1", 8, 8, kBc1), dds_filled("DXT1", 8, 4, kBc1)}, 2));
    files.put("game/icons.dds.grp", dds_frame_set({dds_filled("DXT1", 8, 8, kBc1)}, 1));
    const PortHdSource source = files.source();

    // A frame's size is packed with the width in the low 16 bits and the height in the high 16, so
    // 60 x 64 is 60 | 64 << 16. The size list is longer than the file's frame count: 512 entries
    // for the single frame of kind 0.
    const struct {
        int      kind, scale, cell, per_row, frames;
        size_t   sizes;
        uint32_t first;
    } cases[] = {{0, 2, 64, 20, 1, 512, 60u | 64u << 16},
                 {2, 4, 288, 8, 2, 64, 8u | 8u << 16},
                 {8, 4, 224, 4, 1, 16, 8u | 8u << 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto contents = read_hd_console_contents(source, c.kind, c.scale);
        ASSERT_NE(contents, nullptr);
        EXPECT_EQ(contents->kind, c.kind);
        EXPECT_EQ(contents->cell, c.cell);
        EXPECT_EQ(contents->cells_per_row, c.per_row);
        EXPECT_EQ(contents->frame_count, c.frames);
        ASSERT_EQ(contents->frame_sizes.size(), c.sizes);
        EXPECT_EQ(contents->frame_sizes[0], c.first);
        // The atlas is as wide as a full row of cells however few frames there are: one frame of
        // kind 0 still gives 64 x 20 = 1,280 pixels.
        EXPECT_EQ(contents->atlas.width, c.cell * c.per_row);
    }
    EXPECT_EQ(read_hd_console_contents(source, 1, 4), nullptr) << "no skor buttons";
    // Kinds 9 and -1 lie outside the range and are refused.
    EXPECT_EQ(read_hd_console_contents(source, 9, 4), nullptr);
    EXPECT_EQ(read_hd_console_contents(source, -1, 4), nullptr);
}

TEST(HdConsoleArt, WireframesAreTexturesOfTheirOwn) {
    test_support::HdFakeFiles files;
    // The set announces four frames but holds three, and the second is 40 bytes that are no DDS
    // picture.
    std::vector<uint8_t>      set = dds_frame_set(
             {dds_filled("DXT1", 8, 4, kBc1), std::vector<uint8_t>(40, 7), dds_filled("DXT1", 4, 12, kBc1)}, 4);
    files.put("unit/wirefram/wirefram.dds.grp", set);
    auto contents = read_hd_console_contents(files.source(), 4, 4);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->frame_count, 4) << "the file's count";
    ASSERT_EQ(contents->wireframes.size(), 4u);
    EXPECT_EQ(contents->wireframes[0].width, 8);
    // A refused frame leaves an empty texture in its place, so the frames after it keep their
    // numbers and one bad frame does not lose the set.
    EXPECT_EQ(contents->wireframes[1].kind, kHdTextureNone) << "refused";
    EXPECT_EQ(contents->wireframes[2].height, 12);
    EXPECT_EQ(contents->wireframes[3].kind, kHdTextureNone) << "past the frames in the file";
    EXPECT_EQ(files.lines(), std::vector<std::string>{"hd: console contents 4, 4 frames"});
}

TEST(HdConsoleArt, ProgressBarPiecesMustMatch) {
    // The two fills differ, so the block comparison below shows which picture went where in the
    // atlas.
    const std::vector<uint8_t> empty_blocks = {1, 1, 1, 1, 1, 1, 1, 1};
    const std::vector<uint8_t> full_blocks  = {2, 2, 2, 2, 2, 2, 2, 2};
    struct Case {
        const char* what;
        int         full_height;
        bool        read;
    } cases[] = {{"equal pieces", 6, true}, {"pbrfull 8 pixels taller", 14, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::HdFakeFiles files;
        files.put("game/consoles/velkar/pbrempt.dds", dds_filled("DXT1", 8, 6, empty_blocks));
        files.put("game/consoles/velkar/pbrfull.dds", dds_filled("DXT1", 8, c.full_height, full_blocks));
        files.put("game/consoles/skor/pbrempt.dds", dds_filled("DXT1", 8, 6, empty_blocks));
        auto contents = read_hd_console_contents(files.source(), 6, 4);
        ASSERT_EQ(contents != nullptr, c.read);
        // Kind 5 is the skor bar. It has only pbrempt here, so it is null in both cases.
        EXPECT_EQ(read_hd_console_contents(files.source(), 5, 4), nullptr) << "skor has no pbrfull";
        if (!c.read) {
            continue;
        }
        EXPECT_EQ(contents->cell, 8) << "6 rounded up";
        EXPECT_EQ(contents->cells_per_row, 1);
        EXPECT_EQ(contents->frame_count, 2);
        // The sizes keep the real height of 6 although each cell is 8 high, so the padding rows
        // are not taken for picture.
        EXPECT_EQ(contents->frame_sizes, (std::vector<uint32_t>{8u | 6u << 16, 8u | 6u << 16}));
        EXPECT_EQ(contents->atlas.width, 8);
        EXPECT_EQ(contents->atlas.height, 16);
        // A picture of 8 x 6 takes two blocks across and two down, since a started block row
        // counts whole. The atlas is the four blocks of pbrempt followed by the four of pbrfull,
        // copied unchanged, which makes it 16 pixels high.
        std::vector<uint8_t> blocks;
        for (int i = 0; i < 4; ++i) {
            blocks.insert(blocks.end(), empty_blocks.begin(), empty_blocks.end());
        }
        for (int i = 0; i < 4; ++i) {
            blocks.insert(blocks.end(), full_blocks.begin(), full_blocks.end());
        }
        EXPECT_EQ(contents->atlas.blocks, blocks);
        EXPECT_EQ(files.loads()[0], "game/consoles/velkar/pbrempt.dds");
    }
}

}  // namespace
