// The HUD's mouse over a loaded console while a design draws it: a press on the design's minimap slot
// reaches the classic minimap, whose drag confines the cursor to the slot's screen box, not to the classic
// minimap's rectangle; moves far outside stay with the drag until the release frees the cursor.
#include <gtest/gtest.h>

#include "engine/base/input_events.h"
#include "engine/base/program_state.h"
#include "engine/dialogs/dlg.h"
#include "engine/map/minimap.h"
#include "engine/video/vidblit.h"
#include "port/console/port_console.h"
#include "port/hud/port_hud_input.h"
#include "tests/port/hud/hud_input_probe.h"
#include "tests/support/console_stage.h"

namespace {

bool send(int type, int x, int y) {
    DialogEvent event{};
    event.type = static_cast<uint16_t>(type);
    event.x    = static_cast<int16_t>(x);
    event.y    = static_cast<int16_t>(y);
    return hud_handle_input(&event);
}

class HudInputGame : public console_stage::DesignConsoleStage {
protected:
    void TearDown() override {
        hud_test::clear_slot_hits();
        clip_cursor_to_rect(nullptr);
        DesignConsoleStage::TearDown();
    }
};

TEST_F(HudInputGame, AMinimapSlotDragsTheClassicMinimapWithTheCursorKeptInTheSlot) {
    ASSERT_TRUE(hud_design_active());
    ASSERT_EQ(screen_bitmap.width, 640);
    ASSERT_EQ(screen_bitmap.height, 480);
    // A 640 x 480 screen is 1440 design units wide; the square slot of 450 units stands on 200 pixels at
    // (100, 100) of the screen.
    hud_test::set_slot_hit(0, 225, 225, 450, 450, 1440);
    EXPECT_TRUE(point_over_hud(150, 150));
    EXPECT_FALSE(point_over_hud(50, 50));
    EXPECT_FALSE(send(kEventMouseMove, 50, 50)) << "off the HUD the game gets the move";

    ASSERT_TRUE(send(kEventLeftDown, 200, 200));
    KovelRect clip{};
    ASSERT_TRUE(clipped_cursor_rect(&clip)) << "the classic minimap took the press and started its drag";
    EXPECT_EQ(clip.left, 100);
    EXPECT_EQ(clip.top, 100);
    EXPECT_EQ(clip.right, 299);
    EXPECT_EQ(clip.bottom, 299);
    EXPECT_TRUE(send(kEventMouseMove, 600, 20)) << "the drag keeps the moves far outside the slot";
    EXPECT_TRUE(send(kEventLeftUp, 600, 20));
    EXPECT_FALSE(clipped_cursor_rect(&clip)) << "the release ended the drag";
    EXPECT_FALSE(send(kEventMouseMove, 600, 20)) << "and the capture with it";
}

}  // namespace
