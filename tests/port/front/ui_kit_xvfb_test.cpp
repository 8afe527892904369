// A UI kit frame in a real window on an X server: laid out, drawn by the front end's GPU frame into the
// window's swapchain and captured from the server, it shows its boxes where the layout put them; xdotool's
// press and release on one of them, turned into the frame's input from SDL's events, give ui_clicked for
// that box and not for its neighbour.
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/clock.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/planet_scene.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"

namespace {

constexpr uint32_t kLeftColour  = 0xd0308c;
constexpr uint32_t kRightColour = 0x30c0d0;

PortUiElement button(const char* name, float x, uint32_t rgb) {
    PortUiElement d     = ui_decl(name, 0);
    d.layout.width      = ui_fixed(200);
    d.layout.height     = ui_fixed(120);
    d.floating.attachTo = kUiAttachRoot;
    d.floating.offsetX  = x;
    d.floating.offsetY  = 100;
    d.backgroundColour  = ui_colour(rgb_colour(rgb, 1));
    return d;
}

struct Clicks {
    bool left = false, right = false;
};

// One frame as the front end runs it: the window's events into the input, the layout, the drawing.
Clicks run_frame(int32_t w, int32_t h) {
    PortUiInput& in = ui_frame_input();
    in.leftPressed = in.leftReleased = false;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (e.type == SDL_MOUSEMOTION) {
            in.pointerX = float(e.motion.x);
            in.pointerY = float(e.motion.y);
        } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button == 1) {
            in.pointerX                                                        = float(e.button.x);
            in.pointerY                                                        = float(e.button.y);
            (e.type == SDL_MOUSEBUTTONDOWN ? in.leftPressed : in.leftReleased) = true;
        }
    }
    ui_frame_stores_reset();
    ui_draw_begin(w, h);
    ui_begin_frame(in.pointerX, in.pointerY, in.leftPressed);
    Clicks clicks;
    ui_open(button("xleft", 100, kLeftColour));
    ui_close();
    ui_open(button("xright", 400, kRightColour));
    ui_close();
    clicks.left  = ui_clicked(ui_id("xleft", 0));
    clicks.right = ui_clicked(ui_id("xright", 0));
    ui_end_layout();
    int32_t             dw = 0, dh = 0, n = 0;
    const PortDrawItem* items = draw_items(&n);
    if (begin_front_frame(w, h, &dw, &dh)) {
        EXPECT_TRUE(draw_front_frame(dw, dh, test_support::example_planet(dw, dh), 0.5f, items, n, nullptr))
            << front_gpu_status();
    }
    return clicks;
}

std::string shell_line(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) {
            out += buffer;
        }
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

TEST(UiKitUnderXvfb, TheWindowShowsTheBoxesAndAClickOnOneReachesIt) {
    test_support::ChildLeakCheckOff leak_check_off;  // the X server's drivers keep their blocks
    test_support::TestDataFolder    data;
    test_support::run_in_child([] {
        test_support::XvfbWindow x;
        if (!x.start_server("1280x800x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellKitX"));
        SDL_SetWindowSize(x.window(), 960, 540);
        test_support::settle_window();
        int w = 0, h = 0;
        SDL_GetWindowSize(x.window(), &w, &h);
        ASSERT_EQ(w, 960);
        // Two frames: the first lays the boxes out, the second knows them.
        run_frame(w, h);
        run_frame(w, h);
        test_support::settle_window();
        const test_support::Picture shot = test_support::capture_window(
            x.display(), "VantrellKitX", test_support::XvfbWindow::output_path("ui_kit_boxes.png"));
        if (shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        ASSERT_GE(shot.w, 640);
        for (const auto& [px, py, want] :
             {std::tuple{105, 105, kLeftColour}, std::tuple{295, 215, kLeftColour},
              std::tuple{405, 105, kRightColour}, std::tuple{595, 215, kRightColour}}) {
            EXPECT_EQ(shot.colour_at(px, py), want) << px << ", " << py;
        }
        EXPECT_NE(shot.colour_at(350, 160), kLeftColour) << "between the boxes";
        EXPECT_NE(shot.colour_at(200, 240), kLeftColour) << "below the left box";

        const std::string window = shell_line(
            "DISPLAY=" + x.display() + " xdotool search --onlyvisible --name '^VantrellKitX$' | head -1");
        ASSERT_FALSE(window.empty());
        ASSERT_EQ(std::system(("DISPLAY=" + x.display() + " xdotool mousemove --window " + window +
                               " 480 160 click 1")
                                  .c_str()),
                  0);
        Clicks         seen;
        const uint64_t give_up = plat::tick_count_ms() + 10000;
        while (!seen.right && plat::tick_count_ms() < give_up) {
            const Clicks now = run_frame(w, h);
            seen.left        = seen.left || now.left;
            seen.right       = seen.right || now.right;
        }
        EXPECT_TRUE(seen.right) << "xdotool's click on the right box";
        EXPECT_FALSE(seen.left) << "its neighbour was not clicked";
    });
}

}  // namespace
