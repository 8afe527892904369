// The GPU presenter on a real X server: the window, captured with ImageMagick's import, shows the palette
// lookup of every frame pixel one to one, the same picture as SDL's renderer gives; in a window of another
// shape the bars are black and the frame's pixels 2 x 2 blocks; and a screenshot is what the window shows,
// with red and blue in their places whatever order the swapchain keeps them in. The captures are kept in the
// build's test-output folder for looking at.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/device/port_present_steps.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"

namespace {

using test_support::Picture;

void show(SDL_Window* window, int w, int h) {
    SDL_SetWindowSize(window, w, h);
    test_support::settle_window();
    for (int i = 0; i < 3; ++i) {
        request_present();
        present_frame();
        test_support::settle_window();
    }
}

TEST(GpuPresentUnderXvfb, TheWindowShowsThePaletteLookupLikeSdlsRendererAndScreenshotsMatchIt) {
    // The X server's drivers keep their blocks until the process ends; the copy that opens the window is not
    // checked for leaks on that account.
    test_support::ChildLeakCheckOff leak_check_off;
    // The presenter writes its render log into the data folder.
    test_support::TestDataFolder data;
    test_support::run_in_child([] {
        test_support::XvfbWindow x;
        if (!x.start_server("2560x1600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellGpuX"));
        ASSERT_TRUE(gpu_presenter_active());
        SDL_Window*       window  = x.window();
        const std::string display = x.display();

        test_support::paint_capture_frame(53);
        show(window, 640, 480);
        const std::string small = test_support::test_output_path("gpu-640x480.png");
        test_support::expect_capture_shows_frame(display, "VantrellGpuX", 1, small);
        const Picture gpu = test_support::load_picture(small);
        ASSERT_EQ(gpu.w, 640);

        // The screenshot is the frame the GPU resolves, read back: in a window of the frame's size, the
        // window's picture.
        const std::string shot = test_support::test_output_path("gpu-screenshot.png");
        plat::remove_file(shot);
        ASSERT_EQ(save_screenshot_file(shot.c_str()), 1);
        const Picture saved_shot = test_support::load_picture(shot);
        EXPECT_EQ(saved_shot.w, 640);
        EXPECT_EQ(saved_shot.h, 480);
        EXPECT_TRUE(saved_shot.rgb == gpu.rgb) << "the screenshot differs from the window's capture";

        // Another shape: black bars above and below, and each frame pixel a 2 x 2 block.
        show(window, 1280, 1024);
        const Picture big = test_support::capture_window(display, "VantrellGpuX",
                                                         test_support::test_output_path("gpu-1280x1024.png"));
        if (big.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        ASSERT_EQ(big.w, 1280);
        ASSERT_EQ(big.h, 1024);
        int                  wrong = 0;
        const PalettedFrame& f     = paletted_frame();
        for (int y = 0; y < 1024 && wrong < 5; ++y) {
            for (int x = 0; x < 1280 && wrong < 5; ++x) {
                const uint8_t* got     = &big.rgb[(size_t(y) * 1280 + x) * 3];
                uint8_t        want[3] = {0, 0, 0};
                if (y >= 32 && y < 992) {
                    const FrameColour& c = f.palette[f.pixels[((y - 32) / 2) * f.width + x / 2]];
                    want[0]              = c.red;
                    want[1]              = c.green;
                    want[2]              = c.blue;
                }
                if (std::memcmp(got, want, 3) != 0) {
                    ADD_FAILURE() << "window pixel " << x << "," << y << " is " << int(got[0]) << ","
                                  << int(got[1]) << "," << int(got[2]) << ", not " << int(want[0]) << ","
                                  << int(want[1]) << "," << int(want[2]);
                    ++wrong;
                }
            }
        }
        // In the larger window the screenshot is still the frame alone, at its size and without the bars,
        // as SDL's path saves it.
        plat::remove_file(shot);
        ASSERT_EQ(save_screenshot_file(shot.c_str()), 1);
        const Picture framed_shot = test_support::load_picture(shot);
        EXPECT_EQ(framed_shot.w, 640);
        EXPECT_EQ(framed_shot.h, 480);
        EXPECT_TRUE(framed_shot.rgb == gpu.rgb) << "the screenshot in a letterboxed window is not the frame";
        EXPECT_FALSE(frame_screenshot_pending()) << "a screenshot left asked for after it was saved";

        // The window's points map back onto the frame through the same letterbox.
        float wx = 0, wy = 0;
        screen_to_window(320, 240, &wx, &wy);
        EXPECT_EQ(wx, 640.0f);
        EXPECT_EQ(wy, 512.0f);

        // SDL's renderer on the same window and frame gives the same picture.
        stop_gpu_presenter();
        std::string error;
        ASSERT_TRUE(create_presenter(window, &error)) << error;
        show(window, 640, 480);
        const Picture sdl = test_support::capture_window(display, "VantrellGpuX",
                                                         test_support::test_output_path("sdl-640x480.png"));
        EXPECT_TRUE(sdl.rgb == gpu.rgb) << "SDL's renderer and the GPU presenter show different pictures";
    });
}

TEST(GpuPresentUnderXvfb, EachPresentsStepsAndPassesAreCountedOnceAndTakenOnce) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::run_in_child([] {
        test_support::XvfbWindow x;
        if (!x.start_server("2560x1600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellGpuSteps"));
        SDL_Window* window = x.window();
        test_support::paint_capture_frame(29);
        struct Case {
            int  w, h;
            bool blitted;  // one to one the frame is blitted; twice its size the scale pass draws it
        };
        for (const Case c : {Case{640, 480, true}, Case{1280, 1024, false}}) {
            SDL_SetWindowSize(window, c.w, c.h);
            test_support::settle_window();
            take_present_step_times();
            for (int i = 0; i < 3; ++i) {
                request_present();
                present_frame();
            }
            const PresentStepTimes t = take_present_step_times();
            ASSERT_GE(t.presents, 1u) << c.w;
            EXPECT_LE(t.presents, 3u) << c.w;
            if (c.blitted) {
                EXPECT_EQ(t.blits, t.presents) << c.w;
                EXPECT_EQ(t.draws, 0u) << c.w;
            } else {
                EXPECT_EQ(t.blits, 0u) << c.w;
                EXPECT_GE(t.draws, t.presents) << c.w;
            }
            // Without the scene the frame goes up resolved at every present; nothing is computed.
            EXPECT_EQ(t.dispatches, 0u) << c.w;
            EXPECT_GT(t.ms[int(PresentStep::kUpload)], 0.0) << c.w;
            EXPECT_GT(t.ms[int(PresentStep::kWindow)], 0.0) << c.w;
            EXPECT_EQ(t.ms[int(PresentStep::kScene)], 0.0) << c.w;
            EXPECT_EQ(t.ms[int(PresentStep::kFramed)], 0.0) << c.w;
            EXPECT_GT(t.acquire_ms, 0.0) << c.w;
            EXPECT_GT(t.submit_ms, 0.0) << c.w;
            EXPECT_GT(t.queue_present_ms, 0.0) << c.w;
            // A take starts the count again.
            const PresentStepTimes again = take_present_step_times();
            EXPECT_EQ(again.presents + again.blits + again.draws + again.dispatches, 0u) << c.w;
            EXPECT_EQ(again.ms[int(PresentStep::kUpload)] + again.submit_ms + again.queue_present_ms, 0.0)
                << c.w;
        }
    });
}

}  // namespace
