// The real program under Xvfb on lavapipe, its game started from the menus with the new menus on, the game
// menu walked by xdotool as a player: VANTRELL_GAME_MENU_OPEN=menu opens the main panel a few seconds in and
// the game's clock stands still under it; H, T and Next Tip walk to the tips and Escape walks back out; F10
// opens the menu again, S saves "beta" and the game goes on; L loads it; E and Q quit the mission, and the
// score screen's step leads back to the menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 30000;

class GameMenuShown : public test_support::ShownProgramTest {
protected:
    GameMenuShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_FRONT");
        ::unsetenv("VANTRELL_GAME_MENU_OPEN");
    }
    bool wait_for(const std::string& text, size_t count, uint64_t limit_ms) {
        return wait_until([&] { return count_of(front_log(), text) >= count; }, limit_ms);
    }
    // A key whose answer is the front log's line `text` for the `count`th time. xdotool's keys to a window
    // carry no time, so a release still queued when the next press of the same key comes reads as a held
    // key's repeat, which the menu ignores: a press left unanswered is sent again, at most twice more.
    void press(const char* name, const std::string& text, size_t count) {
        for (int i = 0; i < 3 && !ended(); ++i) {
            key(name);
            if (wait_for(text, count, 10000)) {
                return;
            }
        }
        FAIL() << name << " was not answered by \"" << text << "\"\n" << said();
    }
    // The game clock's figures: the pixels of the picture's top left corner (where the game view shows the
    // minutes and seconds) lit above three tenths of the corner's brightest, so that the menu's dimming keeps
    // them.
    static std::vector<bool> clock_corner(const test_support::Picture& p) {
        const int        w = std::min(p.w, 64), h = std::min(p.h, 24);
        std::vector<int> light;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* c = p.at(x, y);
                light.push_back(c[0] + c[1] + c[2]);
            }
        }
        const int         most = light.empty() ? 0 : *std::max_element(light.begin(), light.end());
        std::vector<bool> figures;
        for (const int l : light) {
            figures.push_back(most >= 90 && 10 * l > 3 * most);
        }
        return figures;
    }
    // The figures' pixels that differ: the menu's dimming moves a pixel or two across the cut, the next
    // second a digit's worth.
    static size_t clock_change(const std::vector<bool>& a, const std::vector<bool>& b) {
        size_t changed = a.size() != b.size() ? 100 : 0;
        for (size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
            changed += a[k] != b[k] ? 1 : 0;
        }
        return changed;
    }
    // Once the clock's corner shows another time than `was`: the game went on.
    void wait_for_clock_past(const std::vector<bool>& was, const char* keep) {
        ASSERT_TRUE(wait_for_capture(
            "the game clock moving on", tmp_ / keep, 60,
            [&](const test_support::Picture& p) {
                return game_shown(p) && clock_change(clock_corner(p), was) > 12;
            },
            std::chrono::milliseconds(0), [this] { return said(); }));
    }
    static bool game_shown(const test_support::Picture& p) {
        return test_support::coloured_thousandths(p) > 20;
    }
    // A picture kept to be looked at: the menu dims the game under it.
    static bool any_picture(const test_support::Picture& p) { return p.w > 0 && p.h > 0; }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(GameMenuShown, OpenedBySwitchWalkedByKeysSavedLoadedAndQuitBackToTheMenus) {
    test_support::pin_lavapipe();
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_GAME_MENU_OPEN", "menu", 1);
    // The game is started from the menus, so that the menus follow it: the front end's skirmish set-up,
    // whose Start plays the game.
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    start_program({});
    ASSERT_TRUE(wait_for("front: frame 1: presented", 1, kShowLimitMs)) << said();
    ASSERT_TRUE(start_demo_skirmish(kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for("game menu: menu opened (VANTRELL_GAME_MENU_OPEN)\n", 1, kShowLimitMs)) << said();
    // A skirmish from the set-up page is held for its countdown, which animates over the picture.
    ASSERT_TRUE(wait_for("intro: the game goes after ", 1, kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for_capture("the opened menu", tmp_ / "gamemenu_opened.png", 60, &any_picture,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    // The clock as it stands a second after the countdown: a frame the game drew just before its pause may
    // still have been on its way to the window at the first capture.
    const uint64_t opened = plat::tick_count_ms();
    ASSERT_TRUE(wait_for_capture(
        "the paused game", tmp_ / "gamemenu_paused.png", 30,
        [&](const test_support::Picture&) { return plat::tick_count_ms() - opened >= 1000; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    const std::vector<bool> paused = clock_corner(last_);

    // Help, tips and the next tip, while the game stands still under the menu: its clock shows the same
    // time over at least three seconds of them.
    ASSERT_NO_FATAL_FAILURE(press("h", "game menu: help shown\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("t", "game menu: tips shown\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("n", "game menu: tip ", 1));
    ASSERT_TRUE(wait_for_capture(
        "the tips", tmp_ / "gamemenu_tips.png", 30,
        [&](const test_support::Picture&) { return plat::tick_count_ms() - opened >= 4000; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_LE(clock_change(clock_corner(last_), paused), 4U) << "the game's clock ran under its menu";
    ASSERT_NO_FATAL_FAILURE(press("Escape", "game menu: back to help\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("Escape", "game menu: back to menu\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("Escape", "game menu: closed\n", 1));
    ASSERT_NO_FATAL_FAILURE(wait_for_clock_past(paused, "gamemenu_closed.png"));

    // F10 opens the menu again; S saves "beta", which closes it, and the game goes on.
    ASSERT_NO_FATAL_FAILURE(press("F10", "game menu: menu opened\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("s", "load game: 0 saves of ", 1));
    xdotool(std::string("type --window ") + window_ + " beta");
    ASSERT_TRUE(wait_for_capture("the name typed", tmp_ / "gamemenu_save.png", 30, &any_picture,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    ASSERT_NO_FATAL_FAILURE(press("Return", "save game: beta\n", 1));
    ASSERT_TRUE(wait_until([&] { return !save_path("beta.snx").empty(); }, kStepLimitMs))
        << "the save was not written\n"
        << said();
    ASSERT_TRUE(wait_for("game menu: closed\n", 2, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for_capture("the game after the save", tmp_ / "gamemenu_saved.png", 60, &game_shown,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    ASSERT_NO_FATAL_FAILURE(wait_for_clock_past(clock_corner(last_), "gamemenu_saved_on.png"));

    // F10 and L: beta, the list's first, loads.
    ASSERT_NO_FATAL_FAILURE(press("F10", "game menu: menu opened\n", 2));
    ASSERT_NO_FATAL_FAILURE(press("l", "load game: 1 saves of ", 1));
    ASSERT_NO_FATAL_FAILURE(press("Return", "load game: beta, from the game menu\n", 1));
    ASSERT_TRUE(wait_until([&] { return count_of(startup_log(), "game rules: own rules as recorded") >= 1; },
                           kShowLimitMs))
        << said();
    ASSERT_TRUE(wait_for_capture("the loaded game", tmp_ / "gamemenu_loaded.png", 60, &game_shown,
                                 std::chrono::milliseconds(0), [this] { return said(); }));

    // F10, E and Q, and the question's Q: the mission is quit; the score screen's step leads back to the
    // menus.
    ASSERT_NO_FATAL_FAILURE(press("F10", "game menu: menu opened\n", 3));
    ASSERT_NO_FATAL_FAILURE(press("e", "game menu: end shown\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("q", "game menu: quit shown\n", 1));
    ASSERT_NO_FATAL_FAILURE(press("q", "game menu: closed\n", 3));
    ASSERT_TRUE(
        wait_until([&] { return plat::file_exists(data_ + "maps/replays/LastReplay.rep"); }, kStepLimitMs))
        << "the game did not end\n"
        << said();
    // The menus after it: the skirmish's set-up page again, where the game was started, lit.
    ASSERT_TRUE(wait_for(", back on the set-up\n", 1, kShowLimitMs)) << said();
    ASSERT_TRUE(wait_for_capture(
        "the set-up page after the mission", tmp_ / "gamemenu_after.png", 60,
        [](const test_support::Picture& p) {
            int most = 0;
            for (size_t k = 0; k + 2 < p.rgb.size(); k += 3) {
                most = std::max(most, p.rgb[k] + p.rgb[k + 1] + p.rgb[k + 2]);
            }
            return most >= 600;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
