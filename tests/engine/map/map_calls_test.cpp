#include "engine/map/map_calls.h"

#include <gtest/gtest.h>

#include "engine/console/minimap_panel.h"
#include "engine/menus/gluRdy.h"
#include "engine/menus/gluScore.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_glue.h"
#include "port/window/port_mouse.h"

namespace {

// The folders above the map fill its table before main. An entry left silent loses a behaviour without a
// failure anywhere (the briefing shows nothing, a network game reveals as a single-player one, a ping or a
// drag goes nowhere, the minimap's picture stays stale), so each entry must be the routine of the folder that
// fills it.
TEST(MapCalls, EachEntryIsTheRoutineOfTheFolderAbove) {
    EXPECT_EQ(map_calls.add_briefing_trigger, &add_briefing_trigger);
    EXPECT_EQ(map_calls.set_score_colour_remap, &set_score_colour_remap);
    EXPECT_EQ(map_calls.network_game_in_progress, &network_game_in_progress);
    EXPECT_EQ(map_calls.send_minimap_ping, &send_cmd_minimap_ping);
    EXPECT_EQ(map_calls.drag_scroll_step, &drag_scroll_step);
    EXPECT_EQ(map_calls.minimap_picture_changed, &mark_minimap_picture_dirty);
    EXPECT_EQ(map_calls.place_minimap_picture, &place_minimap_picture);
}

}  // namespace
