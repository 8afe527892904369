// The native console slots in the running program's drawing: the demo game under a design whose panels are
// a minimap slot, a command card slot and a selection slot, with a selection colour chosen, presented by the
// GPU presenter on lavapipe under Xvfb. The classic console keeps drawing into its dialogs' bitmaps under
// the design; in the capture the minimap slot shows the minimap's bitmap scaled into it texel for texel,
// each cell of the card slot the picture of its command button, and the selection slot the data panel with
// its unit pictures in the selection colour. The capture is kept in the build's test-output
// (hud-native-slots.png).
#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "port/console/port_console.h"
#include "port/console/port_console_controls.h"
#include "port/hud/port_hud_console_slots.h"
#include "port/hud/port_hud_settings.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/port/hud/hud_design_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kSelectFrame  = 30;
constexpr uint32_t kCaptureFrame = 40;

// The minimap slot fills a 480-unit square at the top left, the card a 540 x 480 box beside it; the card's
// nine cells are equal columns of the slot's width (no "places"). The selection slot lies below them.
const char* const kLayout =
    R"({"version":3,"screen":1080,"panels":[)"
    R"({"id":"map","ax":"left","ay":"top","x":0,"y":0,"w":480,"h":480,"layers":[{"slot":"minimap"}]},)"
    R"({"id":"card","ax":"left","ay":"top","x":600,"y":0,"w":540,"h":480,"layers":[{"slot":"card"}]},)"
    R"({"id":"sel","ax":"left","ay":"top","x":0,"y":560,"w":900,"h":400,"layers":[{"slot":"selection"}]}]})";
constexpr float kSelectionColour[3] = {1.0f, 128 / 255.0f, 0.0f};  // "#ff8000"

bool near(const uint8_t* got, const uint8_t* want) {
    for (int k = 0; k < 3; ++k) {
        if (std::abs(int(got[k]) - int(want[k])) > 3) {
            return false;
        }
    }
    return true;
}

struct Shot {
    test_support::Picture picture;
    GpuRect               box{};
    double                q = 0;
    const uint8_t*        at(double ux, double uy) const {
               return picture.at(int(box.x + ux * q), int(box.y + uy * q));
    }
};

// Each texel of a view, at its centre in the slot box it is stretched over, shows its palette colour;
// `skip_zero` leaves out the see-through number 0. The texels compared and the mismatches are counted.
void compare_view(const Shot& shot, const ConsolePixelView& view, int32_t most_w, int32_t most_h, double bx,
                  double by, double bw, double bh, bool skip_zero, const uint8_t* rgb, int* compared,
                  int* wrong, const std::string& what) {
    const int32_t w = std::min(view.width, most_w), h = std::min(view.height, most_h);
    for (int32_t ty = 0; ty < h; ty += 3) {
        for (int32_t tx = 0; tx < w; tx += 3) {
            const uint8_t n = view.pixels[size_t(ty) * size_t(view.pitch) + size_t(tx)];
            if (skip_zero && n == 0) {
                continue;
            }
            const double   ux = bx + (tx + 0.5) * bw / w, uy = by + (ty + 0.5) * bh / h;
            const uint8_t* got = shot.at(ux, uy);
            ++*compared;
            if (!near(got, rgb + n * 3) && ++*wrong <= 6) {
                ADD_FAILURE() << what << " texel " << tx << ", " << ty << ": shows " << int(got[0]) << ","
                              << int(got[1]) << "," << int(got[2]) << ", palette " << int(n) << " is "
                              << int(rgb[n * 3]) << "," << int(rgb[n * 3 + 1]) << "," << int(rgb[n * 3 + 2]);
            }
        }
    }
}

void play_with_native_slots(const std::string& install, const std::string& folder, const std::string& keep) {
    test_support::XvfbWindow x;
    if (!x.start_server("1920x1200x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    hud_test::write_text(folder + "huds/native/hud.json", kLayout);
    settings_set_text("hud", "design", "user:native");
    settings_set_text("hud", "user:native.selection", "#ff8000");
    forget_hud_settings();
    ASSERT_TRUE(x.open_gpu("VantrellNativeSlots"));
    SDL_SetWindowSize(x.window(), 1280, 960);
    SDL_PumpEvents();
    test_support::settle_window();
    set_full_colour(false);
    ASSERT_EQ(gpu_scene_mode(), kSceneModeScreen);

    test_support::GameScreen screen;
    std::string              error;
    DemoInstallSession       session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    DemoGameOptions o;
    o.map             = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    o.seed            = 5;
    o.melee_computers = 1;
    o.frame_cap       = kCaptureFrame + 1;
    bool captured     = false;
    o.after_frame     = [&](uint32_t frame) {
        program_state = 3;
        refresh_game_visuals();
        refresh_screen();
        if (frame == kSelectFrame) {
            CUnit* own = player_unit_head(uint8_t(local_player_slot));
            ASSERT_NE(own, nullptr) << "the local player has units";
            select_units(1, &own, false, false);
            console_update_selection();
        }
        if (frame != kCaptureFrame) {
            return;
        }
        captured = true;
        ASSERT_TRUE(hud_design_active()) << "the design draws the console";
        request_present();
        present_frame();
        Shot shot;
        shot.picture = test_support::present_and_capture(x.display(), "VantrellNativeSlots", keep);
        if (shot.picture.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        int window_w = 0, window_h = 0;
        SDL_GetWindowSize(x.window(), &window_w, &window_h);
        shot.box = letterbox_rect(float(window_w), float(window_h), 640, 480);
        shot.q   = shot.box.h / 1080;
        uint8_t rgb[768];
        get_palette_rgb(rgb);

        // The minimap: its bitmap fitted into the 480-unit square with its aspect kept.
        ConsolePixelView minimap;
        ASSERT_TRUE(console_control_pixels(kConsoleMinimap, 0, &minimap)) << "the minimap panel is open";
        const int32_t    mw = std::min(minimap.width, 128), mh = std::min(minimap.height, 128);
        const PortHudBox fitted   = fit_rect(mw, mh, 0, 0, 480, 480);
        int              compared = 0, wrong = 0;
        compare_view(shot, minimap, 128, 128, fitted.x, fitted.y, fitted.w, fitted.h, false, rgb, &compared,
                         &wrong, "minimap");
        EXPECT_GT(compared, 100);
        EXPECT_EQ(wrong, 0);
        // A minimap of one colour would match a slot that shows nothing.
        std::vector<bool> seen(256);
        for (int32_t i = 0; i < mh; ++i) {
            for (int32_t j = 0; j < mw; ++j) {
                seen[minimap.pixels[size_t(i) * size_t(minimap.pitch) + size_t(j)]] = true;
            }
        }
        EXPECT_GE(std::count(seen.begin(), seen.end(), true), 3) << "the minimap shows the map";

        // The card: button j's picture over 0.88 of cell j, 60 units wide and 480 high.
        int buttons = 0;
        compared = wrong = 0;
        for (int j = 0; j < 9; ++j) {
            ConsolePixelView button;
            if (!console_control_pixels(kConsoleCard, j, &button)) {
                continue;
            }
            ++buttons;
            const double cw = 540.0 / 9;
            compare_view(shot, button, 42, 40, 600 + j * cw + 0.06 * cw, 0.06 * 480, 0.88 * cw, 0.88 * 480,
                             true, rgb, &compared, &wrong, "button " + std::to_string(j));
        }
        EXPECT_GT(buttons, 0) << "the card shows buttons";
        EXPECT_GT(compared, 20) << "the selected unit's buttons have pictures";
        EXPECT_EQ(wrong, 0);

        // The selection: the data panel's unit pictures in the selection colour, their brightness kept
        // relative to the brightest of them; the rest of the panel in its own colours.
        ConsolePixelView data;
        ASSERT_TRUE(console_control_pixels(kConsoleData, 0, &data)) << "the data panel is open";
        const int32_t        sw = std::min(data.width, 384), sh = std::min(data.height, 128);
        std::vector<uint8_t> mask(size_t(sw) * size_t(sh));
        ASSERT_TRUE(mark_unit_picture_pixels(mask.data(), sw, sh)) << "the selected unit's pictures";
        const auto luminance = [&](uint8_t n) {
            return 0.299 * rgb[n * 3] + 0.587 * rgb[n * 3 + 1] + 0.114 * rgb[n * 3 + 2];
        };
        double brightest = 1;
        for (int32_t i = 0; i < sh; ++i) {
            for (int32_t j = 0; j < sw; ++j) {
                if (mask[size_t(i) * size_t(sw) + size_t(j)] != 0) {
                    brightest = std::max(brightest,
                                             luminance(data.pixels[size_t(i) * size_t(data.pitch) + size_t(j)]));
                }
            }
        }
        const PortConsolePicture&     picture = console_picture();
        const PortConsoleRegionPlace& region  = picture.regions[kRegionSelection];
        ASSERT_TRUE(region.present);
        // The letters the panel draws in the game's font set: the selected unit's name and its life.
        const DialogControl* name = dialog_find_control(data_panel_dialog(), kDataNameLine);
        const DialogControl* life = dialog_find_control(data_panel_dialog(), kDataHitPoints);
        ASSERT_NE(name, nullptr);
        ASSERT_NE(life, nullptr);
        const auto inside = [](const DialogControl* c, int32_t x, int32_t y) {
            return x >= c->rect.left && x <= c->rect.right && y >= c->rect.top && y <= c->rect.bottom;
        };
        int tinted = 0, name_letters = 0, life_letters = 0;
        for (int32_t i = 0; i < sh; ++i) {
            for (int32_t j = 0; j < sw; ++j) {
                const uint8_t  n   = data.pixels[size_t(i) * size_t(data.pitch) + size_t(j)];
                const uint8_t* got = picture.pixels.data() +
                                     (size_t(region.y + i) * kConsolePictureSide + size_t(region.x + j)) * 4;
                uint8_t want[4] = {rgb[n * 3], rgb[n * 3 + 1], rgb[n * 3 + 2], uint8_t(n == 0 ? 0 : 255)};
                if (mask[size_t(i) * size_t(sw) + size_t(j)] != 0) {
                    ++tinted;
                    for (int k = 0; k < 3; ++k) {
                        want[k] = uint8_t(
                                std::min(255.0, kSelectionColour[k] * 255 * luminance(n) / brightest + 0.5));
                    }
                    want[3] = 255;
                } else if (n == 0) {
                    want[0] = want[1] = want[2] = 0;
                } else {
                    name_letters += inside(name, j, i) ? 1 : 0;
                    life_letters += inside(life, j, i) ? 1 : 0;
                }
                // Within one of the rule's value: the rounding of a product taken in another order.
                const bool same = std::equal(
                        want, want + 4, got, [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= 1; });
                if (!same && ++wrong <= 6) {
                    ADD_FAILURE() << "selection pixel " << j << ", " << i << " is " << int(got[0]) << ","
                                  << int(got[1]) << "," << int(got[2]) << "," << int(got[3]) << ", want "
                                  << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ","
                                  << int(want[3]);
                }
            }
        }
        EXPECT_GT(tinted, 0);
        // Each of those pixels matched its palette colour above: the letters keep their own colour.
        EXPECT_GT(name_letters, 0) << "the name line shows the selected unit's name";
        EXPECT_GT(life_letters, 0) << "the life line shows the selected unit's hit points";
        // On the screen: the region fitted into the 900 x 400 slot shows the tinted picture.
        const PortHudBox on_screen = fit_rect(region.width, region.height, 0, 560, 900, 400);
        int              texels = 0, off = 0;
        for (int32_t i = 1; i < region.height; i += 3) {
            for (int32_t j = 1; j < region.width; j += 3) {
                const uint8_t* want = picture.pixels.data() +
                                      (size_t(region.y + i) * kConsolePictureSide + size_t(region.x + j)) * 4;
                if (want[3] == 0) {
                    continue;
                }
                ++texels;
                const uint8_t* got = shot.at(on_screen.x + (j + 0.5) * on_screen.w / region.width,
                                                 on_screen.y + (i + 0.5) * on_screen.h / region.height);
                if (!near(got, want) && ++off <= 6) {
                    ADD_FAILURE() << "the selection slot's texel " << j << ", " << i << " shows "
                                  << int(got[0]) << "," << int(got[1]) << "," << int(got[2]);
                }
            }
        }
        EXPECT_GT(texels, 20);
    };
    const int16_t        kept = program_state;
    const DemoGameResult game = play_demo_game(o);
    program_state             = kept;
    EXPECT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(captured);
}

TEST(HudConsoleSlotsUnderXvfb, TheDemoGameShowsItsMinimapCommandButtonsAndTintedSelectionInTheDesignsSlots) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::TempFolder        tmp;
    const std::string               install = tmp / "install";
    std::string                     error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    const std::string keep = test_support::test_output_path("hud-native-slots.png");
    test_support::run_in_child([&] {
        test_support::TestSettingsStore settings;
        plat::set_env("VANTRELL_GPU_SCENE", "gpu");
        play_with_native_slots(install, settings.folder(), keep);
    });
}

}  // namespace
