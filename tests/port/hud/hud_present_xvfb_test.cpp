// The active design reached the way the program reaches it: the GPU presenter on a real X server presents a
// frame of a game whose console a design draws, the present's HUD step picks the design at the size of the
// letterboxed game picture, and the design's game.start sound comes out of the mixer.
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include "port/window/port_gpu_presenter.h"
#include "tests/port/hud/hud_present_probe.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"

namespace {

TEST(HudPresentUnderXvfb, EachPresentPicksTheDesignAtThePicturesSizeAndPlaysItsSounds) {
    // The X server's drivers keep their blocks until the process ends.
    test_support::ChildLeakCheckOff leak_check_off;
    // The copy's settings, design and logs go to this folder, which it inherits.
    test_support::TestDataFolder data;
    test_support::run_in_child([] {
        test_support::TestSettingsStore settings;
        test_support::XvfbWindow        x;
        if (!x.start_server("1920x1200x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellHudX"));
        hud_test::show_design_in_a_game(settings.folder());
        SDL_SetWindowSize(x.window(), 1280, 960);
        test_support::settle_window(300);
        request_present();
        present_frame();

        const hud_test::ShownDesign shown   = hud_test::shown_design();
        const GpuRect               picture = letterbox_rect(1280, 960, 640, 480);
        ASSERT_TRUE(shown.loaded);
        EXPECT_EQ(shown.width, static_cast<int32_t>(picture.w));
        EXPECT_EQ(shown.height, static_cast<int32_t>(picture.h));
        EXPECT_GT(shown.loudest, 0.05f) << "the game.start cue was heard";
    });
}

}  // namespace
