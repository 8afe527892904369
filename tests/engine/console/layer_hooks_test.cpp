// The hooks through which the console panel asks the folder above it, and the dialogs' help events the HUD
// hears: each entry is the routine of the folder that fills it before main and each listener is placed (one
// left empty loses a behaviour without a failure anywhere: the HUD's tooltips shown as classic boxes), and an
// entry not registered gives the classic answer of a program without that folder.
#include <gtest/gtest.h>

#include "engine/console/console_layer_hooks.h"
#include "engine/dialogs/CtxtHelp.h"
#include "port/formats/port_kovelblit.h"
#include "port/hud/port_hud_input.h"
#include "port/hud/port_hud_input_tip.h"
#include "port/view/port_game_view.h"

namespace {

TEST(LayerHooks, EachEntryIsTheRoutineOfTheFolderAbove) {
    EXPECT_EQ(console_layer_hooks.point_over_hud, &point_over_hud);
    EXPECT_EQ(console_layer_hooks.hud_mouse_point, &hud_mouse_point);
    EXPECT_EQ(console_layer_hooks.clip_rect_to_hud_minimap, &clip_rect_to_hud_minimap);
    EXPECT_NE(context_help_over_hud.listener_at(ContextHelpOverHudPlace::hud_tip), nullptr)
        << "the HUD hears a help over its design";
    EXPECT_NE(context_help_hidden.listener_at(ContextHelpHiddenPlace::hud_tip), nullptr)
        << "the HUD hears the help hidden";
}

// With nothing registered the console stands alone: no HUD under any point, the mouse and a confined
// rectangle as they were.
TEST(LayerHooks, AnEntryNotRegisteredGivesTheClassicAnswer) {
    const ConsoleLayerHooks console = console_layer_hooks;
    console_layer_hooks             = {};
    EXPECT_FALSE(console_layer_point_over_hud(10, 20));
    int x = 33, y = 44;
    console_layer_hud_mouse_point(&x, &y);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
    KovelRect rect{1, 2, 3, 4};
    console_layer_clip_rect_to_hud_minimap(&rect);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);
    console_layer_hooks = console;
}

}  // namespace
