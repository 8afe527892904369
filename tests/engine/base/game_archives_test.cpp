// The disc's archive: looked for in the game folder when the menus want a file the data does not hold, taken
// only when it holds that file, and kept once open.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/base/game_archives.h"
#include "platform/folders.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"

namespace {

class DiscArchive : public ::testing::Test {
protected:
    void SetUp() override {
        close_cd_archive();
        kept_ = plat::get_env("VANTRELL_GAME");
        plat::set_env("VANTRELL_GAME", game_.path());
    }
    void TearDown() override {
        close_cd_archive();
        if (kept_) {
            plat::set_env("VANTRELL_GAME", *kept_);
        } else {
            plat::unset_env("VANTRELL_GAME");
        }
    }
    void write_archive(const char* name, const char* holding) {
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(game_ / name, {{holding, fixture::bytes_of("disc file")}}, &error))
            << error;
    }

    test_support::TestDataFolder data_;  // the settings the disc's stored folder is read from
    test_support::TempFolder     game_;
    std::optional<std::string>   kept_;
};

TEST_F(DiscArchive, AnArchiveOfTheGameFolderIsTheDiscOnlyWhenItHoldsTheFile) {
    EXPECT_EQ(find_cd_archive("rez\\disc.txt"), 0) << "no archive in the game folder";
    EXPECT_EQ(cd_archive(), nullptr);

    write_archive("dunmarrow.MPQ", "rez\\other.txt");  // matched without regard to case
    EXPECT_EQ(find_cd_archive("rez\\disc.txt"), 0) << "an archive without the file is not the disc";
    EXPECT_EQ(cd_archive(), nullptr) << "and it is closed again";

    EXPECT_EQ(find_cd_archive("rez\\other.txt"), 1);
    KovelArchive* const disc = cd_archive();
    ASSERT_NE(disc, nullptr);
    EXPECT_TRUE(game_file_exists("rez\\other.txt", disc));
    EXPECT_EQ(find_cd_archive("rez\\disc.txt"), 1) << "an open disc is kept, whatever is asked";
    EXPECT_EQ(cd_archive(), disc);

    close_cd_archive();
    EXPECT_EQ(cd_archive(), nullptr);
    write_archive("AshenRim.mpq", "rez\\disc.txt");
    EXPECT_EQ(find_cd_archive("rez\\disc.txt"), 1) << "the expansion's archive is looked at first";
    ASSERT_NE(cd_archive(), nullptr);
    EXPECT_TRUE(game_file_exists("rez\\disc.txt", cd_archive()));
    EXPECT_FALSE(game_file_exists("rez\\other.txt", cd_archive()));
}

}  // namespace
