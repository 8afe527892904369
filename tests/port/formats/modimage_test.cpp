// A mod's new image rows read through the mod tables over a classic install the test writes: frames of a
// GRP file, of a picture sheet, or shared with the base; direction counts; overlay tables; damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/shell/mod_read.h"
#include "engine/sprites/grp.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modimages.h"
#include "port/formats/port_modsheet.h"
#include "port/hd/port_hd_store.h"
#include "port/hd/port_modart.h"
#include "port/svc/svc_moddata.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_mod_tables.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

// The mod tables, the sheet palette and the image jobs are shared by the whole program, so each
// test starts from reset tables and a palette of its own, and TearDown puts back the palette it
// found. SetUp opens the classic archive before a test reads a row, since the rows here build on a
// base row.
class ModImages : public ::testing::Test {
protected:
    void SetUp() override {
        reset_mod_tables();
        saved_palette_ = sheet_palette();
        SheetPalette palette;
        palette.loaded = true;
        for (int i = 0; i < 256; ++i) {
            // Index i is the colour (i, 0, 0), so a picture's red value is also the index it
            // should match: red 90 must come out as index 90.
            palette.colours[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), 0, 0};
        }
        set_sheet_palette(palette);
        std::string error;
        archive_path_ = folder_ / "tables.mpq";
        ASSERT_TRUE(fixture::write_mpq(archive_path_, fixture::mod_table_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open(archive_path_.c_str(), 1000, 0, &archive_), 1);
        ASSERT_TRUE(plat::create_directories(data_folder(), &error)) << error;
    }
    void TearDown() override {
        // The archive is closed while folder_ still holds its file: the members, and the temporary
        // folder with them, are destroyed only after TearDown.
        kovel_archive_close(archive_);
        reset_mod_tables();
        clear_mod_image_jobs();
        set_sheet_palette(saved_palette_);
    }
    // The trailing slash matters, because file names are appended straight to this text.
    std::string data_folder() const { return folder_ / "mod/"; }
    // Success is the empty string and failure the error text, so a test can compare both with one
    // EXPECT_EQ, and an unexpected refusal shows its message.
    std::string read(const std::string& text) {
        return read_mod_types("m", data_folder(), &text, nullptr, nullptr) ? std::string() : mod_error_text();
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(plat::write_file_atomic(data_folder() + name, bytes.data(), bytes.size()));
    }
    // A GRP of `frames` 2 x 2 frames of one colour each.
    void write_grp(const std::string& name, int frames) {
        std::vector<fixture::GrpFrameImage> images;
        for (int f = 0; f < frames; ++f) {
            // Frame f holds the index 20 + f in all four pixels, so a decoded frame tells its own
            // number: frame 19 is four times 39.
            images.push_back(fixture::GrpFrameImage{0, 0, 2, 2, std::vector<int16_t>(4, int16_t(20 + f))});
        }
        write(name, fixture::write_grp(2, 2, images));
    }
    std::string log() const {
        // A log that was never written leaves the stream unopened and gives an empty text, not an
        // error.
        std::ifstream      in(data_ / "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int32_t id_of(const char* name) const { return row_id_by_name(kModImages, name); }

    test_support::TestDataFolder data_;
    test_support::TempFolder     folder_;
    std::string                  archive_path_;
    KovelArchive*                archive_ = nullptr;
    SheetPalette                 saved_palette_;
};

uint32_t word(const uint8_t* block, size_t at) {
    uint32_t v = 0;
    // Copying the bytes reads the word at any offset, with no need for the block to be aligned.
    std::memcpy(&v, block + at, 4);
    return v;
}

TEST_F(ModImages, BaseWithoutFileIsDrawnAsTheBase) {
    ASSERT_EQ(read(R"({"images": {"plain": {"base": 3}}})"), "");
    const int32_t id = id_of("plain");
    ASSERT_GE(id, 999);
    // Null frames and a shared base go together: the row owns no frames, and a caller has to draw
    // image 3 in its place.
    EXPECT_EQ(mod_image_grp(id), nullptr);
    EXPECT_EQ(mod_image_shared_base(id), 3);
    EXPECT_FALSE(mod_image_has_32_directions(id));
    for (int kind = 0; kind < kModOverlayKinds; ++kind) {
        EXPECT_EQ(mod_overlay_block(id, kind), nullptr);
    }
}

TEST_F(ModImages, MissingFileIsNotedAndRunsTheBaseScript) {
    // The row asks for script 77, but without its file it must not keep it, or the base's picture
    // would run another image's script. The last line checks that the base's script took its
    // place.
    ASSERT_EQ(read(R"({"images": {"lost": {"base": 2, "grp": "gone.grp", "script": 77}}})"), "");
    const int32_t id = id_of("lost");
    EXPECT_EQ(mod_image_shared_base(id), 2);
    EXPECT_NE(log().find("images lost has no gone.grp; it is drawn as its base"), std::string::npos) << log();
    const PortModRow*          row     = find_new_row(kModImages, "lost");
    const int                  column  = mod_column_by_key(kModImages, "script");
    const std::vector<uint8_t> classic = classic_row_values(kModImages, 2);
    const auto                 script  = mod_row_column(kModImages, *row, column);
    // classic_row_values returns the row's columns as one run of bytes, so a column is found by
    // its offset. The comparison covers as many bytes as the script column has.
    const auto&                at      = mod_tables().tables[kModImages].column_offsets;
    EXPECT_TRUE(std::equal(script.begin(), script.end(), classic.begin() + at[column]));
}

TEST_F(ModImages, DirectionsAndFileKinds) {
    write_grp("ship.grp", 3);
    // At 8 x 8 a cell, the 16 x 8 picture is two frames, both wholly of red 90.
    test_support::command_output("convert -size 16x8 xc:'rgba(90,0,0,1)' " + data_folder() + "ship.png");
    struct Case {
        const char* row;
        const char* message;
        bool        thirty_two;
    };
    // The number 32 turns the wide direction count on. The text "32" is accepted without a message
    // but leaves it off, and the two GRP rows are refused with different messages: 32 because only
    // a sheet can give it, 16 because it is no known count.
    const Case cases[] = {
        {R"({"base": 0, "grp": "ship.png", "frame": [8, 8], "directions": 32})", "", true},
        {R"({"base": 0, "grp": "ship.png", "frame": [8, 8], "directions": "32"})", "", false},
        {R"({"base": 0, "grp": "ship.grp", "directions": 32})",
         "images i has 32 directions, which a sheet gives, not a GRP", false},
        {R"({"base": 0, "grp": "ship.grp", "directions": 16})", "images i.directions is 17 or 32", false},
    };
    for (const Case& c : cases) {
        // Each case names its row i again, so the tables are emptied first and no earlier row can
        // answer for this one.
        reset_mod_tables();
        ASSERT_EQ(read(std::string(R"({"images": {"i": )") + c.row + "}}"), c.message) << c.row;
        // Only a row that was read has an id and frames to look at; a refused one ends with its
        // message.
        if (c.message[0] == 0) {
            const int32_t id = id_of("i");
            EXPECT_EQ(mod_image_has_32_directions(id), c.thirty_two) << c.row;
            const GrpHeader* frames = mod_image_grp(id);
            ASSERT_NE(frames, nullptr);
            EXPECT_EQ(grp_frame_count(frames), 2) << "two 8 x 8 cells";
            std::vector<int16_t> pixels;
            ASSERT_TRUE(grp_decode_frame(frames, 1, &pixels));
            EXPECT_EQ(pixels, std::vector<int16_t>(64, 90)) << "the sheet's red is palette index 90";
        }
    }
}

// An overlay table's first word is its frame count, and it is the larger of 32 and the image's
// own: 20 frames give 32, 40 give 40. Of the three overlay columns only a nonzero attack overlay
// gets a table here.
TEST_F(ModImages, OwnFramesGetOverlayTablesOfAtLeast32Frames) {
    write_grp("twenty.grp", 20);
    write_grp("forty.grp", 40);
    for (const auto& [file, frames] : {std::pair{"twenty.grp", 32u}, std::pair{"forty.grp", 40u}}) {
        reset_mod_tables();
        ASSERT_EQ(read(std::string(R"({"images": {"i": {"base": 0, "grp": ")") + file +
                       R"(", "attack_overlay": 5, "shield_overlay": 0, "damage_overlay": 7}}})"),
                  "");
        const int32_t  id     = id_of("i");
        const uint8_t* attack = mod_overlay_block(id, kModOverlayAttack);
        ASSERT_NE(attack, nullptr) << file;
        EXPECT_EQ(word(attack, 0), frames);
        EXPECT_EQ(word(attack, 4), 8u);
        EXPECT_EQ(mod_overlay_block(id, kModOverlayShield), nullptr);
        // A damage overlay of 7 gets no table either, and its column must read as zero, so that
        // the number is not left behind in the row.
        EXPECT_EQ(mod_overlay_block(id, kModOverlayDamage), nullptr);
        const PortModRow* row = find_new_row(kModImages, "i");
        const auto damage = mod_row_column(kModImages, *row, mod_column_by_key(kModImages, "damage_overlay"));
        EXPECT_TRUE(std::all_of(damage.begin(), damage.end(), [](uint8_t b) { return b == 0; }));
        // With frames of its own the image has no base to share, which is told by -1, since 0 is a
        // valid image id.
        EXPECT_EQ(mod_image_shared_base(id), -1);
        std::vector<int16_t> pixels;
        // Index 19 is the last frame of the shorter file and exists in both; its pixels are 20 +
        // 19 = 39.
        ASSERT_TRUE(grp_decode_frame(mod_image_grp(id), 19, &pixels));
        EXPECT_EQ(pixels, std::vector<int16_t>(4, 39));
    }
}

TEST_F(ModImages, DamagedGrpFiles) {
    // Five bytes stop inside the six-byte header: one frame, a width of 2 and only half of the
    // height. Such a file is refused as a whole.
    write("short.grp", {1, 0, 2, 0, 2});
    EXPECT_EQ(read(R"({"images": {"i": {"base": 0, "grp": "short.grp"}}})"),
              "images i's grp short.grp does not read");
    // A frame table that points past the file's end: the frame becomes empty and reads nothing outside.
    std::vector<uint8_t> past = {1, 0, 4, 0, 4, 0, 0, 0, 4, 4, 0xF0, 0xFF, 0, 0};
    // The header and the single frame entry are complete, 14 bytes in all, but the entry's offset
    // F0 FF 00 00 is 65,520. The row is therefore accepted and just the frame is emptied.
    write("past.grp", past);
    reset_mod_tables();
    ASSERT_EQ(read(R"({"images": {"i": {"base": 0, "grp": "past.grp"}}})"), "");
    const GrpHeader* frames = mod_image_grp(id_of("i"));
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(grp_frames(frames)[0].width, 0);
    std::vector<int16_t> pixels;
    // Decoding an empty frame succeeds with no pixels, so the result alone does not tell that
    // there is something to draw.
    EXPECT_TRUE(grp_decode_frame(frames, 0, &pixels));
    EXPECT_TRUE(pixels.empty());
    EXPECT_EQ(grp_pixel(frames, 0, 1, 1), 0);
}

// A sheet image's job goes to the mod art store, and the store's builder cuts the HD image from it: the 2x
// level at HD scale 2, two cells of 16 x 16. A GRP image has no job.
TEST_F(ModImages, ASheetImageHandsItsJobToTheModArtStore) {
    test_support::command_output("convert -size 16x8 xc:'rgba(90,0,0,1)' " + data_folder() + "ship.png");
    // The two levels differ in colour, red at 1x and green at 2x, so the finished image shows
    // which picture it was cut from.
    test_support::command_output("convert -size 32x16 xc:'rgba(0,90,0,1)' " + data_folder() + "ship2.png");
    write_grp("ship.grp", 3);
    ASSERT_EQ(
        read(
            R"({"images": {"i": {"base": 0, "grp": {"1": "ship.png", "2": "ship2.png"}, "frame": [8, 8]}}})"),
        "");
    const int32_t id = id_of("i");
    ASSERT_EQ(program_mod_art_store().state_of(id), kModArtRegistered);
    set_mod_art_enabled(true);
    EXPECT_EQ(get_mod_image(id), nullptr) << "the first request queues it";
    // The image is built outside this call, so the test waits until the state leaves building. The
    // loop also ends if the build fails, and then the null check below reports it.
    while (program_mod_art_store().state_of(id) == kModArtBuilding) {
        std::this_thread::yield();
    }
    const PortHdAnim* image = get_mod_image(id);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->frames.size(), 2u);
    EXPECT_EQ(image->frames[1].width, 8 * hd_art_scale());
    // Both cells share one layer, so the second frame's first pixel lies at its y times the
    // layer's width plus its x, at four bytes a pixel. The byte after it is green, which is 0 in
    // the 1x picture.
    const size_t at = (static_cast<size_t>(image->frames[1].y) * image->layers[kHdLayerDiffuse].width +
                       static_cast<size_t>(image->frames[1].x)) *
                      4;
    EXPECT_EQ(image->layers[kHdLayerDiffuse].blocks[at + 1], 90) << "the 2x level's true colour";
    set_mod_art_enabled(false);

    // The same name is read again, now with a GRP, so an entry left over from the sheet would show
    // in the state.
    reset_mod_tables();
    ASSERT_EQ(read(R"({"images": {"i": {"base": 0, "grp": "ship.grp"}}})"), "");
    EXPECT_EQ(program_mod_art_store().state_of(id_of("i")), kModArtNone) << "a GRP image's entry goes";
}

}  // namespace
