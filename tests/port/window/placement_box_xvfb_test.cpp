// The building placement box in the picture the GPU presenter shows: the demo melee game played in the
// program's process until the player can pay for its supply building, the card's button pressed, and the
// game's frames then drawn and presented on lavapipe under Xvfb with the pointer over free ground and
// over the hall. The captures (kept in the build's test-output as placement-box-*.png) show the box at the
// pointer, its cells bright green over the free tiles and bright red over the hall's.
#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/placebox.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/window/port_present.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/demo_placement.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

using test_support::Picture;

constexpr uint32_t kOrderFrame = 8;
// Frames drawn and presented with the pointer still before a capture: the scene list of the box's frame
// reaches the GPU within them.
constexpr int kShownFrames = 4;
// The box's two cells drawn every other pixel hold 1,024 pixels of their colour.
constexpr int kCellPixels = 400;

// What the capture shows: bright green for a free cell, bright red for a blocked one.
bool bright_green(const uint8_t* p) {
    return p[1] >= 160 && p[0] < 100 && p[2] < 100;
}
bool bright_red(const uint8_t* p) {
    return p[0] >= 160 && p[1] < 100 && p[2] < 100;
}

// The pixels of the capture inside the placement box's picture that pass the test: the picture centred
// over the footprint, whose top-left cell is the placement's tile.
template <typename Test>
int box_pixels(const Picture& shot, Test test) {
    const ScreenLayer&     layer = screen_layers[kPlacementLayer];
    const UnitPlacementBox box   = unit_placement_box(placement_type(1));
    int16_t                tx = 0, ty = 0;
    placement_tile(&tx, &ty);
    const int left = demo_placement::tile_screen_x(tx) - 5 - (layer.width - box.width) / 2;
    const int top  = demo_placement::tile_screen_y(ty) - 5 - (layer.height - box.height) / 2;
    int       n    = 0;
    for (int y = std::max(top, 0); y < std::min(top + layer.height, shot.h); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + layer.width, shot.w); ++x) {
            n += test(shot.at(x, y)) ? 1 : 0;
        }
    }
    return n;
}

// point_at_tile: the window's pointer moved over the tile, as the player's hand moves it, and the box after
// it.
void point_at_tile(SDL_Window* window, int tile_x, int tile_y) {
    SDL_WarpMouseInWindow(window, demo_placement::tile_screen_x(tile_x),
                          demo_placement::tile_screen_y(tile_y));
    SDL_PumpEvents();
    demo_placement::point_at_tile(tile_x, tile_y);
}

struct Shots {
    bool    placing = false;
    Picture before, free_site, blocked_site;  // the view without the box, then the box at two places
    int     free_green = 0, free_red = 0, blocked_red = 0, before_green = 0, before_red = 0;
};

void play_and_capture(const std::string& install, Shots* shots) {
    test_support::XvfbWindow x;
    if (!x.start_server("800x600x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    ASSERT_TRUE(x.open_gpu("VantrellPlacementX"));
    SDL_SetWindowSize(x.window(), 640, 480);
    SDL_PumpEvents();
    test_support::settle_window();
    set_full_colour(false);
    ASSERT_EQ(gpu_scene_mode(), kSceneModeScreen);

    test_support::GameScreen screen;
    std::string              error;
    DemoInstallSession       session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    const fixture::DemoRace& velkar  = fixture::demo_race(1);
    CUnit*                   builder = nullptr;
    int                      hall_x = 0, hall_y = 0;
    int             stage = 0;  // 0 mining, 1 shown before, 2 over free ground, 3 over the hall, 4 done
    int             shown = 0;
    DemoGameOptions o;
    o.map             = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    o.seed            = 4;
    o.melee_computers = 1;
    o.race            = "velkar";
    o.frame_cap       = 3000;
    o.after_frame     = [&](uint32_t frame) {
        program_state = 3;  // the shell's state while a game runs
        const int me  = local_player_slot;
        if (frame == kOrderFrame) {
            builder = demo_placement::send_miners_and_pick_builder(me);
        }
        if (stage == 0) {
            if (!demo_placement::can_start_building(builder, velkar.supply)) {
                return;
            }
            const CUnit* hall = demo_placement::own_unit(me, velkar.hall);
            demo_placement::centre_view_on(hall);
            hall_x = hall->position_x / 32;
            hall_y = hall->position_y / 32;
            stage  = 1;
        }
        if (stage >= 4) {
            return;
        }
        // The pass the program's loop makes after its frames, drawn and presented.
        if (stage >= 2) {
            point_at_tile(x.window(), stage == 2 ? hall_x - 6 : hall_x, hall_y);
        }
        refresh_game_visuals();
        refresh_screen();
        request_present();
        present_frame();
        if (++shown < kShownFrames) {
            return;
        }
        shown                     = 0;
        const char* const names[] = {"", "before", "free", "blocked"};
        const Picture     shot    = test_support::present_and_capture(
                       x.display(), "VantrellPlacementX",
                       test_support::test_output_path(std::string("placement-box-") + names[stage] + ".png"));
        if (shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        if (stage == 1) {
            shots->before = shot;
            // The card's supply button: the box comes up under the pointer.
            shots->placing =
                demo_placement::press_build_button(demo_placement::kVelkarBasicBuilds, velkar.supply);
            if (!shots->placing) {
                stage = 4;
                return;
            }
            point_at_tile(x.window(), hall_x - 6, hall_y);
        } else if (stage == 2) {
            shots->free_site    = shot;
            shots->free_green   = box_pixels(shot, bright_green);
            shots->free_red     = box_pixels(shot, bright_red);
            shots->before_green = box_pixels(shots->before, bright_green);
            point_at_tile(x.window(), hall_x, hall_y);
        } else {
            shots->blocked_site = shot;
            shots->blocked_red  = box_pixels(shot, bright_red);
            shots->before_red   = box_pixels(shots->before, bright_red);
            cancel_building_placement();
        }
        ++stage;
    };
    const DemoGameResult game = play_demo_game(o);
    EXPECT_TRUE(game.ready) << game.error;
    EXPECT_EQ(stage, 4) << "the game ended before the player could pay for the building";
}

TEST(PlacementBoxUnderXvfb, TheBoxAtThePointerIsGreenOverFreeGroundAndRedOverTheHall) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::TempFolder        tmp;
    const std::string               install = tmp / "install";
    std::string                     error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_GPU_SCENE", "gpu");
        Shots shots;
        play_and_capture(install, &shots);
        if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) {
            return;
        }
        ASSERT_TRUE(shots.placing) << "the card's supply button started no placement";
        EXPECT_GE(shots.free_green - shots.before_green, kCellPixels) << "no green box over free ground";
        EXPECT_LT(shots.free_red, kCellPixels / 4) << "red cells over free ground";
        EXPECT_GE(shots.blocked_red - shots.before_red, kCellPixels / 2) << "no red box over the hall";
    });
}

}  // namespace
