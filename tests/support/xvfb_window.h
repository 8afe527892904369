// A game window on a virtual X server of its own, for the tests that capture what the window shows: the
// server, DISPLAY pointed at it, the window (real, not the offscreen driver's) shown, the frame's palette
// made and SDL's renderer or the GPU presenter (on lavapipe) presenting the frame. Everything goes again
// when the object goes.
//
//     test_support::XvfbWindow x;
//     if (!x.start_server("2560x1600x24")) {
//         SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
//     }
//     ASSERT_TRUE(x.open("VantrellSomething"));  // or x.open_gpu(...)
#pragma once

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/support/gpu_device.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"

namespace test_support {

class XvfbWindow {
public:
    XvfbWindow() = default;
    ~XvfbWindow() { close(); }
    XvfbWindow(const XvfbWindow&)            = delete;
    XvfbWindow& operator=(const XvfbWindow&) = delete;

    // start_server: true once the server listens; DISPLAY then names it.
    bool start_server(const char* screen) {
        if (!server_.start(screen)) {
            return false;
        }
        display_ = server_.name();
        plat::set_env("DISPLAY", display_);
        return true;
    }
    // open: the window titled `title`, shown and settled, with the palette and SDL's renderer.
    ::testing::AssertionResult open(const char* title) { return open_with(title, false); }
    // open_gpu: the same with the GPU presenter on lavapipe claiming the window instead.
    ::testing::AssertionResult open_gpu(const char* title) { return open_with(title, true); }
    void                       close() {
                              if (window_ != nullptr) {
                                  stop_gpu_presenter();
                                  destroy_presenter();
                                  close_test_window(window_);
                                  window_ = nullptr;
        }
                              if (palette_made_) {
                                  drop_frame_palette();
                                  palette_made_ = false;
        }
                              server_.stop();
    }

    SDL_Window*        window() const { return window_; }
    const std::string& display() const { return display_; }
    // output_path: `name` in the build's test-output folder, made when missing (captures kept for looking
    // at).
    static std::string output_path(const std::string& name) { return test_output_path(name); }

private:
    ::testing::AssertionResult open_with(const char* title, bool gpu) {
        if (gpu) {
            // Before the window: SDL may load the Vulkan loader for it, which then takes the pinned driver.
            pin_lavapipe();
        }
        std::string error;
        window_ =
            static_cast<SDL_Window*>(plat::create_game_window(&no_window_procedure, title, false, &error));
        if (window_ == nullptr) {
            return ::testing::AssertionFailure() << "the window did not open: " << error;
        }
        if (plat::windows_offscreen()) {
            return ::testing::AssertionFailure()
                   << "the window went to the offscreen driver, not the X server";
        }
        create_frame_palette();
        palette_made_ = true;
        if (gpu) {
            if (!start_gpu_presenter(window_, "vulkan", true)) {
                return ::testing::AssertionFailure()
                       << "the GPU presenter did not start: " << presenter_error_text();
            }
        } else if (!create_presenter(window_, &error)) {
            return ::testing::AssertionFailure() << "SDL's renderer did not start: " << error;
        }
        SDL_ShowWindow(window_);
        settle_window();
        return ::testing::AssertionSuccess();
    }

    VirtualDisplay server_;
    std::string    display_;
    SDL_Window*    window_       = nullptr;
    bool           palette_made_ = false;
};

}  // namespace test_support
