/*
 * Reads a mod row's sheet description from JSON text, with real picture files in a temporary
 * folder, and checks what comes back. One fixture method does each reading: it clears the earlier
 * results, calls the sheet reader and returns its error text, or an empty string. The tests then
 * look at the canvas, the job that describes the levels, and the bytes fed to the hash. The sheet
 * palette, the error text and one environment variable are shared by the program, so they are put
 * back after each test. The last test checks the bytes of an empty overlay table on its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/base/port_json.h"
#include "port/data/port_moddata.h"
#include "port/formats/port_modsheet.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::command_output;

SheetPalette grey_palette() {
    SheetPalette p;
    p.loaded = true;
    for (int i = 0; i < 256; ++i) {
        p.colours[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                                             static_cast<uint8_t>(i)};
    }
    for (int k = 0; k < 8; ++k) {
        // The eight team shades are reds from 200 down to 130, so a dark pixel is nearest to the
        // last of them.
        p.team[static_cast<size_t>(k)] = {static_cast<uint8_t>(200 - 10 * k), 0, 0};
    }
    return p;
}

// The reading's hash as the bytes it was given, in order.
struct Collected {
    // The hash is a callback with a context pointer, and here it only gathers what it is fed, so a
    // test can check the exact bytes and their order.
    std::string bytes;
    PortModHash hash{[](void* c, const void* b, size_t n) {
                         static_cast<Collected*>(c)->bytes.append(static_cast<const char*>(b), n);
                     },
                     this};
};

class SheetReading : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = sheet_palette();
        set_sheet_palette(grey_palette());
        // Opaque grey pictures of our own of a few sizes, and a 70 MB file that is too long to read.
        for (const char* size : {"8x8", "16x16", "16x32", "14x16", "16x33", "32x32", "64x64", "32x16"}) {
            command_output("convert -size " + std::string(size) + " xc:'rgba(120,120,120,1)' " +
                           tmp_ / ("p" + std::string(size) + ".png"));
        }
        // White and opaque, this one serves as a team picture that marks every pixel.
        command_output("convert -size 16x16 xc:'rgba(255,255,255,1)' " + tmp_ / "t16x16.png");
        // The file starts as a picture that reads well and is then lengthened, so a refusal comes
        // from its length and not from its header.
        std::filesystem::copy_file(tmp_ / "p16x16.png", tmp_ / "huge.png");
        std::filesystem::resize_file(tmp_ / "huge.png", 70'000'000);
    }
    void TearDown() override {
        set_sheet_palette(saved_);
        // The variable would outlast the test and make later readings write copies of their
        // sheets.
        unsetenv("VANTRELL_MOD_SHEETS");
        mod_tables().error.clear();
    }

    // Reads the row `name` of the JSON object text; the error text (empty on success).
    std::string read(const std::string& json, const std::string& name = "ship") {
        PortJson value;
        EXPECT_TRUE(json_parse(std::string_view(json), value)) << json;
        PortModRow row;
        row.name             = name;
        // The row only points at the local JSON value, so neither the row nor anything that keeps
        // its pointer may be used after this method returns.
        row.value            = &value;
        canvas_              = PortSheetCanvas{};
        info_                = PortModSheetJob{};
        hashed_              = Collected{};
        // The assignment above copied the temporary's own address into the context. Without this
        // line the callback would append to an object that no longer exists.
        hashed_.hash.context = &hashed_;
        mod_tables().error.clear();
        if (read_image_sheet(tmp_.path(), row, &hashed_.hash, canvas_, info_)) {
            return std::string();
        }
        // A refusal without a text would look like a success to the callers, which compare with
        // the empty string.
        EXPECT_FALSE(mod_error_text().empty());
        return mod_error_text();
    }

    test_support::TempFolder tmp_;
    PortSheetCanvas          canvas_;
    PortModSheetJob          info_;
    Collected                hashed_;

private:
    SheetPalette saved_;
};

TEST_F(SheetReading, RefusesEachFaultWithItsMessage) {
    // Three cases share this text: a side of 0, a side of 1025 and a size with only one number.
    const std::string frame_text =
        "images ship names a sheet, which needs \"frame\": [width, height], a cell's size in game pixels, 1 "
        "to "
        "1024";
    struct Case {
        const char* json;
        std::string message;
    };
    // Most of the limits are tried just past their edge: 1025 for a side, 32768 for the frames, 9
    // for the scale, one pixel row too many in 16 x 33. A name with ".." gets the same message as
    // a file that is not there.
    const Case cases[] = {
        {R"({"grp": "p16x16.png", "frame": [0, 32]})", frame_text},
        {R"({"grp": "p16x16.png", "frame": [32, 1025]})", frame_text},
        {R"({"grp": "p16x16.png", "frame": [16]})", frame_text},
        {R"({"grp": "p16x16.png", "frame": [16, 16], "origin": [1]})",
         "images ship.origin is [x, y], in game pixels from a cell's corner"},
        {R"({"grp": "p16x16.png", "frame": [16, 16], "frames": -1})", "images ship.frames is 1 to 32,767"},
        {R"({"grp": "p16x16.png", "frame": [16, 16], "frames": 32768})", "images ship.frames is 1 to 32,767"},
        {R"({"grp": "p16x16.png", "frame": [8, 8], "scale": 9})",
         "images ship.scale is 9; a sheet's is 1 to 8"},
        {R"({"grp": {"1": "p16x16.png", "2": "p32x32.png"}, "frame": [16, 16], "scale": 1})",
         "images ship.grp names the files of each level, which gives their scales; it has no \"scale\""},
        {R"({"grp": {"02": "p16x16.png"}, "frame": [16, 16]})",
         "images ship.grp names each level as \"1\", \"2\" or \"4\" (1 to 8), not 02"},
        {R"({"grp": ["p16x16.png", "p14x16.png"], "frame": [16, 16]})",
         "images ship's p14x16.png is 14 x 16, not a whole number of rows of cells as wide as the level's "
         "other "
         "parts"},
        {R"({"grp": "p16x33.png", "frame": [16, 16]})",
         "images ship's p16x33.png is 16 x 33, not a whole number of rows of cells as wide as the level's "
         "other "
         "parts"},
        {R"({"grp": {"1": "p16x16.png", "4": "p64x64.png"}, "team": {"1": "t16x16.png", "2": "p32x32.png"},
            "frame": [16, 16]})",
         "images ship.team names a file for each of its grp's, at the same levels"},
        {R"({"grp": "p16x16.png", "team": "p8x8.png", "frame": [16, 16]})",
         "images ship's p8x8.png is 8 x 8, another size than its part of the sheet"},
        {R"({"grp": "p16x16.png", "frame": [16, 16], "frames": 2})",
         "images ship's sheet has 1 cells, fewer than its 2 frames"},
        {R"({"grp": "../p16x16.png", "frame": [16, 16]})", "images ship's ../p16x16.png does not read"},
        {R"({"grp": "gone.png", "frame": [16, 16]})", "images ship's gone.png does not read"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.json), c.message) << c.json;
    }
}

TEST_F(SheetReading, CellsOriginsAndScales) {
    // A cell width of 31.9 is 31; a 16 x 32 picture of 31-wide cells is no whole number of them.
    EXPECT_EQ(read(R"({"grp": "p32x32.png", "frame": [31.9, 32]})"),
              "images ship's sheet at 1x is 32 x 32, not a whole number of its 31 x 32 cells");
    // Cell sizes are cut to whole numbers, not rounded: 16.7 becomes 16, and the 32 x 16 picture
    // holds two such cells.
    ASSERT_EQ(read(R"({"grp": "p32x16.png", "frame": [16.7, 16]})"), "");
    EXPECT_EQ(info_.cell_width, 16);
    EXPECT_EQ(info_.frames, 2) << "frames absent: every cell";

    // An origin whose x is no number counts 0: a full 16 x 16 cell around (0, 3).
    ASSERT_EQ(read(R"({"grp": "p16x16.png", "frame": [16, 16], "origin": ["a", 3]})"), "");
    // The origin sits at the canvas's centre, so each side is twice the longer reach from it.
    // Across, the reaches are 0 and 16, giving 32 with the cell at 16; down, they are 3 and 13,
    // giving 26 with the cell at 13 - 3 = 10.
    EXPECT_EQ(canvas_.width, 32);
    EXPECT_EQ(canvas_.left, 16);
    EXPECT_EQ(canvas_.height, 26);
    EXPECT_EQ(canvas_.top, 10);

    // One picture at scale 2 is reduced before it is cut: 32 x 32 pixels are one 16 x 16 cell.
    ASSERT_EQ(read(R"({"grp": "p32x32.png", "frame": [16, 16], "scale": 2, "frames": 0})"), "");
    ASSERT_EQ(info_.levels.size(), 1u);
    EXPECT_EQ(info_.levels[0].scale, 2);
    // A frame count of 0 counts as absent and takes every cell, which is one here.
    EXPECT_EQ(canvas_.frames.size(), 1u);
    EXPECT_EQ(canvas_.frames[0].width, 16);

    // Levels 1 and 2 with team pictures: only the first is decoded, both are described and hashed.
    ASSERT_EQ(read(R"({"grp": {"2": "p32x32.png", "1": "p16x16.png"}, "team": {"1": "t16x16.png",
                       "2": "p32x32.png"}, "frame": [16, 16]})"),
              "");
    ASSERT_EQ(info_.levels.size(), 2u);
    // The row names level 2 first, yet the levels come out in rising scale.
    EXPECT_EQ(info_.levels[0].scale, 1);
    EXPECT_EQ(info_.levels[1].grp, std::vector<std::string>{"p32x32.png"});
    EXPECT_EQ(info_.levels[1].team, std::vector<std::string>{"p32x32.png"});
    // The row's first byte is its run code and the second the pixel. Grey 120 is 10 away from the
    // last shade's red of 130 but 80 from the first one's 200, so the answer is shade 7, at index
    // 8 + 7 = 15.
    EXPECT_EQ(canvas_.frames[0].rows[1], 15)
        << "the white team picture makes every pixel a team pixel, whose "
           "nearest shade is the last";
    for (const char* name : {"p16x16.png", "t16x16.png", "p32x32.png"}) {
        EXPECT_NE(hashed_.bytes.find(name), std::string::npos) << name;
    }

    // Two stacked parts are one picture of two rows of cells.
    ASSERT_EQ(read(R"({"grp": ["p16x16.png", "p16x32.png"], "frame": [16, 16]})"), "");
    // The first part gives one cell and the second two, numbered on from the first.
    EXPECT_EQ(canvas_.frames.size(), 3u);
}

// The hash gets a file's name, its length in four bytes and then its contents. A file that is
// refused adds nothing, not even its name, so the bytes end after the first part.
TEST_F(SheetReading, TooLongFileLeavesTheEarlierOnesHashed) {
    EXPECT_EQ(read(R"({"grp": ["p16x16.png", "huge.png"], "frame": [16, 16]})"),
              "images ship's huge.png does not read");
    const std::vector<uint8_t> bytes = test_support::read_all(tmp_ / "p16x16.png");
    const std::string          first(bytes.begin(), bytes.end());
    ASSERT_FALSE(first.empty());
    const uint32_t length   = static_cast<uint32_t>(first.size());
    std::string    expected = "p16x16.png";
    expected.append(reinterpret_cast<const char*>(&length), 4);
    expected += first;
    EXPECT_EQ(hashed_.bytes, expected);
}

TEST_F(SheetReading, SheetCopyIsWrittenOnlyUnderASafeName) {
    test_support::TempFolder out;
    setenv("VANTRELL_MOD_SHEETS", out.path().c_str(), 1);
    ASSERT_EQ(read(R"({"grp": "p16x16.png", "frame": [16, 16]})", "ship"), "");
    const std::vector<uint8_t> grp = test_support::read_all(out / "ship.grp");
    // The smallest file with one frame has 6 bytes of header and 8 of frame entry.
    ASSERT_GE(grp.size(), 14u);
    EXPECT_EQ(grp[0], 1) << "one frame";
    // A row name with a slash or backslash could lead out of the folder. The reading still
    // succeeds, but no copy is written, so the folder keeps its single file.
    ASSERT_EQ(read(R"({"grp": "p16x16.png", "frame": [16, 16]})", "..\\ship"), "");
    ASSERT_EQ(read(R"({"grp": "p16x16.png", "frame": [16, 16]})", "sub/ship"), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);
    // An unwritable folder changes nothing of the reading.
    setenv("VANTRELL_MOD_SHEETS", std::string(out / "missing/deeper").c_str(), 1);
    EXPECT_EQ(read(R"({"grp": "p16x16.png", "frame": [16, 16]})", "ship"), "");
}

TEST(OverlayTable, EmptyTableLayout) {
    auto* block = static_cast<uint8_t*>(new_overlay_table(32, 8));
    ASSERT_NE(block, nullptr);
    // The sizes add up as 8 bytes of head, 32 offsets of 4 bytes, then 32 frames of 8 pairs of
    // bytes: 8 + 128 + 512 = 648. The first frame starts at 136 and the last at 136 + 31 x 16 =
    // 632.
    EXPECT_EQ(kovel_block_size(block), 648u);
    auto word = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, block + at, 4);
        return v;
    };
    EXPECT_EQ(word(0), 32u);
    EXPECT_EQ(word(4), 8u);
    EXPECT_EQ(word(8), 136u);
    EXPECT_EQ(word(8 + 4 * 31), 632u);
    for (size_t at = 136; at < 648; ++at) {
        ASSERT_EQ(block[at], 0) << at;
    }
    kovel_free(block, "test", __LINE__, 0);
}

}  // namespace
