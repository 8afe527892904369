#include "engine/map/map_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/console/minimap_panel.h"
#include "engine/dialogs/dlg.h"
#include "engine/dialogs/modeless.h"
#include "engine/map/Gamemap.h"
#include "engine/map/terrain_view.h"
#include "engine/menus/gluRdy.h"
#include "engine/menus/gluScore.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_glue.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "engine/world/map_state.h"
#include "port/formats/port_kovelbmp.h"
#include "port/view/port_camera.h"
#include "port/view/port_camera_trace.h"
#include "port/view/port_game_view.h"
#include "tests/engine/dialogs/dialog_harness.h"
#include "tests/support/event_watch.h"

namespace {

// The dialogs hear the terrain view's redraw of the game view in a place of their own: the redraw must reach
// the dialogs' dirty region, so that the console's pieces reaching up into the view are drawn again over it.
using MapEventsOverDialogs = dialog_test::DialogStage;

TEST_F(MapEventsOverDialogs, TheGameViewsRedrawMarksTheDialogsOverIt) {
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

// The terrain view's redraw tells the area it drew again once, in the dialogs' place.
TEST_F(MapEventsOverDialogs, TheRedrawnAreaIsToldOnceInTheDialogsPlace) {
    test_support::EventWatch<GameViewAreaRedrawn, GameViewAreaRedrawnPlace> redrawn(game_view_area_redrawn);
    EXPECT_TRUE(redrawn.filled(GameViewAreaRedrawnPlace::dialogs));
    const int32_t view_height = game_view_height;
    game_view_height          = 330;
    mark_game_view_dirty();
    game_view_height = view_height;
    ASSERT_EQ(redrawn.heard.size(), 1u);
    const GameViewAreaRedrawn& area = redrawn.heard[0].event;
    EXPECT_EQ(std::vector<int>({area.left, area.top, area.right, area.bottom}),
              std::vector<int>({0, 0, (screen_bitmap.width != 0 ? screen_bitmap.width : 640) - 1, 329}));
}

// A tileset's chosen cycling ranges become the screen's: the first tileset's three ranges, each on.
TEST(MapEvents, TheTilesetsColourCyclesBecomeTheScreens) {
    test_support::EventWatch<TilesetColourCyclesChosen, TilesetColourCyclesChosenPlace> chosen(
        tileset_colour_cycles_chosen);
    EXPECT_TRUE(chosen.filled(TilesetColourCyclesChosenPlace::screen));
    const int32_t saved_tileset = map_tileset_index;
    map_tileset_index           = 0;
    set_up_tileset_colour_cycles();
    map_tileset_index = saved_tileset;
    ASSERT_EQ(chosen.heard.size(), 1u);
    EXPECT_EQ(chosen.heard[0].event.count, 3);
    const uint8_t firsts[] = {1, 7, 248}, lasts[] = {6, 13, 254};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(colour_cycle_ranges[i].on, 1) << i;
        EXPECT_EQ(colour_cycle_ranges[i].period, 8) << i;
        EXPECT_EQ(colour_cycle_ranges[i].first, firsts[i]) << i;
        EXPECT_EQ(colour_cycle_ranges[i].last, lasts[i]) << i;
    }
    EXPECT_EQ(colour_cycle_ranges[3].period, 0) << "the list ends after the tileset's ranges";
    clear_colour_cycling();
}

}  // namespace
