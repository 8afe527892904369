// The presented picture of one frame of the demo game, played in process and shown by the GPU presenter in a
// 1280 x 960 window on Xvfb, read two ways: the presenter's off-screen drawing of the window (the picture
// the present draws, design and all, into a texture read back), and ImageMagick's
// capture of the window the X server shows. The game is held at one frame, so every picture compared is of
// that frame and nothing of the game moves between them. The games run in copies of the test program; the
// pictures go to a folder of the outer run's own, which the copies are told of.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/program_state.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "platform/folders.h"
#include "port/scene/port_full_scene.h"
#include "port/start/port_demo_game.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/port/hud/hud_present_probe.h"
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

constexpr uint32_t kHeldFrame = 40;
const char* const  kTitle     = "VantrellHeldFrame";

constexpr const char* kFolderVariable = "VANTRELL_HELD_FRAME_FOLDER";

// The outer run's folder of pictures, with a trailing "/".
std::string pictures_folder() {
    const char* folder = std::getenv(kFolderVariable);
    return folder != nullptr ? std::string(folder) : std::string();
}

// Where a picture of that name goes.
std::string picture_path(const std::string& name) {
    return pictures_folder() + name;
}

// The presenter's picture of the window as the present draws it (design, bars and all), read back; empty
// when none was written.
test_support::Picture screenshot(const std::string& name) {
    const std::string path = picture_path(name);
    request_window_screenshot(path.c_str());
    request_present();
    present_frame();
    bool     ok = false;
    uint32_t w = 0, h = 0;
    if (!poll_window_screenshot(&ok, &w, &h) || !ok) {
        ADD_FAILURE() << "the window's picture " << path << " was not written";
        return {};
    }
    return test_support::load_picture(path);
}

// The pixels in which two pictures of one size differ, with the first of them for a failure's message.
struct Difference {
    int         pixels = 0;
    std::string first;
};
Difference difference(const test_support::Picture& a, const test_support::Picture& b) {
    Difference d;
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            if (a.colour_at(x, y) != b.colour_at(x, y) && d.pixels++ == 0) {
                d.first = std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return d;
}

// ImageMagick's count of the pixels that differ by more than 2% between two picture files; -1 when it
// could not compare them.
long magick_differing_pixels(const std::string& a, const std::string& b) {
    const std::vector<uint8_t> said =
        test_support::command_output("compare -metric AE -fuzz 2% '" + a + "' '" + b + "' null: 2>&1");
    const std::string text(said.begin(), said.end());
    char*             end   = nullptr;
    const double      count = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? -1 : static_cast<long>(count);
}

// The demo game against one computer, played in process to kHeldFrame with the settings' "hud" "design"
// (none when empty), drawn and presented at every frame as the program's loop does; `at_held` runs at that
// frame with the game standing still.
void play_to_held_frame(const std::string& install, const std::string& design,
                        const std::function<void(test_support::XvfbWindow&)>& at_held) {
    test_support::XvfbWindow x;
    if (!x.start_server("1920x1200x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    if (!design.empty()) {
        hud_test::choose_design_setting(design);
    }
    ASSERT_TRUE(x.open_gpu(kTitle));
    // The whole window on the X screen: a capture is cut to the screen.
    SDL_SetWindowPosition(x.window(), 0, 0);
    SDL_SetWindowSize(x.window(), 1280, 960);
    SDL_PumpEvents();
    test_support::settle_window();
    set_full_colour(false);

    test_support::GameScreen screen;
    std::string              error;
    DemoInstallSession       session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    DemoGameOptions o;
    o.map             = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    o.seed            = 5;
    o.melee_computers = 1;
    o.frame_cap       = kHeldFrame + 1;
    bool held         = false;
    o.after_frame     = [&](uint32_t frame) {
        program_state = 3;
        refresh_game_visuals();
        refresh_screen();
        request_present();
        present_frame();
        if (frame == kHeldFrame) {
            held = true;
            at_held(x);
        }
    };
    const int16_t        kept = program_state;
    const DemoGameResult game = play_demo_game(o);
    program_state             = kept;
    EXPECT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(held);
}

// The body in a copy of the test program, with a demo install of its own; the outer run names its pictures'
// folder to the copies before it starts the first.
void in_child_with_install(const test_support::TempFolder&                        pictures,
                           const std::function<void(const std::string& install)>& body) {
    if (std::getenv("VANTRELL_TEST_CHILD") == nullptr) {
        ::setenv(kFolderVariable, (pictures.path() + "/").c_str(), 1);
    }
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::TempFolder        tmp;
    const std::string               install = tmp / "install";
    std::string                     error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    test_support::run_in_child([&] {
        test_support::TestSettingsStore settings;
        body(install);
    });
}

// The colours a picture holds, for telling a picture of the game from a blank one.
size_t colour_count(const test_support::Picture& p) {
    std::set<uint32_t> colours;
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            colours.insert(p.colour_at(x, y));
        }
    }
    return colours.size();
}

// The "classic" design is the classic console: the held frame of a game with no design chosen and of the
// same game with "classic" chosen from its start are one picture byte for byte. In the first game the
// same frame presented twice is the same picture (or the comparison would say nothing), and so is the
// frame presented again once "classic" is chosen in the game.
TEST(HudHeldFrameUnderXvfb, TheClassicDesignPresentsAFrameByteForByteAsNoDesign) {
    test_support::TempFolder pictures;
    in_child_with_install(pictures, [](const std::string& install) {
        play_to_held_frame(install, "", [](test_support::XvfbWindow&) {
            const test_support::Picture plain = screenshot("held-frame-plain.png");
            ASSERT_EQ(plain.w, 1280);
            ASSERT_EQ(plain.h, 960);
            const test_support::Picture again = screenshot("held-frame-plain-again.png");
            ASSERT_EQ(difference(plain, again).pixels, 0) << "the same frame presented twice differs";
            hud_test::choose_design_setting("classic");
            const Difference d = difference(plain, screenshot("held-frame-plain-then-classic.png"));
            EXPECT_EQ(d.pixels, 0) << "choosing the classic design changed the picture, first at " << d.first;
        });
    });
    in_child_with_install(pictures, [](const std::string& install) {
        play_to_held_frame(install, "classic", [](test_support::XvfbWindow&) {
            EXPECT_FALSE(hud_test::design_current()) << "the classic console plays no design";
            screenshot("held-frame-classic.png");
        });
    });
    // A copy runs the lines outside the games too: only the outer run compares the two games' pictures.
    if (std::getenv("VANTRELL_TEST_CHILD") != nullptr) {
        return;
    }
    const std::string           plain_file   = picture_path("held-frame-plain.png");
    const std::string           classic_file = picture_path("held-frame-classic.png");
    const test_support::Picture plain        = test_support::load_picture(plain_file);
    const test_support::Picture classic      = test_support::load_picture(classic_file);
    ASSERT_EQ(plain.w, 1280) << plain_file;
    ASSERT_EQ(classic.w, plain.w) << classic_file;
    ASSERT_EQ(classic.h, plain.h);
    EXPECT_GT(colour_count(plain), 16u) << "the held frame shows no game: " << plain_file;
    EXPECT_EQ(plain.rgb, classic.rgb) << "the classic design's frame differs from the plain one, first at "
                                      << difference(plain, classic).first;
}

// What the X server shows is what the present drew: the window captured by ImageMagick's import equals the
// off-screen drawing of the same frame within 2% a channel, with no design and with "mech".
TEST(HudHeldFrameUnderXvfb, TheWindowsCaptureIsTheOffScreenDrawingOfTheSameFrame) {
    test_support::TempFolder pictures;
    for (const char* design : {"", "mech"}) {
        SCOPED_TRACE(*design != '\0' ? design : "no design");
        in_child_with_install(pictures, [design](const std::string& install) {
            play_to_held_frame(install, design, [design](test_support::XvfbWindow& x) {
                const std::string name  = std::string("held-frame-window-") + (*design ? design : "plain");
                const std::string shown = picture_path(name + ".png");
                if (!test_support::present_and_import(x.display(), kTitle, shown)) {
                    SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
                }
                const test_support::Picture drawn = screenshot(name + "-drawn.png");
                ASSERT_EQ(drawn.w, 1280);
                const test_support::Picture captured = test_support::load_picture(shown);
                ASSERT_EQ(captured.w, drawn.w);
                ASSERT_EQ(captured.h, drawn.h);
                EXPECT_EQ(magick_differing_pixels(shown, picture_path(name + "-drawn.png")), 0) << shown;
                if (*design != '\0') {
                    EXPECT_TRUE(hud_test::design_current()) << "the design is drawn";
                }
            });
        });
    }
}

}  // namespace
