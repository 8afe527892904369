// The console's load and unload as the modern console hears them: the settings are read as the load
// begins, the state copies the picture the load chose, and the state hears the unload once.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <vector>

#include "engine/console/console_events.h"
#include "engine/console/console_state_record.h"
#include "engine/console/status.h"
#include "tests/support/console_stage.h"
#include "tests/support/event_watch.h"

namespace {

using ConsoleLoadEvents = console_stage::ConsoleStage;
using LoadingWatch      = test_support::EventWatch<ConsoleLoading, ConsoleLoadingPlace>;
using UnloadedWatch     = test_support::EventWatch<ConsoleUnloaded, ConsoleUnloadedPlace>;

TEST_F(ConsoleLoadEvents, TheSettingsAndTheStateHearTheLoadsStagesInOrderAndTheStateTheUnload) {
    LoadingWatch  loading(console_loading);
    UnloadedWatch unloaded(console_unloaded);
    EXPECT_TRUE(loading.filled(ConsoleLoadingPlace::skins));
    EXPECT_TRUE(loading.filled(ConsoleLoadingPlace::state));
    EXPECT_TRUE(unloaded.filled(ConsoleUnloadedPlace::state));
    console_unload();
    ASSERT_EQ(unloaded.heard.size(), 1u);
    EXPECT_TRUE(loading.heard.empty());
    console_load();
    load_stat_txt();
    EXPECT_EQ(unloaded.heard.size(), 1u) << "the load itself unloads nothing";
    struct Expected {
        ConsoleLoadingPlace   place;
        ConsoleLoading::Stage stage;
    };
    const Expected expected[] = {{ConsoleLoadingPlace::skins, ConsoleLoading::Stage::began},
                                 {ConsoleLoadingPlace::state, ConsoleLoading::Stage::began},
                                 {ConsoleLoadingPlace::skins, ConsoleLoading::Stage::race_chosen},
                                 {ConsoleLoadingPlace::state, ConsoleLoading::Stage::race_chosen},
                                 {ConsoleLoadingPlace::skins, ConsoleLoading::Stage::picture_chosen},
                                 {ConsoleLoadingPlace::state, ConsoleLoading::Stage::picture_chosen}};
    ASSERT_EQ(loading.heard.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(loading.heard[i].place, expected[i].place) << i;
        EXPECT_EQ(loading.heard[i].event.stage, expected[i].stage) << i;
    }
    // The race the load told before its picture is the picture's.
    EXPECT_EQ(loading.heard[2].event.race, loading.heard[4].event.race);
    EXPECT_EQ(loading.heard[2].event.pixels, nullptr);
    // The state's copy is the picture the load told of: the classic console of the local race.
    const ConsoleLoading& chosen = loading.heard[5].event;
    EXPECT_GT(chosen.width, 0);
    EXPECT_EQ(console_state_record.picture.width, chosen.width);
    EXPECT_EQ(console_state_record.picture.height, chosen.height);
    EXPECT_EQ(console_state_record.picture.race, chosen.race);
    // The load lends its picture only while it is told: the copy is the state's own.
    EXPECT_EQ(console_state_record.picture.pixels.size(), static_cast<size_t>(chosen.width) * chosen.height);
}

TEST_F(ConsoleLoadEvents, ASkinIsTakenOnlyWhileTheLoadTellsItsRace) {
    std::vector<uint8_t> pixels(640 * 480, 7);
    const struct {
        uint8_t*    pixels;
        int32_t     width;
        int32_t     height;
        const char* what;
    } refused[] = {{pixels.data(), 640, 480, "outside the load"},
                   {nullptr, 640, 480, "no picture"},
                   {pixels.data(), 0, 480, "no width"},
                   {pixels.data(), 640, -1, "a negative height"}};
    for (const auto& r : refused) {
        EXPECT_FALSE(console_use_skin(r.pixels, r.width, r.height)) << r.what;
    }
    EXPECT_EQ(pixels[0], 7) << "a refused picture stays the caller's, untouched";
}

}  // namespace
