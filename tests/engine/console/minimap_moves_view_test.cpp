// The minimap's press and its drag as the console takes them: the view moves to the pressed place, and the
// camera hears of the press and of each move to another tile before the view goes there.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/base/input_events.h"
#include "engine/console/console_events.h"
#include "engine/console/minimap_panel.h"
#include "engine/map/terrain_view.h"
#include "engine/map/tile_cache.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/console_stage.h"
#include "tests/support/event_watch.h"

namespace {

// The view on the scene's map, its limits and place given back after the test.
class MinimapMoves : public console_stage::ConsoleStage {
protected:
    void SetUp() override {
        ConsoleStage::SetUp();
        kept_limits_[0] = view_limit_x;
        kept_limits_[1] = view_limit_y;
        init_view_limits();
        set_screen_position(0, 0);
    }
    void TearDown() override {
        view_limit_x = kept_limits_[0];
        view_limit_y = kept_limits_[1];
        set_screen_position(0, 0);
        ConsoleStage::TearDown();
    }

private:
    uint32_t kept_limits_[2] = {};
};
using MovedWatch = test_support::EventWatch<MinimapMovedView, MinimapMovedViewPlace>;

TEST_F(MinimapMoves, APressTellsTheCameraThenEachMoveToAnotherTileDoes) {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(minimap_picture_rect(&left, &top, &right, &bottom));
    ASSERT_GT(view_limit_x, 0u) << "the scene's map is wider than the view";
    MovedWatch watch(minimap_moved_view);
    EXPECT_TRUE(watch.filled(MinimapMovedViewPlace::camera));
    const int far_x = (left + right) / 2, far_y = (top + bottom) / 2;
    dialog_test::dispatch(kEventMouseMove, far_x, far_y);
    dialog_test::dispatch(kEventLeftDown, far_x, far_y);
    const uint32_t pressed_x = screen_position_x;
    EXPECT_GT(pressed_x, 0u) << "the view went to the pressed place";
    // A move within the tile the view is on moves nothing.
    dialog_test::dispatch(kEventMouseMove, far_x, far_y);
    dialog_test::dispatch(kEventMouseMove, left + 1, top + 1);
    dialog_test::dispatch(kEventLeftUp, left + 1, top + 1);
    EXPECT_LT(screen_position_x, pressed_x);
    ASSERT_EQ(watch.heard.size(), 3u);
    const MinimapMovedView::Stage expected[] = {
        MinimapMovedView::Stage::pressed, MinimapMovedView::Stage::moved, MinimapMovedView::Stage::moved};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(watch.heard[i].place, MinimapMovedViewPlace::camera) << i;
        EXPECT_EQ(watch.heard[i].event.stage, expected[i]) << i;
    }
}

}  // namespace
