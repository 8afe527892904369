#include "engine/map/map_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/console/minimap_panel.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/modeless.h"
#include "engine/map/terrain_view.h"
#include "engine/menus/gluRdy.h"
#include "engine/menus/gluScore.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_glue.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "engine/world/map_state.h"
#include "port/view/port_camera.h"
#include "port/view/port_camera_trace.h"
#include "port/view/port_game_view.h"
#include "port/window/port_mouse.h"
#include "tests/engine/dialogs/dialog_harness.h"

namespace {

// The folders above the map fill its table before main. An entry left silent loses a behaviour without a
// failure anywhere (the briefing shows nothing, a network game reveals as a single-player one, a ping or a
// drag goes nowhere, the view scrolls under an open menu, the console's pieces over a moved view or the
// minimap's picture stay stale, a zoomed view scrolls and maps clicks as an unzoomed one, the camera and its
// trace miss the view's moves), so each entry must be the routine of the folder that fills it.
TEST(MapCalls, EachEntryIsTheRoutineOfTheFolderAbove) {
    EXPECT_EQ(map_calls.add_briefing_trigger, &add_briefing_trigger);
    EXPECT_EQ(map_calls.set_score_colour_remap, &set_score_colour_remap);
    EXPECT_EQ(map_calls.network_game_in_progress, &network_game_in_progress);
    EXPECT_EQ(map_calls.send_minimap_ping, &send_cmd_minimap_ping);
    EXPECT_EQ(map_calls.drag_scroll_step, &drag_scroll_step);
    EXPECT_EQ(map_calls.dialog_input_held, &ingame_input_held);
    EXPECT_EQ(map_calls.record_scroll_sample, &record_scroll_sample);
    EXPECT_EQ(map_calls.scale_by_zoom, &scale_by_zoom);
    EXPECT_EQ(map_calls.full_view_height, &full_view_height);
    EXPECT_EQ(map_calls.game_screen_width, &current_view_width);
    EXPECT_EQ(map_calls.view_screen_to_map_point, &view_screen_to_map_point);
    EXPECT_EQ(map_calls.zoomed_view_map_rect, &zoomed_view_map_rect);
    EXPECT_EQ(map_calls.trace_mark_view_set, &trace_mark_view_set);
    EXPECT_EQ(map_calls.minimap_picture_changed, &mark_minimap_picture_dirty);
    EXPECT_EQ(map_calls.place_minimap_picture, &place_minimap_picture);
    EXPECT_EQ(map_calls.screen_row_covered, &screen_row_covered);
    EXPECT_EQ(map_calls.set_mouse_position, &set_mouse_position);
    EXPECT_EQ(map_calls.fade_target_palette, &fade_target_palette);
    EXPECT_EQ(map_calls.set_palette_entries, &set_palette_entries);
    EXPECT_EQ(map_calls.clear_colour_cycling, &clear_colour_cycling);
    EXPECT_EQ(map_calls.set_colour_cycle_range, &set_colour_cycle_range);
    EXPECT_EQ(map_calls.enable_colour_cycle_range, &enable_colour_cycle_range);
}

// The dialogs' entry is a routine of their own file, not a named one: the terrain view's redraw of the game
// view must reach the dialogs' dirty region, so that the console's pieces reaching up into the view are
// drawn again over it.
using MapCallsOverDialogs = dialog_test::DialogStage;

TEST_F(MapCallsOverDialogs, TheGameViewsRedrawMarksTheDialogsOverIt) {
    DialogControl* d = dialog_test::load_row({dialog_test::root(0, 0, 640, 480)});
    dialog_open(d, nullptr);
    refresh_screen();
    std::vector<KovelRect> rects(512);
    ASSERT_EQ(dialog_dirty_rects(rects.data(), 512), 0u) << "a refreshed screen has nothing dirty";

    const int32_t view_height = game_view_height;
    game_view_height          = 330;
    mark_game_view_dirty();
    game_view_height = view_height;
    rects.resize(dialog_dirty_rects(rects.data(), 512));
    ASSERT_FALSE(rects.empty()) << "the dialogs hear nothing of the view's redraw";
    KovelRect all = rects[0];
    for (const KovelRect& r : rects) {
        all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
               std::max(all.bottom, r.bottom)};
    }
    EXPECT_EQ(all.left, 0);
    EXPECT_EQ(all.top, 0);
    EXPECT_EQ(all.right, 640);
    EXPECT_EQ(all.bottom, 336) << "rows 0 to 329 reach the cell ending at 335";
}

}  // namespace
