// The video driver a window gets follows what it is made for each time, in one process: an offscreen window
// first leaves no trace on a window shown on the display after it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "platform/folders.h"
#include "platform/window.h"
#include "tests/support/child_process.h"
#include "tests/support/gpu_device.h"
#include "tests/support/virtual_display.h"

namespace {

int64_t no_procedure(void*, uint32_t, uint64_t, int64_t) {
    return 0;
}

TEST(WindowDriverUnderXvfb, AShownWindowAfterAnOffscreenOneIsOnTheDisplayWithVulkan) {
    // SDL's video start loads the system's D-Bus library, which keeps its blocks until the process ends.
    const char*       asan  = std::getenv("ASAN_OPTIONS");
    const std::string saved = asan ? asan : "";
    plat::set_env("ASAN_OPTIONS", saved + (saved.empty() ? "" : ":") + "detect_leaks=0");
    test_support::run_in_child([] {
        test_support::VirtualDisplay display;
        ASSERT_TRUE(display.start()) << "Xvfb could not start (xvfb; tools/install-deps)";
        plat::set_env("DISPLAY", display.name());
        test_support::pin_lavapipe();
        for (const bool offscreen : {true, false, true, false}) {
            SCOPED_TRACE(offscreen ? "offscreen" : "on the display");
            std::string error;
            void*       window = nullptr;
            std::string driver;
            // On a loaded machine the display's driver now and then fails to start and SDL falls back to
            // another: a window on the display is asked for again then. A hint left behind gives the same
            // driver every time.
            for (int attempt = 0; attempt < 3; ++attempt) {
                window = plat::create_game_window(&no_procedure, "VantrellDriverTest", offscreen, &error);
                ASSERT_NE(window, nullptr) << error;
                driver = SDL_GetCurrentVideoDriver();
                if (offscreen || driver == "x11") {
                    break;
                }
                plat::destroy_window(window);
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
            }
            EXPECT_EQ(driver, offscreen ? "offscreen" : "x11");
            if (!offscreen) {
                EXPECT_NE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_VULKAN, 0u)
                    << "the GPU presenter's swapchain needs a Vulkan window";
            }
            plat::destroy_window(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    });
    plat::set_env("ASAN_OPTIONS", saved);
}

}  // namespace
