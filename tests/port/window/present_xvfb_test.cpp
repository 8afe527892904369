// The frame on a real X server: the window, captured with ImageMagick's import, shows the palette lookup
// of every 8-bit frame pixel, one to one at 640 x 480 and as 2 x 2 blocks at 1,280 x 960. The captures are
// kept in the build's test-output folder for looking at.
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include "port/window/port_present.h"
#include "tests/support/child_process.h"
#include "tests/support/outside_tool.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"

namespace {

TEST(PresentUnderXvfb, TheWindowShowsThePaletteLookupOfTheFrame) {
    // The X server's GL driver keeps its blocks until the process ends; the copy that opens the window is not
    // checked for leaks on that account.
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::run_in_child([] {
        test_support::XvfbWindow x;
        if (!x.start_server("2560x1600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open("VantrellPresentX"));

        test_support::paint_capture_frame(51);
        present_frame();
        test_support::settle_window();
        present_frame();
        request_present();
        present_frame();
        test_support::expect_capture_shows_frame(x.display(), "VantrellPresentX", 1,
                                                 x.output_path("present-640x480.png"));

        SDL_SetWindowSize(x.window(), 1280, 960);
        test_support::settle_window();
        request_present();
        present_frame();
        test_support::settle_window();
        request_present();
        present_frame();
        test_support::expect_capture_shows_frame(x.display(), "VantrellPresentX", 2,
                                                 x.output_path("present-1280x960.png"));
    });
}

}  // namespace
