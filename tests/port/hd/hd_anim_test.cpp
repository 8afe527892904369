/*
 * Checks how HD art is found and read, with files built in memory and served by a fake source that
 * also records the loads and the log lines. The borrow table comes first: read_main_sd_anim fills
 * it, and hd_art_id follows it from an image to the art it uses. read_hd_anim then takes that
 * table, loads the file of the resolved art and turns it into a canvas, frames and layers at the
 * requested scale. A file that is absent or malformed gives a null result, while a single bad
 * layer beside a good diffuse one is just left empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/hd/port_hd_anim.h"
#include "tests/port/hd/hd_fake_source.h"
#include "tools/fixture/fixture_hd_art.h"

namespace {

using fixture::dds_filled;
using fixture::HdAnimFrameRecord;
using fixture::HdAnimLayerFile;

// One block covers 4 by 4 pixels and takes 8 bytes in BC1 and 16 in BC3.
const std::vector<uint8_t> kBc1 = {0x00, 0xF8, 0x1F, 0x00, 1, 2, 3, 4};
const std::vector<uint8_t> kBc3 = {255, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};

// An entry equal to its own index means the image borrows nothing. This is also the table expected
// when the main file is missing or refused.
PortHdBorrowTable own_art() {
    PortHdBorrowTable table;
    for (int i = 0; i < kHdImages; ++i) {
        table[i] = static_cast<uint16_t>(i);
    }
    return table;
}

// Seven pairs go in and six are counted, because 1,000 is not a valid image. From 10 the chain
// runs 11, 12, 13, 14 and stops after four steps, although 14 borrows from 15; from 11 the same
// four steps do reach 15. The limit also ends a chain that loops.
TEST(HdAnim, BorrowTableFollowsAtMostFourSteps) {
    test_support::HdFakeFiles files;
    files.put("SD/mainSD.anim", fixture::main_sd_anim_file(
                                    {{10, 11}, {11, 12}, {12, 13}, {13, 14}, {14, 15}, {20, 1000}, {21, 5}}));
    PortHdBorrowTable table;
    read_main_sd_anim(files.source(), &table);
    EXPECT_EQ(files.lines(), std::vector<std::string>{"hd: 6 images borrow another's frames"});
    EXPECT_EQ(table[20], 20) << "an entry naming image 1,000 keeps its own art";
    EXPECT_EQ(table[21], 5);
    const struct { int image, art; } cases[] = {{10, 14}, {11, 15}, {13, 15}, {21, 5}, {20, 20}, {3, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(hd_art_id(table, c.image), c.art) << c.image;
    }
}

TEST(HdAnim, BorrowTableWithoutItsFileIsEveryImageItsOwn) {
    std::vector<uint8_t> short_file = fixture::main_sd_anim_file({{7, 3}});
    short_file.resize(4328);  // 332 + 4 x 999 is not enough
    std::vector<uint8_t> wrong_tag = fixture::main_sd_anim_file({{7, 3}});
    wrong_tag[0]                   = 'X';
    for (const auto& bytes : {short_file, wrong_tag, std::vector<uint8_t>{}}) {
        test_support::HdFakeFiles files;
        if (!bytes.empty()) {
            files.put("SD/mainSD.anim", bytes);
        }
        PortHdBorrowTable table;
        // Filled with a wrong value first, so a reader that returned early without writing the
        // table would fail the comparison.
        table.fill(3);
        read_main_sd_anim(files.source(), &table);
        EXPECT_EQ(table, own_art());
        EXPECT_TRUE(files.lines().empty());
    }
}

TEST(HdAnim, ReadsFramesAndLayersAtTheFilesScale) {
    test_support::HdFakeFiles            files;
    // At scale 2 the file's numbers are halved. Positions and offsets are cut toward zero (7
    // becomes 3, -5 becomes -2), while sizes are rounded up at the half (9 becomes 5), so a frame
    // one pixel wide keeps its width of 1.
    const std::vector<HdAnimFrameRecord> frames = {{101, 7, -5, 3, 101, 9}, {0, 0, 0, 0, 1, 1}};
    files.put("HD2/anim/main_042.anim", fixture::hd_anim_file(2, 101, 33, frames,
                                                              {{"diffuse", dds_filled("DXT5", 8, 8, kBc3)},
                                                               {"glitter", dds_filled("DXT1", 4, 4, kBc1)},
                                                               {"teamcolor", dds_filled("DXT1", 4, 4, kBc1)},
                                                               {"normal", dds_filled("DXT1", 4, 4, kBc1)},
                                                               {"normal", dds_filled("DXT1", 8, 4, kBc1)},
                                                               {"specular", {}},
                                                               {"emissive", std::vector<uint8_t>(60, 1)}}));
    PortHdBorrowTable table = own_art();
    // Image 40 borrows from 42, so the file that is loaded and the art_id of the result both carry
    // 42.
    table[40]               = 42;
    auto anim               = read_hd_anim(files.source(), table, 40, 2);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(files.loads(), std::vector<std::string>{"HD2/anim/main_042.anim"});
    EXPECT_EQ(anim->art_id, 42);
    EXPECT_EQ(anim->revision, 0u);
    EXPECT_EQ(anim->scale, 2);
    EXPECT_EQ(anim->canvas_width, 51) << "101 x 0.5 + 0.5";
    EXPECT_EQ(anim->canvas_height, 17);
    ASSERT_EQ(anim->frames.size(), 2u);
    const PortHdFrame& f = anim->frames[0];
    EXPECT_EQ(f.x, 50) << "101 x 0.5, cut";
    EXPECT_EQ(f.y, 3);
    EXPECT_EQ(f.x_offset, -2);
    EXPECT_EQ(f.y_offset, 1);
    EXPECT_EQ(f.width, 51);
    EXPECT_EQ(f.height, 5);
    EXPECT_EQ(anim->frames[1].width, 1) << "1 x 0.5 + 0.5";
    EXPECT_EQ(anim->layers[kHdLayerDiffuse].kind, kHdTextureBc3);
    EXPECT_EQ(anim->layers[kHdLayerTeamcolor].width, 4);
    EXPECT_EQ(anim->layers[kHdLayerNormal].width, 8) << "the later layer of a name wins";
    EXPECT_EQ(anim->layers[kHdLayerSpecular].kind, kHdTextureNone);
    EXPECT_EQ(anim->layers[kHdLayerEmissive].kind, kHdTextureNone) << "a refused DDS";
    EXPECT_EQ(anim->layers[kHdLayerBright].kind, kHdTextureNone);
}

TEST(HdAnim, MalformedFilesAreMissing) {
    const std::vector<HdAnimFrameRecord> one = {{0, 0, 0, 0, 4, 4}};
    const std::vector<uint8_t>           good =
        fixture::hd_anim_file(4, 4, 4, one, {{"diffuse", dds_filled("DXT1", 4, 4, kBc1)}});
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        bool                 art;
    };
    std::vector<Case> cases = {{"the good file", good, true}};
    // Each case is a copy of the good file with one change and is expected to be refused. The
    // unchanged file stands first in the list, which shows that a refusal comes from the change.
    auto              with  = [&](const char* what, auto change) {
        Case c{what, good, false};
        change(c.bytes);
        cases.push_back(c);
    };
    with("version 3", [](auto& b) { b[5] = 3; });
    with("no frames", [](auto& b) { b[332] = 0; });
    with("under 344 bytes", [](auto& b) { b.resize(343); });
    with("not ANIM", [](auto& b) { b[0] = 'a'; });
    with("the layer table past the end", [](auto& b) { b[8] = 200; });
    // The offset is stored low byte first in bytes 340 to 343. Setting 0x40 in the second makes it
    // at least 16,384, past this small file; 0xFF in the last makes it at least 4,278,190,080,
    // where adding the table's size in 32 bits could wrap round to a small number.
    with("the frame table past the end", [](auto& b) { b[341] = 0x40; });
    with("the frame table offset near 4 GiB", [](auto& b) { b[343] = 0xFF; });
    with("a diffuse layer past the end", [](auto& b) { b[344 + 7] = 0xFF; });
    // Layer names are matched by case, so this file has no diffuse layer left and is refused like
    // the one below that holds a team colour layer alone.
    with("the diffuse layer renamed", [](auto& b) { b[12] = 'D'; });
    cases.push_back({"only a team colour layer",
                     fixture::hd_anim_file(4, 4, 4, one, {{"teamcolor", dds_filled("DXT1", 4, 4, kBc1)}}),
                     false});
    for (const Case& c : cases) {
        test_support::HdFakeFiles files;
        files.put("anim/main_007.anim", c.bytes);
        EXPECT_EQ(read_hd_anim(files.source(), own_art(), 7, 4) != nullptr, c.art) << c.what;
    }
    test_support::HdFakeFiles none;
    EXPECT_EQ(read_hd_anim(none.source(), own_art(), 7, 4), nullptr);
}

}  // namespace
