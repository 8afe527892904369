// The real program under Xvfb on lavapipe, on the new front end: VANTRELL_FRONT_OPEN=score-4x8 shows the
// score screen's 32-player preview, Escape leaves it for the home screen and X quits; and the demo game,
// ended from its game menu, ends on the score screen with its own record, whose keys change the tab, count
// the figures up at once and change the density before O leaves it; on the demo game's screen S, a typed
// name and Enter keep its replay under that name. Each step's capture is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "port/replay/port_replay.h"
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

    // The mean of the brightest channel over a part of the picture given in shares of its width and height.
    static double brightness(const test_support::Picture& p, double x0, double x1, double y0, double y1) {
        double sum = 0;
        size_t n   = 0;
        for (int y = static_cast<int>(y0 * p.h); y < static_cast<int>(y1 * p.h); ++y) {
            for (int x = static_cast<int>(x0 * p.w); x < static_cast<int>(x1 * p.w); ++x) {
                const size_t at =
                    (static_cast<size_t>(y) * static_cast<size_t>(p.w) + static_cast<size_t>(x)) * 3;
                if (at + 2 < p.rgb.size()) {
                    sum += std::max({p.rgb[at], p.rgb[at + 1], p.rgb[at + 2]});
                    ++n;
                }
            }
        }
        return n > 0 ? sum / static_cast<double>(n) : 0;
    }
    // The rows' names left of where the dialog stands, and the Save Replay button, in the foot's right half.
    static double rows_light(const test_support::Picture& p) { return brightness(p, 0.05, 0.3, 0.26, 0.4); }
    static double button_light(const test_support::Picture& p) {
        return brightness(p, 0.71, 0.83, 0.86, 0.9);
    }
    // capture_settled: the step's picture once the rows' light holds within a fiftieth between two captures
    // running: the panel's entrance has ended.
    bool capture_settled(const std::string& name) {
        double     last = -1;
        const auto fits = [&last](const test_support::Picture& p) {
            const double light = rows_light(p);
            const bool   settled =
                panel_shown(p) && light > 8 && last > 0 && std::abs(light - last) < 0.02 * last;
            last = light;
            return settled;
        };
        return wait_for_capture(name, test_support::test_output_path("front-score-" + name + ".png"), 60,
                                fits, std::chrono::milliseconds(0), [this] { return said(); });
    }
    // capture_dialog: the step's picture once the dialog's scrim dims the rows (`open`), or once the rows are
    // lit as in `before` again with the button dimmer than it was there (saved: disabled).
    bool capture_dialog(const std::string& name, const test_support::Picture& before, bool open) {
        const double rows = rows_light(before), button = button_light(before);
        const auto   fits = [&](const test_support::Picture& p) {
            if (!panel_shown(p)) {
                return false;
            }
            return open ? rows_light(p) < 0.8 * rows
                          : rows_light(p) >= 0.8 * rows && button_light(p) < 0.8 * button;
        };
        return wait_for_capture(name, test_support::test_output_path("front-score-" + name + ".png"), 60,
                                fits, std::chrono::milliseconds(0), [this] { return said(); });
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

TEST_F(FrontScoreShown, SaveReplayKeepsTheDemoGamesReplayUnderATypedName) {
    test_support::pin_lavapipe();
    // keepReplays 0: the game's end keeps no copy by itself, so the button offers the save.
    ASSERT_NO_FATAL_FAILURE(
        keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren", "mod": "kx", "keepReplays": 0}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_GAME_MENU_OPEN", "menu", 1);
    start_program({});
    ASSERT_TRUE(wait_for("front: frame 1: presented", 1, kShowLimitMs)) << said();
    ASSERT_TRUE(start_demo_skirmish(kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for("game menu: menu opened (VANTRELL_GAME_MENU_OPEN)\n", 1, kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for("intro: the game goes after ", 1, kShowLimitMs)) << said();
    ASSERT_NO_FATAL_FAILURE(press("e", "game menu: end shown\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("q", "game menu: quit shown\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("q", "game menu: closed\n", 1));
    ASSERT_TRUE(wait_for("front: score: ", 1, kShowLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(capture_settled("before-save")) << said();
    const test_support::Picture before = last_;
    ASSERT_NO_FATAL_FAILURE(key("s"));
    ASSERT_TRUE(capture_dialog("save-dialog", before, true)) << said();
    // The dialog offers a name of its own: taken back a character a frame (one Backspace a frame acts), more
    // presses than it has characters, before the name is typed.
    ASSERT_NO_FATAL_FAILURE(xdotool("key --window " + window_ + " --repeat 48 --delay 60 BackSpace"));
    ASSERT_NO_FATAL_FAILURE(xdotool("type --window " + window_ + " --delay 30 'first win'"));
    ASSERT_NO_FATAL_FAILURE(key("Return"));
    ASSERT_TRUE(wait_for("front: score: the replay saved as first win\n", 1, kStepLimitMs)) << said();
    const std::string    folder = data_ + "maps/replays/";
    std::vector<uint8_t> saved, last;
    ASSERT_TRUE(plat::read_file(folder + "first win.rep", saved)) << said();
    ASSERT_TRUE(plat::read_file(folder + "LastReplay.rep", last)) << said();
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(saved, last);
    PortReplayInfo info;
    EXPECT_TRUE(read_replay_info((folder + "first win.rep").c_str(), info, nullptr));
    // The dialog closed; the button reads Replay Saved.
    ASSERT_TRUE(capture_dialog("saved", before, false)) << said();
    ASSERT_NO_FATAL_FAILURE(press("o", "front: menu shut,", 1));
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
