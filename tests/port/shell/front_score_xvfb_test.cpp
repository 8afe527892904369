// The real program under Xvfb on lavapipe, on the new front end: VANTRELL_FRONT_OPEN=score-4x8 shows the
// score screen's 32-player preview, Escape leaves it for the home screen and X quits; and the demo game,
// ended from its game menu, ends on the score screen with its own record, whose keys change the tab, count
// the figures up at once and change the density before O leaves it. Each step's capture is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 120000;
constexpr uint64_t kStepLimitMs = 30000;

class FrontScoreShown : public test_support::ShownProgramTest {
protected:
    FrontScoreShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        for (const char* name : {"VANTRELL_FRONT", "VANTRELL_FRONT_OPEN", "VANTRELL_GAME_MENU_OPEN"}) {
            ::unsetenv(name);
        }
    }
    bool wait_for(const std::string& text, size_t count, uint64_t limit_ms) {
        return wait_until([&] { return count_of(front_log(), text) >= count; }, limit_ms);
    }
    // A key whose answer is the front log's line `text` for the `count`th time; a press left unanswered (a
    // release still queued reads as a held key's repeat) is sent again, at most twice more.
    void press(const char* name, const std::string& text, size_t count) {
        for (int i = 0; i < 3 && !ended(); ++i) {
            key(name);
            if (wait_for(text, count, 10000)) {
                return;
            }
        }
        FAIL() << name << " was not answered by \"" << text << "\"\n" << said();
    }
    // The score panel drawn over the dark backdrop: more than a twentieth of the window lit.
    static bool panel_shown(const test_support::Picture& p) {
        size_t lit = 0;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
            lit += (p.rgb[i] | p.rgb[i + 1] | p.rgb[i + 2]) > 24 ? 1 : 0;
        }
        return p.w > 0 && lit > p.rgb.size() / 3 / 20;
    }
    bool capture_step(const std::string& name) {
        return wait_for_capture(name, test_support::test_output_path("front-score-" + name + ".png"), 60,
                                &panel_shown, std::chrono::milliseconds(0), [this] { return said(); });
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(FrontScoreShown, ThePreviewShowsItsThirtyTwoPlayersAndLeavesForHome) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_FRONT_OPEN", "score-4x8", 1);
    start_program({});
    ::unsetenv("VANTRELL_FRONT_OPEN");
    ASSERT_TRUE(wait_for("front: score: 32 players, 4 teams, Stand-in, the local player's result 1\n", 1,
                         kShowLimitMs))
        << said();
    ASSERT_TRUE(wait_for("front: score\n", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(capture_step("4x8")) << said();
    // Escape confirms the screen; a preview ends on home, whose X quits.
    ASSERT_NO_FATAL_FAILURE(press("Escape", "front: menu shut,", 1));
    EXPECT_EQ(front_log().rfind("front: score\n"), front_log().find("front: score\n"));
    ASSERT_NO_FATAL_FAILURE(key("x"));
    ASSERT_TRUE(wait_for_end(kStepLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
    EXPECT_NE(front_log().find("; chose 2\n"), std::string::npos) << front_log();
}

TEST_F(FrontScoreShown, TheDemoGameEndsOnTheScoreScreenWithItsRecord) {
    test_support::pin_lavapipe();
    // The game without the expansion, whose quit leads to the score step as a mission's end does.
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren", "mod": "kx"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_GAME_MENU_OPEN", "menu", 1);
    // The game is started from the menus, so that the menus follow it: the skirmish's set-up page.
    start_program({});
    ASSERT_TRUE(wait_for("front: frame 1: presented", 1, kShowLimitMs)) << said();
    ASSERT_TRUE(start_demo_skirmish(kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for("game menu: menu opened (VANTRELL_GAME_MENU_OPEN)\n", 1, kShowLimitMs)) << said();
    // The countdown holds the game's input until the game goes.
    ASSERT_TRUE(wait_for("intro: the game goes after ", 1, kShowLimitMs)) << said();
    // E, Q and the question's Q: the local player leaves; the game ends on the new score screen.
    ASSERT_NO_FATAL_FAILURE(press("e", "game menu: end shown\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("q", "game menu: quit shown\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("q", "game menu: closed\n", 1));
    ASSERT_TRUE(wait_for("front: score: ", 1, kShowLimitMs)) << said();
    const std::string log  = front_log();
    const size_t      at   = log.find("front: score: ");
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(" teams, "), std::string::npos) << line;
    EXPECT_NE(line.find(", left"), std::string::npos) << line;
    window_.clear();
    ASSERT_TRUE(capture_step("game")) << said();
    // The screen takes its keys while it shows: each one leaves the window's picture changed, and O leaves.
    for (const char* name : {"u", "Right", "space", "d"}) {
        ASSERT_NO_FATAL_FAILURE(key(name));
        ASSERT_TRUE(capture_step(std::string("game-") + name)) << said();
        EXPECT_FALSE(ended()) << said();
    }
    ASSERT_NO_FATAL_FAILURE(press("o", "front: menu shut,", 1));
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
