// A mod's script area in the picture the GPU presenter shows: the demo melee game played in the program's
// process with a mod whose script marks a filled magenta disc of radius 48 round every hall, the view moved
// over the local player's hall, and the game's frames drawn and presented on lavapipe under Xvfb. The ground
// pass paints the disc in the GPU scene under the sprites; the capture (kept in the build's test-output as
// mod-script-area.png) shows magenta round the hall's place and none far from it.
#include <SDL2/SDL.h>

#include <string>

#include <gtest/gtest.h>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/game/script_areas.h"
#include "engine/map/view_services.h"
#include "engine/shell/mod_data.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_map_areas.h"
#include "port/window/port_present.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_placement.h"
#include "tests/support/mods_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

using test_support::Picture;

constexpr uint32_t kFrameCap    = 200;
constexpr uint32_t kShowFrame   = 48;
constexpr int      kShownFrames = 4;
constexpr int      kHall        = 106;
constexpr int      kRadius      = 48;

constexpr const char* kScript = R"(
function mark(e)
    for i, u in ipairs(vq.units({type = 106})) do
        local x, y = vq.position(u)
        vq.area("hall" .. i, {x = x, y = y, radius = 48, colour = "#ff00ff", fill = 1, edge = 0})
    end
end
)";

bool magenta(uint32_t c) {
    const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF),
              b = static_cast<int>(c & 0xFF);
    return r > 200 && b > 200 && g < 60;
}

class ModScriptAreasShown : public ::testing::Test {
protected:
    void SetUp() override {
        reset_mod_tables();
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        const std::string folder =
            mods_.add("area-mod", R"({"id": "area-mod", "name": "Areas Shown", "data": "data"})");
        ASSERT_TRUE(plat::create_directories(folder + "data/scripts/", &error)) << error;
        ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json",
                                            R"({"game": {"tick": "mark", "every": 1}})", &error))
            << error;
        ASSERT_TRUE(plat::write_file_atomic(folder + "data/scripts/mark.lua", kScript, &error)) << error;
        rescan_mods();
    }
    void TearDown() override {
        mods_.use("");
        load_mod_data();
        reset_mod_tables();
        mod_rules_on = 0;
    }

    void show(const char* mode, const std::string& keep);

    test_support::TestSettingsStore settings_;
    test_support::TempFolder        tmp_;
    test_support::TestModsFolder    mods_;
    std::string                     install_ = tmp_ / "install";
};

// The GPU scene on ("gpu"), the ground pass paints the disc under the sprites; recorded but drawn by the
// engine ("screen"), the marks layer's over pass draws it whole over the game view.
TEST_F(ModScriptAreasShown, AGroundAreaIsPaintedAtItsPlaceWithGpuDrawingOnAndOff) {
    for (const char* mode : {"gpu", "screen"}) {
        SCOPED_TRACE(mode);
        show(mode, std::string("mod-script-area-") + mode + ".png");
    }
}

void ModScriptAreasShown::show(const char* mode, const std::string& keep) {
    const bool                      gpu_drawing = std::string(mode) == "gpu";
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_GPU_SCENE", mode);
        test_support::XvfbWindow x;
        if (!x.start_server("800x600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellAreasX"));
        SDL_SetWindowSize(x.window(), 640, 480);
        SDL_PumpEvents();
        test_support::settle_window();
        set_full_colour(true);
        ASSERT_EQ(gpu_scene_mode(), kSceneModeScreen);

        test_support::GameScreen screen;
        std::string              error;
        DemoInstallSession       session;
        ASSERT_TRUE(session.open(install_, &error)) << error;
        mods_.use("area-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "area-mod") << mod_error_text();

        Picture         shot;
        int             shown = 0, hall_x = 0, hall_y = 0;
        size_t          areas   = 0;
        bool            painted = false;
        DemoGameOptions o;
        o.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        o.seed            = 5;
        o.melee_computers = 1;
        o.race            = "velkar";
        o.frame_cap       = kFrameCap;
        o.after_frame     = [&](uint32_t frame) {
            program_state = 3;
            if (frame < kShowFrame || shown >= kShownFrames) {
                return;
            }
            const CUnit* hall = demo_placement::own_unit(local_player_slot, kHall);
            if (hall == nullptr) {
                return;
            }
            if (shown == 0) {
                demo_placement::centre_view_on(hall);
            }
            refresh_game_visuals();
            refresh_screen();
            request_present();
            present_frame();
            areas   = map_areas().size();
            painted = painted || areas_ground_painted();
            if (++shown < kShownFrames) {
                return;
            }
            int32_t left = 0, top = 0, right = 0, bottom = 0;
            view_get_map_rect(&left, &top, &right, &bottom);
            hall_x = hall->position_x - left;
            hall_y = hall->position_y - top;
            shot   = test_support::present_and_capture(x.display(), "VantrellAreasX",
                                                           test_support::test_output_path(keep));
        };
        const DemoGameResult game = play_demo_game(o);
        ASSERT_TRUE(game.ready) << game.error;
        ASSERT_EQ(shown, kShownFrames) << "the local player's hall was never shown";
        EXPECT_GE(areas, 1u);
        EXPECT_EQ(painted, gpu_drawing) << "the ground pass paints only when the GPU scene draws";
        if (shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        // Magenta in the ring between the hall's picture and the disc's edge, none well outside the disc.
        size_t near = 0, far = 0;
        for (int y = 0; y < shot.h; ++y) {
            for (int xx = 0; xx < shot.w; ++xx) {
                const double d = std::hypot(xx - hall_x, y - hall_y);
                if (!magenta(shot.colour_at(xx, y))) {
                    continue;
                }
                near += d < kRadius - 2 ? 1 : 0;
                far += d > kRadius + 8 && d < 3 * kRadius ? 1 : 0;
            }
        }
        EXPECT_GT(near, 200u) << "no area round the hall at " << hall_x << "," << hall_y << " in "
                              << test_support::test_output_path(keep);
        EXPECT_LT(far, near / 20) << "the area's colour spreads past its edge";
        // The hall stands over a ground area; the over pass draws over it.
        EXPECT_EQ(magenta(shot.colour_at(hall_x, hall_y)), !gpu_drawing)
            << test_support::test_output_path(keep);
    });
}

}  // namespace
