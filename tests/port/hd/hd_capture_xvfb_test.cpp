// The demo game in HD on a real X server: the classic install with the Vividset storage of the demo's HD
// art of our own beside it, the setting "art" on, played and presented as the program's loop does with GPU
// drawing on, at HD scales 2 and 4. The watcher sees the whole map through the reveal switch (as a player
// who types its code does) and the view is centred on a unit. At the captured frame the HD renderer drew
// the frame with HD items; in the window the HD terrain stands in for the classic terrain on every pixel
// of the game view, and the console shows the HD console. The captures are kept in the build's test-output
// (hd-demo-classic.png, hd-demo-s2.png, hd-demo-s4.png) for a person to look at.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dialogs/dlg.h"
#include "engine/game/cheats.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "port/hd/port_hd_renderer.h"
#include "port/hd/port_hd_tunables.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/view/port_camera.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/port/hd/hd_demo_edition.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The view is centred on a unit at kCentreFrame; the camera has eased there long before kFirstShown, from
// which on the frames are presented (a few for the HD art to arrive and go up), and the last one is
// captured: few enough that a scale-4 frame on the software driver keeps the test short.
constexpr uint32_t kCentreFrame  = 2;
constexpr uint32_t kFirstShown   = 60;
constexpr uint32_t kCaptureFrame = 72;

using test_support::Picture;

// The game view of the fixture's console at 640 x 480: above the console picture, whose raised panel at
// the right starts kConsoleFullRow - kConsoleTop rows higher than its full width.
bool game_view_pixel(int x, int y) {
    return y < fixture::kConsoleTop || (y < fixture::kConsoleFullRow && x < fixture::kConsoleRaisedLeft);
}

// The HD terrain's colour in a capture: the stripes of the fixture's megatile 0 (the demo map's only one),
// averaged where the window shows the HD frame smaller, with the block compression's rounding.
bool hd_ground(uint32_t rgb) {
    const int r = int(rgb >> 16), g = int((rgb >> 8) & 255), b = int(rgb & 255);
    return r >= 36 && r <= 64 && g >= 98 && g <= 104 && b >= 46 && b <= 84;
}

// The game played in a window of the GPU presenter; frame kCaptureFrame is captured into `keep`. With `hd`
// the HD renderer must have drawn that frame with HD items.
void play_and_capture(const std::string& install, bool hd, const std::string& keep) {
    test_support::XvfbWindow x;
    if (!x.start_server("800x600x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    // Before the presenter starts: it takes the setting when it starts.
    settings_set_number("vantrell", "art", hd ? 1 : 0);
    ASSERT_TRUE(x.open_gpu("VantrellHdX"));
    set_full_colour(false);
    ASSERT_EQ(gpu_scene_mode(), kSceneModeScreen);
    EXPECT_EQ(hd_tunables().hd, hd ? 1.0f : 0.0f) << "the setting and the store";

    test_support::GameScreen screen;

    std::string        error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    DemoGameOptions o;
    o.map         = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    o.seed        = 5;
    o.frame_cap   = kCaptureFrame + 1;
    bool captured = false;
    bool centred  = false;
    o.after_frame = [&](uint32_t frame) {
        if (frame == 1) {
            apply_cheat_flags(cheat_flags() | kCheatRevealMap, nullptr);
        }
        if (frame == kCentreFrame) {
            CUnit* u = first_visible_unit();
            if (u != nullptr && u->sprite != nullptr) {
                centre_view_on(u->sprite->x, u->sprite->y);
                centred = true;
            }
        }
        if (frame < kFirstShown) {
            return;
        }
        refresh_screen();
        request_present();
        present_frame();
        if (frame != kCaptureFrame) {
            return;
        }
        captured = true;
        if (hd) {
            EXPECT_TRUE(hd_art_usable());
            EXPECT_GT(hd_item_count(), 0u) << "the demo's units are drawn from their HD art";
            EXPECT_NE(hd_frame_texture(), nullptr) << "the presenter showed the HD frame";
        } else {
            EXPECT_EQ(hd_frame_texture(), nullptr);
        }
        if (!test_support::present_and_import(x.display(), "VantrellHdX", keep)) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
    };
    const DemoGameResult game = play_demo_game(o);
    EXPECT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(centred) << "no unit to centre the view on";
    EXPECT_TRUE(captured) << "the game ended before frame " << kCaptureFrame;
}

TEST(HdUnderXvfb, TheDemoGameIsShownInHdAtScalesTwoAndFour) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;  // the presenter's and the HD store's logs, the game's replay
    test_support::TestSettingsStore settings;
    test_support::TempFolder        tmp;
    const std::string               install = tmp / "install";
    std::string                     error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    ASSERT_TRUE(test_support::write_demo_hd_edition(tmp / "edition"));
    const struct {
        const char* name;
        const char* scale;  // VANTRELL_HD_SCALE, null: classic art
    } runs[] = {{"hd-demo-classic.png", nullptr}, {"hd-demo-s2.png", "2"}, {"hd-demo-s4.png", "4"}};
    // A copy runs this test from its start for its one run; only the parent clears and compares.
    const bool               in_copy = std::getenv("VANTRELL_TEST_CHILD") != nullptr;
    std::vector<std::string> keeps;
    for (const auto& run : runs) {
        keeps.push_back(test_support::test_output_path(run.name));
        if (!in_copy) {
            plat::remove_file(keeps.back());
        }
        const std::string keep = keeps.back();
        test_support::run_in_child([&] {
            plat::set_env("VANTRELL_GPU_SCENE", "gpu");
            plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
            if (run.scale != nullptr) {
                plat::set_env("VANTRELL_HD_SCALE", run.scale);
            }
            play_and_capture(install, run.scale != nullptr, keep);
        });
    }
    if (in_copy) {
        return;
    }
    const Picture classic = test_support::load_picture(keeps[0]);
    ASSERT_EQ(classic.w, 640) << keeps[0];
    ASSERT_EQ(classic.h, 480) << keeps[0];
    // The classic terrain's colour: the one most of the game view shows. Its pixels are the terrain's, the
    // rest the units' and the text's.
    std::map<uint32_t, int> counts;
    int                     view_pixels = 0;
    for (int y = 0; y < classic.h; ++y) {
        for (int x = 0; x < classic.w; ++x) {
            if (game_view_pixel(x, y)) {
                ++counts[classic.colour_at(x, y)];
                ++view_pixels;
            }
        }
    }
    const uint32_t terrain        = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                 return a.second < b.second;
                             })->first;
    const int      terrain_pixels = counts[terrain];
    ASSERT_LT(terrain_pixels, view_pixels) << "the classic capture shows units";
    for (size_t k = 1; k < keeps.size(); ++k) {
        SCOPED_TRACE(keeps[k]);
        const Picture shot = test_support::load_picture(keeps[k]);
        ASSERT_EQ(shot.w, classic.w);
        ASSERT_EQ(shot.h, classic.h);
        // Every terrain pixel of the game view shows the HD terrain: none keeps the classic colour, and
        // each view row holds the stripes of the HD megatile (more than one of its colours).
        int classic_left = 0;
        int plain_rows   = 0;
        int items        = 0;  // view pixels of neither the classic picture nor the HD terrain
        for (int y = 0; y < fixture::kConsoleFullRow; ++y) {
            std::set<uint32_t> stripes;
            for (int x = 0; x < classic.w; ++x) {
                if (!game_view_pixel(x, y)) {
                    continue;
                }
                const bool ground = hd_ground(shot.colour_at(x, y));
                items += !ground && shot.colour_at(x, y) != classic.colour_at(x, y) ? 1 : 0;
                if (classic.colour_at(x, y) != terrain) {
                    continue;
                }
                if (shot.colour_at(x, y) == terrain && classic_left++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " shows the classic terrain";
                }
                if (ground) {
                    stripes.insert(shot.colour_at(x, y));
                }
            }
            plain_rows += stripes.size() < 2 ? 1 : 0;
        }
        EXPECT_EQ(classic_left, 0);
        EXPECT_EQ(plain_rows, 0) << "view rows without the HD megatile's stripes";
        // The units in the view are drawn from their HD art (the HD canvas of an 8 x 8 picture).
        EXPECT_GE(items, 16);
        // The console's pieces show the HD console where they hold the console picture's colours.
        int console = 0;
        for (int y = fixture::kConsoleFullRow; y < classic.h; ++y) {
            for (int x = 0; x < classic.w; ++x) {
                console += shot.colour_at(x, y) != classic.colour_at(x, y) ? 1 : 0;
            }
        }
        EXPECT_GT(console, 640 * 8) << "console pixels of the HD console";
    }
}

}  // namespace
