/*
 * Checks the scene check's bookkeeping without a GPU: one outline is recorded with GPU drawing
 * off, and the engine's own frame from that list stands in as the GPU's picture. Nine checks run
 * over the same list, one of them with two altered pixels. The counts add up across the checks, so
 * the statistics text and the dump files are examined only after the loop.
 */
#include "port/scene/port_scene_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/port/scene/scene_stage.h"
#include "tests/support/data_folder.h"

namespace {

using scene_test::Stage;

TEST(SceneCheck, CountsMismatchesKeepsTheFirstAndDumpsTheAskedFrame) {
    test_support::TestDataFolder folder;
    ::setenv("VANTRELL_GPU_SCENE_DUMP", "7", 1);
    reset_scene_check();
    Stage stage(kSceneModeScreen, false);
    ASSERT_TRUE(begin_scene());
    drawing_colour = 9;
    draw_rect_outline(3, 2, 20, 10);
    std::vector<uint8_t> mask(640 * 480, 0);
    std::fill(mask.begin(), mask.begin() + 640 * 400, 1);
    mask[640 * 420] = 1;  // one mask pixel below the view's rows
    finish_scene_frame(mask.data(), 640, 480);
    const PortSceneList* list = take_scene_list();
    ASSERT_NE(list, nullptr);
    std::string stats;
    write_scene_stats(&stats);
    EXPECT_EQ(stats, "") << "nothing before the first checked frame";
    std::vector<uint8_t> gpu(list->gameFrame, list->gameFrame + 640 * 400);
    for (uint64_t frame = 0; frame < 9; ++frame) {
        std::vector<uint8_t> picture = gpu;
        if (frame == 2) {
            // Flipping one bit guarantees a difference whatever the engine drew. Row 3 comes
            // before row 7, so 5,3 is the mismatch reported as first.
            picture[3 * 640 + 5] ^= 0x40;
            picture[7 * 640 + 9] ^= 0x40;
        }
        // The last argument is the stale count, 3 on frame 4 alone, which gives stale=3 in the
        // total.
        EXPECT_EQ(check_scene_frame(*list, picture.data(), frame == 4 ? 3 : 0), frame == 2 ? 2u : 0u);
        if (frame == 1) {
            write_scene_stats(&stats);
            EXPECT_EQ(stats.find(" first="), std::string::npos) << "no mismatch yet";
        }
    }
    // Frame 1's report is still in the string, and only the first line is compared below.
    stats.clear();
    write_scene_stats(&stats);
    const uint8_t game = list->gameFrame[3 * 640 + 5];
    EXPECT_EQ(
        stats.substr(0, stats.find('\n')),
        "scene frames=9 mismatched=1 pixels=2 stale=3 below=9 zoomed=0 first=frame 2 at 5,3 (map 101,67): "
        "the game has " +
            std::to_string(game) + ", the GPU " + std::to_string(game ^ 0x40));
    // The outline is four spans, and 4 x 9 checks = 36.
    EXPECT_NE(stats.find("scene kinds span=36+0 (plain+mirrored)"), std::string::npos) << stats;
    // The mismatching frame and the asked one, both in the data folder; nothing of the others.
    for (const char* name : {"scene_2_640x400_game.raw", "scene_2_640x400_gpu.raw", "scene_2_prims.bin",
                             "scene_7_640x400_game.raw", "scene_7_640x400_gpu.raw", "scene_7_prims.bin"}) {
        EXPECT_TRUE(plat::file_exists(folder.path() + name)) << name;
    }
    EXPECT_FALSE(plat::file_exists(folder.path() + "scene_3_prims.bin"));
    std::vector<uint8_t> dumped;
    ASSERT_TRUE(plat::read_file(folder.path() + "scene_2_640x400_gpu.raw", dumped));
    ASSERT_EQ(dumped.size(), 640u * 400);
    EXPECT_EQ(dumped[3 * 640 + 5], game ^ 0x40);
    ::unsetenv("VANTRELL_GPU_SCENE_DUMP");
    reset_scene_check();
}

}  // namespace
