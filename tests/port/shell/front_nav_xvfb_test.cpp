// The real program under Xvfb, walked by keys through xdotool with the new front end on and the classic
// profile "Wren" as the front end's profile: S fades the front end out with the single-player code, the
// classic login passes with that profile, the skirmish's map page shows; a map chosen, the set-up page's
// Enter plays the game, whose quit from its menu comes back on the set-up page; Escape twice goes back to
// the classic main menu, which enters the front end again, and X there ends the program with code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 60000;

class FrontNavShown : public test_support::ShownProgramTest {
protected:
    FrontNavShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_FRONT");
    }

    // Waits until `text` shows `count` times in the data folder's log `file`, or the program ends.
    bool wait_for(const char* file, const std::string& text, size_t count, uint64_t limit_ms) {
        const uint64_t give_up = plat::tick_count_ms() + limit_ms;
        for (;;) {
            const std::string log   = test_support::read_text(data_ + file);
            size_t            found = 0;
            for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
                ++found;
            }
            if (found >= count) {
                return true;
            }
            if (ended() || plat::tick_count_ms() >= give_up) {
                return false;
            }
            plat::sleep_ms(20);  // the poll's interval, not a wait for the program
        }
    }

    // A key whose answer is the front log's line `text` (each only once in a walk). xdotool's keys carry no
    // time, so a release still queued when the next press of the same key comes reads as a held key's
    // repeat, which the game's menu ignores: a press left unanswered is sent again, at most twice more.
    void press(const char* name, const std::string& text) {
        const size_t before = count_of(front_log(), text);
        for (int i = 0; i < 3 && !ended(); ++i) {
            key(name);
            if (wait_for("vantrell_front.log", text, before + 1, 10000)) {
                return;
            }
        }
        ADD_FAILURE() << name << ": no \"" << text << "\"\n" << said();
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(FrontNavShown, SkirmishByKeysFromTheMapPageToAGameAndBackThenQuit) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    start_program({});

    // the front end's home presents its frames
    ASSERT_TRUE(wait_for("vantrell_front.log", "front: frame 1: presented", 1, kShowLimitMs)) << said();
    key("s");
    ASSERT_TRUE(wait_for("vantrell_front.log", "; chose 3\n", 1, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "front: profile Wren, the screen passed", 1, kStepLimitMs))
        << said();
    // the front end's map page, its opening logged, kept as a capture
    ASSERT_TRUE(wait_for("vantrell_front.log", "skirmish: 2 maps and folders in maps", 1, kStepLimitMs))
        << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the map page", test_support::test_output_path("front-nav-map-page.png"), 60,
        // the planet turns behind it: the page never holds still
        [](const test_support::Picture& p) { return p.w > 0 && p.h > 0; }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    // Down, Enter into the korean folder, Backspace back (the folder left selected), Up to the demo folder,
    // Enter into it and Enter on its first map: the choice's log line. Each key is pressed once the one
    // before it was taken. Then the set-up page's Enter starts the game.
    const auto keys_taken = [this] {
        const std::string log   = test_support::read_text(data_ + "vantrell_front.log");
        size_t            found = 0;
        for (size_t at = log.find("front: key "); at != std::string::npos;
             at        = log.find("front: key ", at + 1)) {
            ++found;
        }
        return found;
    };
    size_t taken = keys_taken();
    for (const char* name : {"Down", "Return", "BackSpace", "Up", "Return", "Return"}) {
        key(name);
        ASSERT_TRUE(wait_for("vantrell_front.log", "front: key ", ++taken, kStepLimitMs)) << name << said();
    }
    ASSERT_TRUE(wait_for("vantrell_front.log", "(2)Fen Crossing.kxm: 1 you ", 1, kStepLimitMs)) << said();
    EXPECT_EQ(front_log().find("(1)Hangul Marsh"), std::string::npos) << "no map of the korean folder chosen";
    key("Return");
    ASSERT_TRUE(
        wait_for("vantrell_front.log", "skirmish: (2)Fen Crossing.kxm, Melee, speed ", 1, kStepLimitMs))
        << said();
    EXPECT_NE(front_log().find(", 1 computers, race "), std::string::npos) << front_log();
    ASSERT_TRUE(wait_for("vantrell_startup.log", "game rules: ", 1, kShowLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the skirmish's game", tmp_ / "front_nav_game.png", 60,
        [](const test_support::Picture& p) { return test_support::coloured_thousandths(p) > 20; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(ended());

    // Its menu's quit: the game ends and the skirmish screen comes back on its set-up page
    for (const auto& [name, said_line] :
         {std::pair{"F10", "game menu: menu opened\n"}, std::pair{"e", "game menu: end shown\n"},
          std::pair{"q", "game menu: quit shown\n"}, std::pair{"q", "game menu: closed\n"}}) {
        press(name, said_line);
    }
    ASSERT_TRUE(wait_for("vantrell_front.log", "a game ended, back to the skirmish\n", 1, kShowLimitMs))
        << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", ", back on the set-up\n", 1, kStepLimitMs)) << said();
    taken = keys_taken();

    // Escape to the map page, Escape again leaves for the classic main menu, which enters the front end
    for (int i = 0; i < 2; ++i) {
        key("Escape");
        ASSERT_TRUE(wait_for("vantrell_front.log", "front: key ", ++taken, kStepLimitMs)) << said();
    }
    ASSERT_TRUE(wait_for("vantrell_front.log", "front: window ", 2, kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "front: frame 1: presented", 2, kStepLimitMs)) << said();
    key("x");
    ASSERT_TRUE(wait_for_end(kStepLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
    EXPECT_NE(front_log().find("; chose 2\n"), std::string::npos) << front_log();
}

// Without input: VANTRELL_FRONT_OPEN navigates to the skirmish once the front end shows, and
// VANTRELL_FRONT_MAP chooses the demo folder's Fen Crossing on the map page, which makes its slots.
TEST_F(FrontNavShown, TheEnvironmentOpensTheSkirmishOnTheNamedMap) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
    ::setenv("VANTRELL_FRONT_MAP", "demo\\Fen Crossing.kxm", 1);
    start_program({});
    ::unsetenv("VANTRELL_FRONT_OPEN");
    ::unsetenv("VANTRELL_FRONT_MAP");
    ASSERT_TRUE(
        wait_for("vantrell_front.log", "front: open skirmish, as VANTRELL_FRONT_OPEN asks", 1, kShowLimitMs))
        << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "front: profile Wren, the screen passed", 1, kStepLimitMs))
        << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "(2)Fen Crossing.kxm: 1 you ", 1, kStepLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the set-up page", test_support::test_output_path("front-nav-named-map.png"), 60,
        [](const test_support::Picture& p) {
            size_t lit = 0;
            for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
                lit += (p.rgb[i] | p.rgb[i + 1] | p.rgb[i + 2]) > 24 ? 1 : 0;
            }
            return lit > p.rgb.size() / 3 / 20;  // more than a twentieth of the window drawn
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(ended()) << said();
}

// Without input: VANTRELL_FRONT_WATCH on the named map makes slot 0 a computer and starts the game at once;
// the made game is watched with the replay's controls at 16 times Fastest.
TEST_F(FrontNavShown, TheWatchSwitchStartsAWatchedGameWithoutInput) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_FRONT_OPEN", "skirmish", 1);
    ::setenv("VANTRELL_FRONT_MAP", "demo\\Fen Crossing.kxm", 1);
    ::setenv("VANTRELL_FRONT_WATCH", "10", 1);
    start_program({});
    ::unsetenv("VANTRELL_FRONT_OPEN");
    ::unsetenv("VANTRELL_FRONT_MAP");
    ::unsetenv("VANTRELL_FRONT_WATCH");
    ASSERT_TRUE(
        wait_for("vantrell_front.log", "skirmish: VANTRELL_FRONT_WATCH: 1 computer ", 1, kShowLimitMs))
        << said();
    ASSERT_TRUE(wait_for("vantrell_front.log",
                         "skirmish: (2)Fen Crossing.kxm, Free For All, speed 6, 1 computers, ", 1,
                         kStepLimitMs))
        << said();
    EXPECT_NE(front_log().find(", watched, mode none"), std::string::npos) << front_log();
    ASSERT_TRUE(
        wait_for("vantrell_front.log", "observe: the game to watch is made, speed 6 x16", 1, kStepLimitMs))
        << said();
    ASSERT_TRUE(wait_for("vantrell_front.log", "observe: watching ", 1, kShowLimitMs)) << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the watched game", test_support::test_output_path("front-nav-watched.png"), 60,
        [](const test_support::Picture& p) { return test_support::coloured_thousandths(p) > 20; },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
