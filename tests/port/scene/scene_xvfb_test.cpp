// The demo game in a window of the GPU presenter on a real X server, drawn as the program's loop draws it:
// once with GPU drawing on ("gpu": the engine records the view and the GPU scene composes it, the console and
// the dialogs still drawn by the processor) and once as the engine draws every pixel itself ("none"). The
// window's capture of the same frame is the same picture both ways. The captures are kept in the build's
// test-output.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dialogs/dlg.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// Far enough for both armies to have moved and the console to show the game.
constexpr uint32_t kFrames       = 160;
constexpr uint32_t kCaptureFrame = 150;

// The game played in a window of the GPU presenter, drawn and presented after every frame; frame
// kCaptureFrame is captured into `keep`. With GPU drawing on the view must have come from the scene.
void play_and_capture(const std::string& install, bool gpu_drawing, const std::string& keep) {
    test_support::XvfbWindow x;
    if (!x.start_server("800x600x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    ASSERT_TRUE(x.open_gpu("VantrellSceneX"));
    // The engine's own drawing is the 8-bit one: the map in full colour is another look of it.
    set_full_colour(false);
    ASSERT_EQ(gpu_scene_mode(), gpu_drawing ? kSceneModeScreen : kSceneModeNone);
    ASSERT_EQ(gpu_drawing_on(), gpu_drawing);

    test_support::GameScreen screen;

    std::string        error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    DemoGameOptions o;
    o.map         = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    o.seed        = 5;
    o.frame_cap   = kFrames;
    bool captured = false;
    o.after_frame = [&](uint32_t frame) {
        refresh_screen();
        request_present();
        present_frame();
        if (frame != kCaptureFrame) {
            return;
        }
        captured = true;
        if (gpu_drawing) {
            EXPECT_TRUE(gpu_scene_outputs().sceneOnGpu) << "the GPU drew the last scene";
            const uint8_t* cover  = cover_mask_bytes();
            const size_t   pixels = size_t(640) * kScreenHeight;
            EXPECT_GT(std::count(cover, cover + pixels, 1), std::ptrdiff_t(640 * 300))
                << "the view is the scene's";
        }
        if (!test_support::present_and_import(x.display(), "VantrellSceneX", keep)) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
    };
    const DemoGameResult game = play_demo_game(o);
    EXPECT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(captured) << "the game ended before frame " << kCaptureFrame;
}

TEST(SceneUnderXvfb, TheDemoFrameDrawnOnTheGpuIsTheEnginesOwnDrawingOfIt) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;  // the presenter's render log and the game's replay
    test_support::TempFolder        tmp;
    const std::string               install = tmp / "install";
    std::string                     error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;

    const char*       kept_mode = std::getenv("VANTRELL_GPU_SCENE");
    const std::string kept      = kept_mode != nullptr ? kept_mode : "";
    const struct {
        const char* mode;
        bool        gpu;
    } runs[] = {{"none", false}, {"gpu", true}};
    // A copy runs this test from its start for its one run; only the parent clears and compares.
    const bool               in_copy = std::getenv("VANTRELL_TEST_CHILD") != nullptr;
    std::vector<std::string> keeps;
    for (const auto& run : runs) {
        keeps.push_back(test_support::test_output_path(std::string("scene-demo-") + run.mode + ".png"));
        if (!in_copy) {
            plat::remove_file(keeps.back());
        }
        plat::set_env("VANTRELL_GPU_SCENE", run.mode);
        const std::string keep = keeps.back();
        test_support::run_in_child([&] { play_and_capture(install, run.gpu, keep); });
    }
    if (kept_mode != nullptr) {
        plat::set_env("VANTRELL_GPU_SCENE", kept);
    } else {
        plat::unset_env("VANTRELL_GPU_SCENE");
    }

    if (in_copy) {
        return;
    }
    const test_support::Picture engine = test_support::load_picture(keeps[0]);
    const test_support::Picture gpu    = test_support::load_picture(keeps[1]);
    ASSERT_EQ(engine.w, 640) << keeps[0];
    ASSERT_EQ(engine.h, 480) << keeps[0];
    ASSERT_EQ(gpu.w, engine.w) << keeps[1];
    ASSERT_EQ(gpu.h, engine.h) << keeps[1];
    int differ = 0;
    for (int y = 0; y < engine.h; ++y) {
        for (int x = 0; x < engine.w; ++x) {
            const size_t at = (size_t(y) * engine.w + x) * 3;
            if (std::memcmp(&engine.rgb[at], &gpu.rgb[at], 3) != 0 && differ++ < 8) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": the engine's " << int(engine.rgb[at]) << ","
                              << int(engine.rgb[at + 1]) << "," << int(engine.rgb[at + 2]) << ", the GPU's "
                              << int(gpu.rgb[at]) << "," << int(gpu.rgb[at + 1]) << ","
                              << int(gpu.rgb[at + 2]);
            }
        }
    }
    EXPECT_EQ(differ, 0) << "captures: " << keeps[0] << " and " << keeps[1];
}

}  // namespace
