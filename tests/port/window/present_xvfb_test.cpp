// The frame on a real X server: the window, captured with ImageMagick's import, shows the palette lookup
// of every 8-bit frame pixel, one to one at 640 x 480 and as 2 x 2 blocks at 1,280 x 960. The captures are
// kept in the build's test-output folder for looking at.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/window/port_present.h"
#include "tests/support/child_process.h"
#include "tests/support/outside_tool.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"

namespace {

TEST(PresentUnderXvfb, TheWindowShowsThePaletteLookupOfTheFrame) {
    // The X server's GL driver keeps its blocks until the process ends; the copy that opens the window is not
    // checked for leaks on that account.
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::run_in_child([] {
        test_support::VirtualDisplay server;
        if (!server.start("2560x1600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        const std::string display = ":" + std::to_string(server.number);
        plat::set_env("DISPLAY", display);
        std::string error;
        auto*       window = static_cast<SDL_Window*>(
            plat::create_game_window(&test_support::no_window_procedure, "VantrellPresentX", false, &error));
        ASSERT_NE(window, nullptr) << error;
        ASSERT_FALSE(plat::windows_offscreen());
        create_frame_palette();
        ASSERT_TRUE(create_presenter(window, &error)) << error;
        SDL_ShowWindow(window);
        test_support::settle_window(300);

        test_support::paint_capture_frame(51);
        const std::string folder = std::string(VANTRELL_BINARY_DIR) + "/test-output";
        plat::create_directories(folder);
        present_frame();
        test_support::settle_window(200);
        present_frame();
        request_present();
        present_frame();
        test_support::expect_capture_shows_frame(display, "VantrellPresentX", 1,
                                                 folder + "/present-640x480.png");

        SDL_SetWindowSize(window, 1280, 960);
        test_support::settle_window(300);
        request_present();
        present_frame();
        test_support::settle_window(100);
        request_present();
        present_frame();
        test_support::expect_capture_shows_frame(display, "VantrellPresentX", 2,
                                                 folder + "/present-1280x960.png");

        destroy_presenter();
        drop_frame_palette();
        plat::destroy_window(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    });
}

}  // namespace
