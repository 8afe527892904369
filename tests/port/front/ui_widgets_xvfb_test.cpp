// Widgets in a real window on an X server, themed from the settings: with colourTheme 2 the captured
// secondary button's face shows the purple accent, and once xdotool moves the pointer over it, it shows its
// hovered look.
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "port/base/port_settings.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/window/port_gpu_presenter.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/planet_scene.h"
#include "tests/support/settings_store.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"

namespace {

// The button in window pixels (the window is 960 x 540, UI scale 0.5).
constexpr float kX = 100, kY = 100, kW = 300, kH = 80;

// The button is attached to the root and offset by kX and kY, so its place in the window follows
// from the constants alone and the tests can work out which pixels to sample. The id pair "xbtn",
// 0 must match the one run_frame hands to ui_id, or the hover question would be about another
// element.
PortUiElement button_place() {
    PortUiElement d     = ui_decl("xbtn", 0);
    d.layout.width      = ui_fixed(kW);
    d.layout.height     = ui_fixed(kH);
    d.floating.attachTo = kUiAttachRoot;
    d.floating.offsetX  = kX;
    d.floating.offsetY  = kY;
    return d;
}

// One frame as the front end runs it: the window's events into the input, the layout, the drawing.
bool run_frame(int32_t w, int32_t h) {
    // The input is held by reference: a frame that receives no motion event keeps the pointer
    // position of the frame before.
    PortUiInput& in = ui_frame_input();
    SDL_Event    e;
    // The queue is drained completely, so with several motion events in one frame the last one
    // decides the position.
    while (SDL_PollEvent(&e) != 0) {
        if (e.type == SDL_MOUSEMOTION) {
            in.pointerX = float(e.motion.x);
            in.pointerY = float(e.motion.y);
        }
    }
    ui_frame_stores_reset();
    ui_draw_begin(w, h);
    ui_begin_frame(in.pointerX, in.pointerY, false);
    // The question is put before this frame's button is declared, so the order of these two calls
    // matters: the first frame has no earlier button to go by.
    const bool hovered = ui_pointer_over(ui_id("xbtn", 0));
    ui_button(button_place(), "Load Game", 'G', false, true);
    ui_end_layout();
    int32_t             dw = 0, dh = 0, n = 0;
    const PortDrawItem* items = draw_items(&n);
    // A frame that cannot begin is left undrawn without failing the test, and the hover answer is
    // still returned.
    if (begin_front_frame(w, h, &dw, &dh)) {
        EXPECT_TRUE(draw_front_frame(dw, dh, test_support::example_planet(dw, dh), 0.5f, items, n, nullptr))
            << front_gpu_status();
    }
    return hovered;
}

// Trailing newlines and spaces are cut off so that the result can be spliced into the middle of
// another command; a command that prints nothing gives an empty string.
std::string shell_line(const std::string& command) {
    const std::vector<uint8_t> out = test_support::command_output(command);
    std::string                line(out.begin(), out.end());
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

// The face's colour at a row of the button: the vertical gradient between its top and bottom colours.
uint32_t face_at(const PortThemeStyleColours& look, float y) {
    // The half moves from the row's top edge to its centre. Row 153 gives (153.5 - 100) / 80 =
    // 0.669, about two thirds of the way from the top colour to the bottom one.
    const float t    = (y + 0.5f - kY) / kH;
    const auto  byte = [&](float a, float b) { return uint32_t(std::lround((a + (b - a) * t) * 255)); };
    return byte(look.faceTop.r, look.faceBottom.r) << 16 | byte(look.faceTop.g, look.faceBottom.g) << 8 |
           byte(look.faceTop.b, look.faceBottom.b);
}

// Compares red, green and blue separately and allows each a difference of 4, which absorbs
// rounding in the drawing and the capture. 0x844020 is near 0x804020, while 0x854020 is not.
bool near(uint32_t got, uint32_t want) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 4) {
            return false;
        }
    }
    return true;
}

TEST(UiWidgetsUnderXvfb, AThemedButtonShowsThePurpleAccentAndItsHoverLook) {
    test_support::ChildLeakCheckOff leak_check_off;  // the X server's drivers keep their blocks
    test_support::TestDataFolder    data;
    test_support::run_in_child([] {
        test_support::TestSettingsStore settings;
        // The number has to be stored before ui_load_theme runs, since the theme is taken from the
        // settings there.
        settings_set_number("vantrell", "colourTheme", 2);
        ui_load_theme();
        ASSERT_EQ(theme_applied(), 2);
        test_support::XvfbWindow x;
        if (!x.start_server("1280x800x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellWidgetsX"));
        SDL_SetWindowSize(x.window(), 960, 540);
        test_support::settle_window();
        int w = 0, h = 0;
        SDL_GetWindowSize(x.window(), &w, &h);
        ASSERT_EQ(w, 960);
        run_frame(w, h);
        run_frame(w, h);
        test_support::settle_window();
        const PortThemePalette& p = theme_palette();
        // A column left of the label, two thirds down the face (clear of the base line).
        const int px = int(kX + 12), py = int(kY + kH * 2 / 3);

        const test_support::Picture plain = test_support::capture_window(
            x.display(), "VantrellWidgetsX", test_support::XvfbWindow::output_path("ui_widgets_themed.png"));
        if (plain.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        const uint32_t face = plain.colour_at(px, py);
        EXPECT_TRUE(near(face, face_at(p.buttonSecondary, float(py)))) << std::hex << face;
        // These two checks do not use the palette, so they also fail if the palette itself holds a
        // colour that is not purple.
        EXPECT_GT(int(face >> 16), int((face >> 8) & 0xFF))
            << "purple: more red than green" << std::hex << face;
        EXPECT_GT(int(face & 0xFF), int((face >> 8) & 0xFF))
            << "and more blue than green" << std::hex << face;

        // The anchored pattern matches the whole title only, and head keeps a single id even if
        // several windows match.
        const std::string window = shell_line(
            "DISPLAY=" + x.display() + " xdotool search --onlyvisible --name '^VantrellWidgetsX$' | head -1");
        ASSERT_FALSE(window.empty());
        ASSERT_EQ(std::system(("DISPLAY=" + x.display() + " xdotool mousemove --window " + window + " " +
                               std::to_string(int(kX + kW / 2)) + " " + std::to_string(int(kY + kH / 2)))
                                  .c_str()),
                  0);
        bool           hovered = false;
        const uint64_t give_up = plat::tick_count_ms() + 10000;
        // The motion event arrives in its own time, so frames are run until one reports the hover,
        // for ten seconds at the longest.
        while (!hovered && plat::tick_count_ms() < give_up) {
            hovered = run_frame(w, h);
        }
        ASSERT_TRUE(hovered) << "the pointer reached the button";
        // One more frame is drawn with the pointer known to be on the button, so that the capture
        // does not depend on the frame in which the hover was first seen.
        run_frame(w, h);
        test_support::settle_window();
        const test_support::Picture lit = test_support::capture_window(
            x.display(), "VantrellWidgetsX", test_support::XvfbWindow::output_path("ui_widgets_hovered.png"));
        ASSERT_GT(lit.w, 0);
        const uint32_t hovered_face = lit.colour_at(px, py);
        EXPECT_TRUE(near(hovered_face, face_at(p.buttonSecondaryHovered, float(py))))
            << std::hex << hovered_face;
        // Without this check, two palette looks within 4 levels of each other would let the
        // previous check pass with no hover drawn.
        EXPECT_FALSE(near(hovered_face, face)) << "the hover look differs from the plain one";
        theme_apply(0, {});
    });
}

}  // namespace
