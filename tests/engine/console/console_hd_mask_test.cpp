// The console panel registers its picture with the HD console: the palette indexes from the picture's first
// row with pixels on, its place on the screen as the layout moves it, the race's console, and nothing once
// it is unloaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/hd/port_hd_console.h"
#include "port/view/port_game_view.h"
#include "tests/support/console_stage.h"
#include "tools/fixture/fixture_console.h"

namespace {

class ConsoleHdMask : public console_stage::ConsoleStage {
protected:
    void TearDown() override {
        set_initial_view_width(kClassicViewWidth);
        ConsoleStage::TearDown();
    }

    // The fixture's console picture of the race from its first row with pixels on (kConsoleTop).
    static std::vector<uint8_t> picture_rows(int race) {
        std::vector<uint8_t> rows;
        for (int y = fixture::kConsoleTop; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool on = y >= fixture::kConsoleFullRow || x >= fixture::kConsoleRaisedLeft;
                rows.push_back(on ? uint8_t(1 + ((x / 8 + y / 8 + race * 40) % 250)) : 0);
            }
        }
        return rows;
    }
};

TEST_F(ConsoleHdMask, TheLoadedConsoleRegistersItsPictureItsPlaceAndItsRace) {
    const PortHdConsoleMask& mask = hd_console_mask();
    EXPECT_EQ(mask.console, 1) << "local race 1";
    EXPECT_EQ(mask.width, 640);
    EXPECT_EQ(mask.rows, 480 - fixture::kConsoleTop);
    EXPECT_EQ(mask.x, 0);
    EXPECT_EQ(mask.bytes, picture_rows(1));
    EXPECT_EQ(mask.pieces, (std::array<int32_t, 3>{0, 0, 0}));
    // A wider screen moves the console with the classic area, and the mask with it.
    const struct { int width, x; } widths[] = {{848, 104}, {1712, 536}, {640, 0}};
    for (const auto& w : widths) {
        const uint32_t revision = mask.revision;
        set_initial_view_width(w.width);
        EXPECT_EQ(mask.x, w.x) << w.width;
        EXPECT_EQ(mask.pieces, (std::array<int32_t, 3>{w.x, w.x, w.x})) << w.width;
        EXPECT_GT(mask.revision, revision) << w.width;
        EXPECT_EQ(mask.console, 1);
        EXPECT_EQ(mask.bytes, picture_rows(1));
    }
}

TEST_F(ConsoleHdMask, TheUnloadTakesTheMaskAwayAndAReplaysConsoleIsTheNeutralOne) {
    console_unload();
    EXPECT_EQ(hd_console_mask().console, -1);
    EXPECT_TRUE(hd_console_mask().bytes.empty());
    set_initial_view_width(848);
    EXPECT_EQ(hd_console_mask().console, -1) << "no console: a layout registers nothing";
    set_initial_view_width(kClassicViewWidth);
    replay_playing = true;
    console_load();
    EXPECT_EQ(hd_console_mask().console, 3);
    EXPECT_EQ(hd_console_mask().bytes, picture_rows(3));
    console_unload();
    replay_playing = false;
    console_load();  // for the stage's own unload
    EXPECT_EQ(hd_console_mask().console, 1);
}

}  // namespace
