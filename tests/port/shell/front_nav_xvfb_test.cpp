// The real program under Xvfb, walked by keys through xdotool with the new front end on and the classic
// profile "Wren" as the front end's profile: S fades the front end out with the single-player code, the
// classic login passes with that profile, the classic create-game screen shows; Escape goes back to the
// classic main menu, which enters the front end again, and X there ends the program with code 0.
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

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(FrontNavShown, SkirmishByKeysThroughTheClassicScreensAndBackThenQuit) {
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
    ASSERT_TRUE(wait_for("vantrell_startup.log", "the new front end's skirmish screen", 1, kStepLimitMs))
        << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the map page", test_support::test_output_path("front-nav-map-page.png"), 60,
        // the planet turns behind it: the page never holds still
        [](const test_support::Picture& p) { return p.w > 0 && p.h > 0; }, std::chrono::milliseconds(0),
        [this] { return said(); }));
    // Down, Enter into the korean folder, Backspace back (the folder left selected), Up to the demo folder,
    // Enter into it and Enter on its first map: the choice's log line. Each key is pressed once the one
    // before it was taken. Then Enter hands the start to the classic create-game screen, since the set-up
    // page and the launch are not there yet.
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
        wait_for("vantrell_startup.log", "the start of a skirmish from the set-up page", 1, kStepLimitMs))
        << said();
    window_.clear();
    ASSERT_TRUE(wait_for_capture(
        "the classic create-game screen", tmp_ / "front_nav_create_game.png", 60,
        [](const test_support::Picture& p) {
            size_t lit = 0;
            for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
                lit += (p.rgb[i] | p.rgb[i + 1] | p.rgb[i + 2]) > 24 ? 1 : 0;
            }
            return lit > p.rgb.size() / 3 / 20;  // more than a twentieth of the window drawn
        },
        std::chrono::milliseconds(800), [this] { return said(); }));
    EXPECT_FALSE(ended());

    // Escape leaves it for the classic main menu, which enters the front end again
    key("Escape");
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

}  // namespace
