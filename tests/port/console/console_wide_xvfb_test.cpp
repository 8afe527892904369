// The console spread over a wide screen in the running program's drawing: the demo game with the Vividset
// storage of our own HD art beside it, the setting "art" on, on a screen 1,280 wide presented by the GPU
// presenter on lavapipe under Xvfb. Once the HD console is at full strength the console spreads to the
// edges: in the capture the HD console's left piece (the minimap's) reaches the screen's left edge and its
// right piece (the portrait's and the command card's) the right edge, where the one-block console leaves
// the map; and the HD button frames stand where the command card shows its buttons. The capture is kept in
// the build's test-output (console-wide-1280.png) for a person to look at.
#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/statcmd.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/map/minimap.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "port/console/port_console.h"
#include "port/console/port_console_spread.h"
#include "port/hd/port_hd_tunables.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/view/port_game_view.h"
#include "port/window/port_present.h"
#include "tests/port/hd/hd_demo_edition.h"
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

constexpr int kWidth  = 1280;
constexpr int kHeight = 480;
// The console's pass (run after every frame, as the program's loop does) asks for the race's HD console from
// the first frame on; by kFirstShown it is loaded and
// the console spread. The frames from there are presented (a few for the HD contents to arrive and go up)
// and the last one captured: few, as a frame this wide is slow on the software driver.
constexpr uint32_t kFirstShown   = 60;
constexpr uint32_t kCaptureFrame = 68;
constexpr uint32_t kSelectFrame  = 40;

using test_support::Picture;

// The fixture's HD pieces: the left one red on the race's green, the right one blue; each in two shades of
// its checker, after the block compression's rounding.
bool left_piece(const uint8_t* p) {
    return p[0] >= 140 && p[2] <= 70;
}
bool right_piece(const uint8_t* p) {
    return p[2] >= 140 && p[0] <= 70;
}
// The race's HD button frame (frame 0 of its button frames): (60, 60 + 50 x race, 60).
bool button_frame(const uint8_t* p, int race) {
    const int g = 60 + 50 * race;
    return std::abs(p[0] - 60) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - 60) <= 8;
}

// The share of a box's pixels that pass a test.
template <typename Test>
double share(const Picture& shot, int x0, int y0, int x1, int y1, Test test) {
    int hits = 0, all = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, shot.h); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, shot.w); ++x) {
            hits += test(shot.at(x, y)) ? 1 : 0;
            ++all;
        }
    }
    return all > 0 ? double(hits) / all : 0;
}

void play_wide(const std::string& install, const std::string& keep) {
    test_support::XvfbWindow x;
    if (!x.start_server("1920x1080x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    settings_set_number("vantrell", "art", 1);
    ASSERT_TRUE(x.open_gpu("VantrellWideX"));
    SDL_SetWindowSize(x.window(), kWidth, kHeight);
    SDL_PumpEvents();
    test_support::settle_window();
    set_full_colour(false);
    ASSERT_EQ(gpu_scene_mode(), kSceneModeScreen);

    test_support::GameScreen screen;
    std::string              error;
    DemoInstallSession       session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    set_initial_view_width(kWidth);
    DemoGameOptions o;
    o.map             = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    o.seed            = 5;
    o.melee_computers = 1;  // the local seat plays, with units to select
    o.race            = "velkar";
    o.frame_cap       = kCaptureFrame + 1;
    bool captured     = false;
    o.after_frame     = [&](uint32_t frame) {
        // The shell's state while a game runs (the demo's session leaves the shell's state alone), and the
        // pass the program's loop makes after its frames: the console's among them.
        program_state = 3;
        refresh_game_visuals();
        if (frame == kSelectFrame) {
            // The player's first unit selected, as a click on it would: the command card shows its buttons.
            CUnit* own = player_unit_head(uint8_t(local_player_slot));
            ASSERT_NE(own, nullptr) << "the local player has units";
            select_units(1, &own, false, false);
            console_update_selection();
        }
        if (frame < kFirstShown) {
            return;
        }
        if (frame == kFirstShown) {
            ASSERT_TRUE(console_spread())
                << "the console has not spread: may " << console_may_spread() << ", HD console "
                << hd_console_shown() << ", shift " << standard_console_shift();
        }
        refresh_screen();
        request_present();
        present_frame();
        if (frame != kCaptureFrame) {
            return;
        }
        captured                      = true;
        const ConsoleSpreadOffsets at = console_spread_offsets();
        EXPECT_EQ(at.left, 0);
        EXPECT_EQ(at.right, kWidth - 640);
        const Picture shot = test_support::present_and_capture(x.display(), "VantrellWideX", keep);
        if (shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        ASSERT_EQ(shot.w, kWidth);
        ASSERT_EQ(shot.h, kHeight);
        // The console's rows of the 40 columns at either edge: the one-block console stands 320 pixels in
        // (above the minimap's panel, which shows the minimap itself).
        EXPECT_GT(share(shot, 0, 322, 40, 334, left_piece), 0.3) << "the left piece at the left edge";
        EXPECT_GT(share(shot, kWidth - 40, 400, kWidth, 480, right_piece), 0.3)
            << "the right piece at the right";
        // Each visible button of the command card shows the race's HD button frame.
        DialogControl* card    = command_card_dialog();
        int            buttons = 0;
        for (int id = 1; card != nullptr && id <= 9; ++id) {
            const DialogControl* c = dialog_find_control(card, int16_t(id));
            if (c == nullptr || (c->flags & kCtrlVisible) == 0 || c->frame_base == 0xFFFF) {
                continue;
            }
            ++buttons;
            const int x0 = card->rect.left + c->rect.left, y0 = card->rect.top + c->rect.top;
            EXPECT_GT(share(shot, x0, y0, x0 + rect_width(c->rect), y0 + rect_height(c->rect),
                                [](const uint8_t* p) { return button_frame(p, std::min<int>(local_race, 2)); }),
                          0.05)
                << "button " << id << " at " << x0 << "," << y0;
            // Over the frame's middle the button's own HD icon (the demo's orders and buildings have theirs),
            // where a button without one shows its frame.
            const int cx = x0 + rect_width(c->rect) / 2, cy = y0 + rect_height(c->rect) / 2;
            EXPECT_LT(share(shot, cx - 3, cy - 3, cx + 3, cy + 3,
                                [](const uint8_t* p) { return button_frame(p, std::min<int>(local_race, 2)); }),
                          0.2)
                << "no HD icon " << c->frame_base << " on button " << id;
        }
        EXPECT_GT(buttons, 0) << "the card shows buttons";
    };
    const int16_t        kept = program_state;
    const DemoGameResult game = play_demo_game(o);
    program_state             = kept;
    set_initial_view_width(640);
    EXPECT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(captured);
}

TEST(ConsoleWideUnderXvfb, TheDemoGameAt1280WideShowsTheSpreadHdConsoleToTheEdges) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::TestSettingsStore settings;
    test_support::TempFolder        tmp;
    const std::string               install = tmp / "install";
    std::string                     error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    ASSERT_TRUE(test_support::write_demo_hd_edition(tmp / "edition"));
    const std::string keep = test_support::test_output_path("console-wide-1280.png");
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_GPU_SCENE", "gpu");
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        play_wide(install, keep);
    });
}

}  // namespace
