// The GPU scene inside the real program: the demo game played hidden on lavapipe with the scene recorded for
// the whole screen and every frame checked, the GPU's picture of each frame against the engine's own.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "engine/map/terrain_view.h"
#include "engine/video/game_view.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/files.h"
#include "port/scene/port_scene_check.h"
#include "port/start/port_demo_game.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

struct ProgramRun {
    int         code = -1;
    std::string output;
    std::string render_log;
};

std::string text_of(const std::string& path) {
    std::vector<uint8_t> bytes;
    plat::read_file(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// The demo game for `frames` frames, hidden, on lavapipe, with the environment words given; a data folder
// of its own.
ProgramRun play_demo(const test_support::TempFolder& tmp, const std::string& env, uint32_t frames) {
    // The install the fixture tool writes for the program: the demo's files and the menus'.
    const std::string install = tmp / "install";
    const std::string write =
        std::string("'") + VANTRELL_FIXTURE_TOOL + "' classic '" + install + "' > /dev/null";
    EXPECT_EQ(std::system(write.c_str()), 0) << write;
    const std::string data = tmp / "data/";
    plat::create_directories(data);
    const std::string map = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    const std::string out = tmp / "out.txt";
    // Lavapipe for every device, the same on every machine; its driver keeps blocks to the process's end.
    const std::string line =
        "env -u VANTRELL_GAME -u VANTRELL_TEST_STARTUP -u DISPLAY -u WAYLAND_DISPLAY VANTRELL_WINDOW=hidden "
        "VK_ICD_FILENAMES=" +
        std::string(test_support::kLavapipeIcd) +
        " NODEVICE_SELECT=1 ASAN_OPTIONS=detect_leaks=0:" + test_support::kChildQuarantine + " " + env +
        " '" + VANTRELL_PROGRAM + "' --data '" + data + "' --install classic --install-folder '" + install +
        "/' --map '" + map + "' --ums --seed 7 --record " + std::to_string(frames) + " > '" + out + "' 2>&1";
    const int  status = std::system(line.c_str());
    ProgramRun run;
    run.code       = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output     = text_of(out);
    run.render_log = text_of(data + "vantrell_render.log");
    return run;
}

uint64_t log_value(const std::string& log, const std::string& line, const std::string& name) {
    const std::regex pattern("(^|\n)" + line + " [^\n]*\\b" + name + "=([0-9]+)");
    std::smatch      found;
    if (!std::regex_search(log, found, pattern)) {
        ADD_FAILURE() << "no " << name << " on the " << line << " line of the render log:\n" << log;
        return 0;
    }
    return std::stoull(found[2].str());
}

// 2,000 frames of the demo game, each redrawn view's scene drawn on the GPU beside the engine's own drawing:
// no pixel of the GPU's picture differs from the engine's (the console's dialogs over the view included)
// and no terrain cell was stale; every presented frame, composed of the scene's pixels where the cover mask
// says so and the frame's own elsewhere, is the engine's frame too.
TEST(SceneProgram, TheDemoGameDrawnOnTheGpuEqualsTheEnginesDrawingFor2000Frames) {
    test_support::TempFolder tmp;
    ASSERT_TRUE(plat::file_exists(test_support::kLavapipeIcd)) << "lavapipe (tools/install-deps installs it)";
    constexpr uint32_t kFrames = 2000;
    const ProgramRun   run     = play_demo(tmp, "VANTRELL_GPU_SCENE=screen VANTRELL_GPU_CHECK=1", kFrames);
    ASSERT_EQ(run.code, 0) << run.output;
    ASSERT_NE(run.render_log.find("renderer=vulkan"), std::string::npos) << run.render_log << run.output;
    const std::string& log = run.render_log;
    // The view is drawn again whenever something over it changes (the console's lines, the units); each
    // of those frames published its scene and was checked. How many there are follows the machine's pace
    // (a fast run draws fewer passes), so only that there were some.
    EXPECT_GT(log_value(log, "scene", "frames"), 0u) << log;
    EXPECT_EQ(log_value(log, "scene", "mismatched"), 0u) << log;
    EXPECT_EQ(log_value(log, "scene", "pixels"), 0u) << log;
    EXPECT_EQ(log_value(log, "scene", "stale"), 0u) << log;
    // The presents (as many as the passes the machine's pace gives, not one per game frame) were checked,
    // and those of the game took the map from the scene: at least one for each scene.
    const uint64_t presents = log_value(log, "check", "frames");
    const uint64_t composed = log_value(log, "check", "composed");
    EXPECT_EQ(log_value(log, "check", "mismatched"), 0u) << log;
    EXPECT_EQ(log_value(log, "check", "pixels"), 0u) << log;
    EXPECT_GE(composed, log_value(log, "scene", "frames")) << log;
    EXPECT_GE(presents, composed) << log;
    EXPECT_GT(log_value(log, "check", "covered"), 0u) << log;
    // The scene saw the game: the console's dialogs copied over the view, and the fog.
    const std::regex kinds("scene kinds[^\n]* fog=[1-9][0-9]*\\+0[^\n]* blit=[1-9][0-9]*\\+0");
    EXPECT_TRUE(std::regex_search(log, kinds)) << log;
}

// An environment variable set while it lives (for the copies a test starts), then given back.
class EnvironmentWord {
public:
    EnvironmentWord(const char* name, const char* value) : name_(name) {
        const char* kept = std::getenv(name);
        had_             = kept != nullptr;
        kept_            = had_ ? kept : "";
        ::setenv(name, value, 1);
    }
    ~EnvironmentWord() {
        if (had_) {
            ::setenv(name_.c_str(), kept_.c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    EnvironmentWord(const EnvironmentWord&)            = delete;
    EnvironmentWord& operator=(const EnvironmentWord&) = delete;

private:
    std::string name_;
    bool        had_ = false;
    std::string kept_;
};

// A game of eight computers on the 1,024 x 1,024 map (no replay of it can be kept: a map past the classic
// size needs the program's own replay form), played in a fresh copy with the GPU presenter headless on
// lavapipe, drawn and presented after every frame with `VANTRELL_GPU_SCENE=screen VANTRELL_GPU_CHECK=1`:
// the view scrolling over new tiles every frame, every redrawn view's scene, drawn on the GPU beside the
// engine's drawing, has no mismatched or stale pixel.
TEST(SceneProgram, TheHugeMapsGameDrawnOnTheGpuEqualsTheEnginesDrawingInEveryCheckedFrame) {
    test_support::TempFolder        tmp;
    test_support::ChildLeakCheckOff leak_check_off;
    ASSERT_TRUE(plat::file_exists(test_support::kLavapipeIcd)) << "lavapipe (tools/install-deps installs it)";
    const std::string install = tmp / "install";
    std::string       error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    const std::string            map = plat::classic_to_native(install + "/" + fixture::kGreatMapName);
    const EnvironmentWord        scene("VANTRELL_GPU_SCENE", "screen");
    const EnvironmentWord        check("VANTRELL_GPU_CHECK", "1");
    test_support::TestDataFolder data;  // the logs and the check's dumps
    test_support::run_in_child([&] {
        test_support::pin_lavapipe();
        ASSERT_TRUE(start_gpu_presenter(nullptr, "vulkan", false)) << presenter_error_text();
        std::vector<uint8_t> screen(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight);
        set_screen_buffer(screen.data());
        set_screen_size(640, kScreenHeight);
        dialogs_init();
        DemoInstallSession session;
        std::string        open_error;
        ASSERT_TRUE(session.open(install, &open_error)) << open_error;
        DemoGameOptions options;
        options.map       = map;
        options.watcher   = false;
        options.seed      = 5;
        options.frame_cap = 240;
        // The view scrolls right, then down, so that every frame's view is drawn again, over new tiles.
        options.after_frame = [](uint32_t frame) {
            if (frame < 120) {
                scroll_view_right(24);
            } else {
                scroll_view_down(24);
            }
            invalidate_game_view();
            refresh_screen();
            request_present();
            present_frame();
        };
        const DemoGameResult game = play_demo_game(options);
        ASSERT_TRUE(game.ready) << game.error;
        std::string log;
        write_scene_stats(&log);
        std::fprintf(stderr, "%s", log.c_str());
        EXPECT_GT(log_value(log, "scene", "frames"), 100u) << log;
        EXPECT_EQ(log_value(log, "scene", "mismatched"), 0u) << log;
        EXPECT_EQ(log_value(log, "scene", "pixels"), 0u) << log;
        EXPECT_EQ(log_value(log, "scene", "stale"), 0u) << log;
        set_screen_buffer(nullptr);
        stop_gpu_presenter();
    });
}

}  // namespace
