// The GPU scene inside the real program: the demo game played hidden on lavapipe with the scene recorded for
// the whole screen and every frame checked, the GPU's picture of each frame against the engine's own.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"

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
    std::string map = install + "/" + fixture::kDemoMapName;
    std::replace(map.begin(), map.end(), '\\', '/');
    const std::string out = tmp / "out.txt";
    // Lavapipe for every device, the same on every machine; its driver keeps blocks to the process's end.
    const std::string line =
        "env -u VANTRELL_GAME -u VANTRELL_TEST_STARTUP -u DISPLAY -u WAYLAND_DISPLAY VANTRELL_WINDOW=hidden "
        "VK_ICD_FILENAMES=" +
        std::string(test_support::kLavapipeIcd) + " NODEVICE_SELECT=1 ASAN_OPTIONS=detect_leaks=0 " + env +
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

}  // namespace
