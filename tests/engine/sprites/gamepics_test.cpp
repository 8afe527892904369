/*
 * Checks the loading of PCX pictures and GRP frame sets against a small archive built anew for
 * every test. The fixture writes the archive into a temporary folder and opens it; the loaders are
 * then given file names alone and find their data through the open archive. Results are compared
 * with the pixels the fixture kept, and names that are missing or hold broken data must end the
 * process with code 1 and the file's name in the error text.
 */
#include "engine/sprites/gamepics.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/video/vidinimo.h"
#include "platform/folders.h"
#include "port/base/port_alloc.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_dialogs.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_pcx.h"

namespace {

class GamePictures : public ::testing::Test {
protected:
    void SetUp() override {
        plat::set_env("VANTRELL_QUIET", "1");
        std::vector<uint8_t> pixels(12 * 5);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Sixty distinct values from 0 to 177, so a shifted or swapped pixel shows up in the
            // comparison.
            pixels[i] = static_cast<uint8_t>(i * 3);
        }
        std::vector<fixture::ArchiveFile> files = {
            {"glue\\picture.pcx", fixture::write_pcx(12, 5, pixels)},
            {"dlgs\\skor.grp", fixture::write_dialog_skin()},
            {"glue\\broken.pcx", {1, 2, 3, 4}},
        };
        pixels_ = pixels;
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "Pictures.mpq", files, &error)) << error;
        ASSERT_EQ(kovel_archive_open((tmp_ / "Pictures.mpq").c_str(), 1000, 0, &archive_), 1);
    }
    void TearDown() override {
        // The archive is closed here, before the members go and the temporary folder that holds it
        // with them.
        kovel_archive_close(archive_);
        plat::unset_env("VANTRELL_QUIET");
    }
    test_support::TempFolder     tmp_;
    test_support::TestDataFolder data_;  // the fatal errors write their start-up log there
    KovelArchive*                archive_ = nullptr;
    std::vector<uint8_t>         pixels_;
};

TEST_F(GamePictures, PcxPicturesAndTheirPalettesAndGrpFrameSets) {
    CBitmap      bitmap{};
    PaletteEntry palette[kPaletteSize];
    load_pcx_image("glue\\picture.pcx", &bitmap, palette, "test");
    ASSERT_EQ(bitmap.width, 12);
    ASSERT_EQ(bitmap.height, 5);
    EXPECT_EQ(std::vector<uint8_t>(bitmap.data, bitmap.data + 60), pixels_);
    EXPECT_EQ(palette[200].red, palette[200].green) << "the fixture's grey palette";
    EXPECT_EQ(palette[200].red, 200);
    // The loader allocated the pixels and the caller frees them, as it does the frame set below.
    kovel_free(bitmap.data, "test", __LINE__, 0);

    GrpHeader* frames = load_grp("dlgs\\skor.grp", "test", __LINE__);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(grp_frame_count(frames), fixture::kSkinFrames);
    kovel_free(frames, "test", __LINE__, 0);
}

TEST_F(GamePictures, APictureIntoTheCallersBufferStopsAtItsSize) {
    std::vector<uint8_t> whole(60, 0xEE);
    int32_t              width = 0, height = 0;
    PaletteEntry         palette[kPaletteSize];
    EXPECT_EQ(load_pcx_fatal("glue\\picture.pcx", palette, whole.data(), 60, &width, &height), 1);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 5);
    EXPECT_EQ(whole, pixels_);
    EXPECT_EQ(palette[17].blue, 17);

    // A smaller buffer takes the picture's first bytes and nothing past its end.
    std::vector<uint8_t> part(24, 0xEE);
    // The size passed is 20 although the vector has 24 bytes, so byte 20 can be checked as
    // untouched: the picture would put 60 there, not 0xEE. Palette, width and height may be null
    // when the caller does not want them.
    EXPECT_EQ(load_pcx_fatal("glue\\picture.pcx", nullptr, part.data(), 20, nullptr, nullptr), 1);
    EXPECT_EQ(std::vector<uint8_t>(part.begin(), part.begin() + 20),
              std::vector<uint8_t>(pixels_.begin(), pixels_.begin() + 20));
    EXPECT_EQ(part[20], 0xEE);
}

TEST_F(GamePictures, MissingAndBrokenPicturesAreFatal) {
    uint8_t buffer[16];
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run and the
    // bitmap below is still zeroed for its second use.
    EXPECT_EXIT(load_pcx_fatal("glue\\missing.pcx", nullptr, buffer, sizeof buffer, nullptr, nullptr),
                ::testing::ExitedWithCode(1), "missing.pcx");
    EXPECT_EXIT(load_pcx_fatal("glue\\broken.pcx", nullptr, buffer, sizeof buffer, nullptr, nullptr),
                ::testing::ExitedWithCode(1), "broken.pcx");
    CBitmap bitmap{};
    EXPECT_EXIT(load_pcx_image("glue\\missing.pcx", &bitmap, nullptr, "test"), ::testing::ExitedWithCode(1),
                "missing.pcx");

    EXPECT_EXIT(load_pcx_image("glue\\broken.pcx", &bitmap, nullptr, "test"), ::testing::ExitedWithCode(1),
                "broken.pcx");
    EXPECT_EXIT(load_grp("dlgs\\missing.grp", "test", __LINE__), ::testing::ExitedWithCode(1), "missing.grp");
}

}  // namespace
