// The demo game shown in a window of the GPU presenter on a real X server, as the program shows it: the GPU
// scene composes the view and every frame is presented. What the process holds on its heap, the GPU
// driver's allocations among it, must not grow from frame to frame: lavapipe once compiled the presenter's
// and the scene's shaders again at every frame and kept each copy (tens of megabytes a second).
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/peak_heap.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The heap is counted from a frame where the game, its pictures and the GPU's pipelines are all made; the
// frames after it only move units. The bound is far above what the game's own tables grow by in those
// frames and far below one compiled shader copy a frame (some megabytes each).
constexpr uint32_t kCountFrom = 60;
constexpr uint32_t kFrames    = 260;
constexpr int64_t  kMostHeld  = int64_t{16} << 20;

TEST(ShownGameUnderXvfb, TheGpuPresenterKeepsNoHeapFromFrameToFrame) {
    if (!test_support::peak_heap_available()) {
        GTEST_SKIP() << "heap counting needs the address sanitizer's allocator";
    }
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::TempFolder        tmp;
    const std::string               install = tmp / "install";
    std::string                     error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    test_support::run_in_child([&] {
        test_support::XvfbWindow x;
        if (!x.start_server("800x600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellShownHeap"));
        // The program's own choice once its GPU presenter runs: the scene drawn on the GPU.
        set_scene_mode(kSceneModeScreen, true);
        test_support::GameScreen screen;
        DemoInstallSession       session;
        ASSERT_TRUE(session.open(install, &error)) << error;
        DemoGameOptions o;
        o.map       = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
        o.seed      = 5;
        o.frame_cap = kFrames;
        std::optional<test_support::PeakHeap> heap;
        std::optional<int64_t>                held;
        uint32_t                              shown = 0;
        o.after_frame                               = [&](uint32_t frame) {
            refresh_screen();
            request_present();
            present_frame();
            shown += gpu_scene_outputs().sceneOnGpu ? 1 : 0;
            if (frame == kCountFrom) {
                heap.emplace();
            } else if (frame == kFrames - 1 && heap) {
                held = heap->held_bytes();
            }
        };
        const DemoGameResult game = play_demo_game(o);
        set_scene_mode(-1, false);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_GT(shown, kFrames / 2) << "the GPU scene drew the view";
        ASSERT_TRUE(held.has_value()) << "the game ended before frame " << kFrames - 1;
        EXPECT_LT(*held, kMostHeld) << "bytes kept over " << kFrames - 1 - kCountFrom << " shown frames";
    });
}

}  // namespace
