#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "port/scene/port_scene_check.h"
#include "port/scene/port_scene_events.h"
#include "port/scene/port_scene_window_calls.h"
#include "port/window/port_present.h"
#include "tests/port/scene/scene_stage.h"
#include "tests/support/data_folder.h"
#include "tests/support/event_watch.h"

namespace {

using scene_test::Stage;

// The scene asks the window only for the frame's size. The entry is defined by name, so a missing one fails
// the link; another routine of the same type would not, and the scene would then publish under masks that
// say nothing of the frame.
TEST(SceneWindowCalls, TheEntryIsTheWindowsFrameSize) {
    EXPECT_EQ(scene_window_calls.frame_size, &frame_size);
}

size_t covered(int width) {
    const uint8_t* cover = cover_mask_bytes();
    return static_cast<size_t>(std::count_if(cover, cover + static_cast<size_t>(width) * scene_test::kHeight,
                                             [](uint8_t b) { return b != 0; }));
}

// A frame's mask of the screen's size makes the frame that wide and, once its scene is published, covers the
// view's rows; a new recording over a list nobody took gives those pixels back to the frame; a mask of
// another size than the screen empties the cover. The window hears each as the scene tells it.
TEST(SceneWindowCalls, TheWindowKeepsTheCoverAsTheSceneTellsIt) {
    int kept_width  = 0;
    int kept_height = 0;
    frame_size(&kept_width, &kept_height);
    test_support::EventWatch<ScreenMaskArrived, ScreenMaskArrivedPlace>     arrived(screen_mask_arrived);
    test_support::EventWatch<SceneFrameMasked, SceneFrameMaskedPlace>       masked(scene_frame_masked);
    test_support::EventWatch<UntakenSceneDropped, UntakenSceneDroppedPlace> dropped(untaken_scene_dropped);
    test_support::EventWatch<SceneMaskRefused, SceneMaskRefusedPlace>       refused(scene_mask_refused);
    EXPECT_TRUE(arrived.filled(ScreenMaskArrivedPlace::frame));
    EXPECT_TRUE(masked.filled(SceneFrameMaskedPlace::cover));
    EXPECT_TRUE(dropped.filled(UntakenSceneDroppedPlace::cover));
    EXPECT_TRUE(refused.filled(SceneMaskRefusedPlace::cover));
    constexpr int kScreen = 848;
    {
        Stage stage(kSceneModeScreen, false, kScreen);
        set_frame_width(640);
        clear_cover_mask();
        std::vector<uint8_t> mask(static_cast<size_t>(kScreen) * scene_test::kHeight, 0);
        std::memset(mask.data(), 1, static_cast<size_t>(kScreen) * scene_test::kViewRows);
        ASSERT_TRUE(begin_scene());
        EXPECT_TRUE(dropped.heard.empty()) << "nothing was published before";
        finish_scene_frame(mask.data(), kScreen, scene_test::kHeight);
        ASSERT_EQ(arrived.heard.size(), 1u);
        EXPECT_EQ(arrived.heard[0].event.width, kScreen);
        int width  = 0;
        int height = 0;
        frame_size(&width, &height);
        EXPECT_EQ(width, kScreen);
        ASSERT_EQ(masked.heard.size(), 1u);
        EXPECT_EQ(masked.heard[0].event.rows, scene_test::kViewRows);
        EXPECT_TRUE(masked.heard[0].event.published);
        EXPECT_EQ(covered(kScreen), static_cast<size_t>(kScreen) * scene_test::kViewRows);
        EXPECT_TRUE(refused.heard.empty());

        ASSERT_TRUE(begin_scene());
        ASSERT_EQ(dropped.heard.size(), 1u) << "the list published was never taken";
        EXPECT_EQ(dropped.heard[0].event.rows, scene_test::kViewRows);
        EXPECT_EQ(covered(kScreen), 0u);

        std::vector<uint8_t> narrow(static_cast<size_t>(640) * scene_test::kHeight, 1);
        finish_scene_frame(narrow.data(), 640, scene_test::kHeight);
        EXPECT_EQ(refused.heard.size(), 1u) << "a mask that is not the screen's";
        EXPECT_EQ(arrived.heard.size(), 1u);
        EXPECT_EQ(masked.heard.size(), 1u);
        EXPECT_EQ(take_scene_list(), nullptr);
    }
    set_frame_width(kept_width);
}

// A checked frame worth a line has the window write its render log again, the check's figures in it.
TEST(SceneWindowCalls, ANotedCheckWritesTheRenderLog) {
    test_support::TestDataFolder folder;
    reset_scene_check();
    test_support::EventWatch<SceneCheckNoted, SceneCheckNotedPlace> noted(scene_check_noted);
    EXPECT_TRUE(noted.filled(SceneCheckNotedPlace::render_log));
    {
        Stage stage(kSceneModeScreen, false);
        ASSERT_TRUE(begin_scene());
        std::vector<uint8_t> mask(static_cast<size_t>(scene_test::kWidth) * scene_test::kHeight, 0);
        std::memset(mask.data(), 1, static_cast<size_t>(scene_test::kWidth) * scene_test::kViewRows);
        finish_scene_frame(mask.data(), scene_test::kWidth, scene_test::kHeight);
        const PortSceneList* list = take_scene_list();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(check_scene_frame(*list, list->gameFrame, 0), 0u);
    }
    EXPECT_EQ(noted.heard.size(), 1u);
    std::vector<uint8_t> log;
    ASSERT_TRUE(plat::read_file(folder.path() + "vantrell_render.log", log));
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("scene frames=1 mismatched=0"), std::string::npos) << text;
    reset_scene_check();
}

}  // namespace
