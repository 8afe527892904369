// The real program under Xvfb with the fixture's mods: the skirmish set-up opens with the game mode that
// settings.json keeps, its Start hands the mode's id, settings and seed to the game, and a mode chosen in one
// run is the one the next run opens with.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>

#include "platform/clock.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 60000;

class SkirmishModeShown : public test_support::ShownProgramTest {
protected:
    SkirmishModeShown() : ShownProgramTest("1024x768x24") {}

    void SetUp() override {
        ShownProgramTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        ASSERT_EQ(
            std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + data_ + "mods > /dev/null").c_str()),
            0);
    }
    void TearDown() override {
        ShownProgramTest::TearDown();
        for (const char* name :
             {"VANTRELL_FRONT", "VANTRELL_FRONT_OPEN", "VANTRELL_FRONT_MAP", "VANTRELL_FRONT_MODE"}) {
            ::unsetenv(name);
        }
    }

    // Waits until `text` shows in the data folder's log `file` at least `count` times, or the program ends.
    bool wait_for(const char* file, const std::string& text, size_t count, uint64_t limit_ms) {
        return wait_until([&] { return count_of(test_support::read_text(data_ + file), text) >= count; },
                          limit_ms);
    }
    // A run that opens the skirmish's set-up page on the demo map, the mode switch given `mode` (a leading
    // "-" keeps the game options' tab, whose keys include Start); true once the set-up has logged its mode.
    bool open_setup(const char* mode) {
        ::setenv("VANTRELL_FRONT", "1", 1);
        ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
        ::setenv("VANTRELL_FRONT_MAP", "demo\\Fen Crossing.kxm", 1);
        ::setenv("VANTRELL_FRONT_MODE", mode, 1);
        start_program({});
        return wait_for("vantrell_front.log", "(2)Fen Crossing.kxm: 1 you ", 1, kShowLimitMs) &&
               wait_for("vantrell_front.log", "skirmish: mode: ", 1, kStepLimitMs);
    }
    // The run ended by the test, which started it.
    void end_run() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(SkirmishModeShown, TheSavedModeReachesTheGameAndAModeChosenIsTheNextRunsChoice) {
    test_support::pin_lavapipe();
    // 1. the mode settings.json keeps, with settings of its own and a seed: Start plays it
    ASSERT_NO_FATAL_FAILURE(
        keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren", "gameMode": "demo-mode",
                    "gameModeSettings": "{\"waves\":5}", "gameModeSeed": 77}})"));
    ASSERT_TRUE(open_setup("-0")) << said();
    EXPECT_TRUE(wait_for("vantrell_front.log", R"(skirmish: mode: demo-mode {"waves":5}, seed 77)", 1, 1000))
        << front_log();
    const size_t played = count_of(test_support::read_text(data_ + "vantrell_mods.log"),
                                   "modes: the game plays demo-mode, seed 77, settings ");
    for (int i = 0; i < 3 && !wait_for("vantrell_front.log", ", mode demo-mode", 1, 5000); ++i) {
        key("g");
    }
    ASSERT_TRUE(wait_for("vantrell_front.log", ", mode demo-mode", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("vantrell_mods.log",
                         "modes: the game plays demo-mode, seed 77, settings "
                         R"({"difficulty":"normal","guards":true,"waves":5,"kinds":[],"roll":0})",
                         played + 1, kStepLimitMs))
        << test_support::read_text(data_ + "vantrell_mods.log");
    end_run();

    // 2. another mode chosen on the set-up page is saved at once
    ASSERT_TRUE(open_setup("0:enemy-mode")) << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "skirmish: mode: enemy-mode, seed 0", 1, kStepLimitMs))
        << said();
    ASSERT_TRUE(wait_until(
        [&] {
            return test_support::read_text(data_ + "settings.json").find("enemy-mode") != std::string::npos;
        },
        kStepLimitMs))
        << test_support::read_text(data_ + "settings.json");
    end_run();

    // 3. the next run opens with it
    ASSERT_TRUE(open_setup("0")) << said();
    EXPECT_TRUE(wait_for("vantrell_front.log", "skirmish: mode: enemy-mode, seed 0", 1, 1000)) << front_log();
    EXPECT_EQ(count_of(front_log(), "skirmish: mode: demo-mode"), 0u) << front_log();
    end_run();
}

}  // namespace
