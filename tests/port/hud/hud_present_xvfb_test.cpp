// The active design reached the way the program reaches it: the GPU presenter on a real X server presents a
// frame of a game whose console a design draws, the present's HUD step picks the design at the size of the
// letterboxed game picture, and the design's game.start sound comes out of the mixer.
#include <SDL2/SDL.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "port/window/port_gpu_presenter.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/port/hud/hud_present_probe.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_zip.h"

namespace {

// A design's picture from a real present in a 1280 x 960 window, read in the layout's units: its 1080-unit
// screen is the game picture letterboxed in the window.
struct DesignShot {
    test_support::Picture shot;
    GpuRect               picture{};
    double                q = 0;  // window pixels a unit

    uint32_t at(double ux, double uy) const {
        return shot.colour_at(int(picture.x + ux * q), int(picture.y + uy * q));
    }
};

DesignShot capture_design(test_support::XvfbWindow& x, const char* title, const char* file) {
    SDL_SetWindowSize(x.window(), 1280, 960);
    test_support::settle_window();
    DesignShot design;
    design.shot =
        test_support::present_and_capture(x.display(), title, test_support::XvfbWindow::output_path(file));
    int window_w = 0, window_h = 0;
    SDL_GetWindowSize(x.window(), &window_w, &window_h);
    design.picture = letterbox_rect(float(window_w), float(window_h), 640, 480);
    design.q       = design.picture.h / 1080;
    return design;
}

// Each channel within 3 levels: the presenter's filtering and the capture keep a flat colour that close.
bool near_colour(uint32_t got, uint32_t want) {
    for (const int shift : {0, 8, 16}) {
        if (std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 3) {
            return false;
        }
    }
    return true;
}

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
        test_support::settle_window();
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

TEST(HudPresentUnderXvfb, TheDesignsPanelsShowOverTheGameWhereItsHitsAre) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::run_in_child([] {
        test_support::TestSettingsStore settings;
        test_support::XvfbWindow        x;
        if (!x.start_server("1920x1200x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellHudDrawn"));
        hud_test::show_design_in_a_game(settings.folder());
        constexpr uint32_t kPaint = 0xd0308c;
        SDL_SetWindowSize(x.window(), 1280, 960);
        test_support::settle_window();
        // The design's layers rendered at the window's size, then shown in one colour of the test's.
        request_present();
        present_frame();
        hud_test::paint_cached_layers(kPaint);
        const test_support::Picture shot = test_support::present_and_capture(
            x.display(), "VantrellHudDrawn", test_support::XvfbWindow::output_path("hud_drawn.png"));
        if (shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        // The side panel is 120 units wide and the picture's whole height (1,080 units); beyond it the game
        // shows. The capture holds what of the window the screen shows.
        int window_w = 0, window_h = 0;
        SDL_GetWindowSize(x.window(), &window_w, &window_h);
        const GpuRect picture = letterbox_rect(float(window_w), float(window_h), 640, 480);
        const double  q       = picture.h / 1080;
        const int     left = int(picture.x), right = int(picture.x + 120 * q);
        const int     top = int(picture.y), bottom = std::min(int(picture.y + picture.h), shot.h);
        for (const int y : {top + 2, (top + bottom) / 2, bottom - 3}) {
            for (const int px : {left + 1, (left + right) / 2, right - 2}) {
                EXPECT_EQ(shot.colour_at(px, y), kPaint) << px << ", " << y;
            }
            EXPECT_NE(shot.colour_at(right + 40, y), kPaint) << y;
        }
        // The bar's seek rect is shown only in a replay, and the faint panel is too faint for a hit: the side
        // panel's rect is the one hit, and only the bar's native buttons besides it.
        const std::vector<hud_test::ShownHit> hits = hud_test::shown_hits();
        int                                   side = 0;
        for (const hud_test::ShownHit& hit : hits) {
            EXPECT_NE(hit.panel, "faint");
            if (hit.panel == "side") {
                ++side;
                EXPECT_DOUBLE_EQ(hit.x, 0);
                EXPECT_DOUBLE_EQ(hit.y, 0);
                EXPECT_DOUBLE_EQ(hit.width, 120);
                EXPECT_DOUBLE_EQ(hit.height, 1080);
            } else {
                EXPECT_EQ(hit.panel, "bar");
                EXPECT_GE(hit.slot, 0) << "a button, not the seek rect";
            }
        }
        EXPECT_EQ(side, 1);
        hud_test::shown_design();
    });
}

TEST(HudPresentUnderXvfb, ARectAndAShapeOfTheDesignShowInTheirOwnColours) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::run_in_child([] {
        test_support::TestSettingsStore settings;
        test_support::XvfbWindow        x;
        if (!x.start_server("1920x1200x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellHudShaded"));
        // A rect through the draw list and a rounded shape through the shape shader, each in one colour.
        const std::string layout =
            R"({"version":3,"screen":1080,"panels":[)"
            R"({"id":"lit","ax":"left","ay":"top","x":0,"y":0,"w":600,"h":400,"layers":[)"
            R"({"rect":true,"x":0,"y":0,"w":200,"h":400,"fill":"#d0308c"},)"
            R"({"shape":true,"x":240,"y":40,"w":300,"h":200,"fill":"#20c040","corners":60,"line":0}]}]})";
        hud_test::show_design_in_a_game(settings.folder(), layout);
        const DesignShot design = capture_design(x, "VantrellHudShaded", "hud_shaded.png");
        if (design.shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        auto at   = [&](double ux, double uy) { return design.at(ux, uy); };
        auto near = near_colour;
        for (const auto& [ux, uy] : {std::pair{4.0, 4.0}, {100.0, 200.0}, {195.0, 395.0}}) {
            EXPECT_TRUE(near(at(ux, uy), 0xd0308c))
                << "the rect at " << ux << ", " << uy << ": " << std::hex << at(ux, uy);
        }
        for (const auto& [ux, uy] :
             {std::pair{390.0, 140.0}, {250.0, 140.0}, {390.0, 45.0}, {515.0, 215.0}}) {
            EXPECT_TRUE(near(at(ux, uy), 0x20c040))
                << "the shape at " << ux << ", " << uy << ": " << std::hex << at(ux, uy);
        }
        // The shape's round corners leave the box's corners to the game.
        for (const auto& [ux, uy] : {std::pair{244.0, 44.0}, {536.0, 236.0}, {700.0, 500.0}}) {
            EXPECT_FALSE(near(at(ux, uy), 0x20c040)) << ux << ", " << uy;
            EXPECT_FALSE(near(at(ux, uy), 0xd0308c)) << ux << ", " << uy;
        }
        hud_test::shown_design();
    });
}

TEST(HudPresentUnderXvfb, ATextOfTheDesignShowsInItsColourOverItsOutlineAndShadow) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::run_in_child([] {
        test_support::TestSettingsStore settings;
        test_support::XvfbWindow        x;
        if (!x.start_server("1920x1200x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellHudText"));
        // Large letters, centred in their box, each in one colour with a ring of another and a shadow
        // down and to the right in a third.
        const std::string layout =
            R"({"version":3,"screen":1080,"panels":[)"
            R"({"id":"words","ax":"left","ay":"top","x":0,"y":0,"w":600,"h":400,"layers":[)"
            R"({"text":"HH","x":0,"y":0,"w":600,"h":400,"size":300,"align":"center","color":"#d0308c",)"
            R"("outline":"#20c040","outlineWidth":4,"shadow":"#3050e0","shadowOffset":[16,16]}]}]})";
        hud_test::show_design_in_a_game(settings.folder(), layout);
        const DesignShot design = capture_design(x, "VantrellHudText", "hud_text.png");
        if (design.shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        const test_support::Picture& shot    = design.shot;
        const GpuRect&               picture = design.picture;
        const double                 q       = design.q;
        auto                         near    = near_colour;
        // Each colour's pixels over a region of units: how many, and their middle in units.
        struct Found {
            int    count = 0;
            double x = 0, y = 0;
        };
        auto find = [&](uint32_t colour, double x0, double y0, double x1, double y1) {
            Found f;
            for (int py = int(picture.y + y0 * q); py < std::min(int(picture.y + y1 * q), shot.h); ++py) {
                for (int px = int(picture.x + x0 * q); px < std::min(int(picture.x + x1 * q), shot.w); ++px) {
                    if (near(shot.colour_at(px, py), colour)) {
                        ++f.count;
                        f.x += (px - picture.x) / q;
                        f.y += (py - picture.y) / q;
                    }
                }
            }
            if (f.count > 0) {
                f.x /= f.count;
                f.y /= f.count;
            }
            return f;
        };
        const Found text = find(0xd0308c, 0, 0, 600, 400);
        const Found ring = find(0x20c040, 0, 0, 600, 400);
        const Found cast = find(0x3050e0, 0, 0, 600, 400);
        // Two letters of 300 units hold thousands of pixels inside their strokes.
        EXPECT_GT(text.count, 2000);
        EXPECT_GT(ring.count, 300) << "the outline shows around the letters";
        EXPECT_GT(cast.count, 300) << "the shadow shows beside them";
        // Centred across; the line's middle is the box's, and a capital sits a little above it.
        EXPECT_NEAR(text.x, 300, 30);
        EXPECT_NEAR(text.y, 200, 50);
        EXPECT_GT(cast.x, text.x) << "the shadow falls to the right";
        EXPECT_GT(cast.y, text.y) << "and down";
        // Nothing of the text beyond its box.
        EXPECT_EQ(find(0xd0308c, 620, 0, 1000, 600).count, 0);
        EXPECT_EQ(find(0xd0308c, 0, 420, 600, 800).count, 0);
        hud_test::shown_design();
    });
}

TEST(HudPresentUnderXvfb, AnImageLayerShowsThePixelsOfItsDesignsPicture) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::run_in_child([] {
        test_support::TestSettingsStore settings;
        test_support::XvfbWindow        x;
        if (!x.start_server("1920x1200x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellHudImage"));
        // A picture of 4 x 2 pixels, each its own colour, drawn pixelated over 400 x 200 units: every pixel a
        // block of 100 units. A second layer names a file the folder lacks and shows its placeholder.
        const uint32_t       colours[8] = {0xd0308c, 0x20c040, 0x3050e0, 0xe0c020,
                                           0x10a0a0, 0xa010a0, 0xf08040, 0x604020};
        std::vector<uint8_t> rgba;
        for (const uint32_t c : colours) {
            rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
        }
        hud_test::write_bytes(settings.folder() + "huds/shown/files/blocks.png",
                              fixture::png_rgba_picture(4, 2, rgba));
        const std::string layout =
            R"({"version":3,"screen":1080,)"
            R"("assets":{"blocks":{"file":"blocks.png","pixelated":true},"gone":{"file":"gone.png"}},)"
            R"("panels":[{"id":"pics","ax":"left","ay":"top","x":0,"y":0,"w":600,"h":600,"layers":[)"
            R"({"image":"blocks","x":0,"y":0,"w":400,"h":200},)"
            R"({"image":"gone","x":0,"y":300,"w":200,"h":200}]}]})";
        hud_test::show_design_in_a_game(settings.folder(), layout);
        const DesignShot design = capture_design(x, "VantrellHudImage", "hud_image.png");
        if (design.shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        auto at   = [&](double ux, double uy) { return design.at(ux, uy); };
        auto near = near_colour;
        for (int py = 0; py < 2; ++py) {
            for (int px = 0; px < 4; ++px) {
                // The block's middle and a point near its corner: nearest sampling keeps each block whole.
                for (const auto& [ux, uy] :
                     {std::pair{px * 100 + 50.0, py * 100 + 50.0}, {px * 100 + 8.0, py * 100 + 92.0}}) {
                    EXPECT_TRUE(near(at(ux, uy), colours[py * 4 + px]))
                        << "pixel " << px << ", " << py << " at " << ux << ", " << uy << ": " << std::hex
                        << at(ux, uy);
                }
            }
        }
        // The missing picture's layer shows the placeholder: halfway down its dark blue-grey gradient.
        const uint32_t middle = at(100, 400);
        for (const auto& [shift, want] : {std::pair{16, 27}, {8, 35}, {0, 43}}) {
            EXPECT_NEAR(int((middle >> shift) & 255), want, 6) << std::hex << middle;
        }
        hud_test::shown_design();
    });
}

}  // namespace
