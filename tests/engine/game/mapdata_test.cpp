// The campaign missions' map names read at engine start from the fixture install's map data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game/gamedata.h"
#include "engine/map/mapload.h"
#include "platform/folders.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

class MapData : public ::testing::Test {
protected:
    void SetUp() override {
        plat::set_env("VANTRELL_QUIET", "1");
        fixture::ClassicInstall install;
        fixture::add_shell_files(install);
        // A second archive, searched first, whose map data stops one entry short.
        std::vector<uint8_t> short_table(4 * 64, 0);
        std::string          error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "MarrDat.mpq", install.marrdat, &error)) << error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "Short.mpq", {{"arr\\mapdata.dat", short_table}}, &error))
            << error;
        // Only the complete archive is opened for every test. Short.mpq is just written here, and
        // the test of the fatal error opens it itself.
        ASSERT_EQ(kovel_archive_open((tmp_ / "MarrDat.mpq").c_str(), 1000, 0, &archive_), 1);
    }
    void TearDown() override {
        free_map_data_texts(0);
        kovel_archive_close(archive_);
        plat::unset_env("VANTRELL_QUIET");
    }

    test_support::TempFolder     tmp_;
    test_support::TestDataFolder data_;  // the fatal error writes its start-up log there
    KovelArchive*                archive_ = nullptr;
};

TEST_F(MapData, EachMissionIndexNamesItsMapAndTheExitCallbackForgetsThem) {
    load_map_data();
    ASSERT_EQ(mission_map_path_count, kMapDataEntries);
    ASSERT_NE(mission_map_paths, nullptr);
    EXPECT_EQ(mission_map_paths[0], nullptr) << "index 0 is no mission";
    // The first mission, one in the middle and the last index the table has.
    for (int n : {1, 14, 64}) {
        ASSERT_NE(mission_map_paths[n], nullptr) << n;
        EXPECT_EQ(std::string(mission_map_paths[n]), "campaign\\fenmarch\\mission" + std::to_string(n));
    }
    // A second read (a restarted engine) replaces the first without leaking it.
    load_map_data();
    EXPECT_EQ(std::string(mission_map_paths[2]), "campaign\\fenmarch\\mission2");

    free_map_data_texts(0);
    EXPECT_EQ(mission_map_paths, nullptr);
    EXPECT_EQ(mission_map_path_count, 0);
    // Mission 14 had a map while the data was loaded, so the 0 below comes from the freed table
    // and not from a bad index. The index is a global that TearDown leaves alone, hence the reset
    // afterwards.
    current_mission_index = 14;
    EXPECT_EQ(load_map_by_index(0, nullptr), 0) << "without the map data no mission's map is found";
    current_mission_index = 0;
}

TEST_F(MapData, MapDataOfTheWrongSizeIsFatalNamingTheFile) {
    // The block runs in a child process, so the second archive never opens in the test's own
    // process and TearDown has only archive_ to close. Opened with 5000 against 1000, the short
    // table is the one found. In the pattern, the unescaped dot after "arr" matches whichever path
    // separator the message has.
    EXPECT_EXIT(
        {
            KovelArchive* shorter = nullptr;
            kovel_archive_open((tmp_ / "Short.mpq").c_str(), 5000, 0, &shorter);
            load_map_data();
        },
        ::testing::ExitedWithCode(1), "Vantrell stopped: arr.mapdata\\.dat");
}

}  // namespace
