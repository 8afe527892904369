// What a player is told when a unit cannot be made: a refused building site names the type and the
// place (network text 18), and a creation that finds no free record shows the pending error's network text
// to the player concerned only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/console/msglines.h"
#include "engine/shell/wndproc.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

using namespace unit_scene;

class UnitCreationNotices : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        local_player_slot = 0;
        // Every player sees every tile: a human builder's site check skips the tiles it does not see.
        map_tile_flags.assign(64 * 64, 0);
        std::vector<std::string> texts(70, "");
        texts[17] = "%s cannot stand at %d, %d.";  // text 18
        texts[60] = "The unit table is full.";     // text 61
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(folder_.path() + "/Notices.mpq",
                                       {{"rez\\network.tbl", fixture::write_tbl(texts)}}, &error))
            << error;
        ASSERT_EQ(kovel_archive_open((folder_.path() + "/Notices.mpq").c_str(), 9000, 0, &texts_), 1);
        load_network_texts();
        init_message_lines();
    }
    void TearDown() override {
        init_message_lines();
        free_network_texts();
        kovel_archive_close(texts_);
        unit_creation_error = 0;
        map_tile_flags.clear();
    }

    static std::vector<std::string> lines() {
        const char* out[32];
        const int   n = get_message_lines(out, 32);
        return std::vector<std::string>(out, out + n);
    }
    static bool shows(const std::string& text) {
        for (const std::string& line : lines()) {
            if (line == text) {
                return true;
            }
        }
        return false;
    }

    test_support::TempFolder folder_;
    Scene                    scene_;
    KovelArchive*            texts_ = nullptr;
};

TEST_F(UnitCreationNotices, ARefusedSiteNamesTheTypeAndThePlace) {
    // The same spot of the tile grid on clear ground gives the place the refused hall would have had.
    CUnit* clear = create_unit(kHall, 320, 320, 0);
    ASSERT_NE(clear, nullptr);
    const std::string expected = unit_type_name(kHall) + " cannot stand at " +
                                 std::to_string(clear->sprite->x + 640) + ", " +
                                 std::to_string(clear->sprite->y) + ".";
    ASSERT_NE(create_unit(kSoldier, 320 + 640, 320, 1), nullptr);
    EXPECT_FALSE(shows(expected));
    EXPECT_EQ(create_unit(kHall, 320 + 640, 320, 0), nullptr) << "another player's unit stands there";
    EXPECT_TRUE(shows(expected)) << "the lines hold " << ::testing::PrintToString(lines());
}

TEST_F(UnitCreationNotices, AFullTableIsShownToTheLocalPlayerOnly) {
    struct Case {
        int  player;
        bool shown;
    };
    const Case cases[] = {{1, false}, {0, true}};
    for (const Case& c : cases) {
        init_message_lines();
        CUnit* made = nullptr;
        int    n    = 0;
        do {
            made = create_unit(kFlyer, 48 + (n % 60) * 32, 48 + (n / 60 % 60) * 32, c.player);
            ++n;
        } while (made != nullptr && n <= unit_table.capacity + 1);
        ASSERT_EQ(made, nullptr) << "player " << c.player << ": the table fills";
        EXPECT_EQ(unit_table.units_in_use, unit_table.capacity) << ::testing::PrintToString(lines());
        EXPECT_EQ(shows("The unit table is full."), c.shown) << "player " << c.player;
        EXPECT_EQ(unit_creation_error, 0) << "the error is cleared once reported";
        scene_.start();  // an empty table again
    }
}

}  // namespace
