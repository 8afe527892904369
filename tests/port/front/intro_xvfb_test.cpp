// The real program under Xvfb on lavapipe: a skirmish started from the front end's set-up page is held for
// its countdown over the game's first picture; its three beats are captured (each picture differs from the
// one before), and the game goes on after them. The countdown is slowed four times so that a software
// frame's pace still catches every beat.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 120000;

class IntroShown : public test_support::ShownProgramTest {
protected:
    IntroShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_INTRO_SLOW");
    }
    bool logged(const std::string& text) const { return front_log().find(text) != std::string::npos; }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(IntroShown, ASkirmishFromTheSetUpPageCountsThreeBeatsOverItsPictureThenPlays) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_INTRO_SLOW", "4", 1);
    start_program({});
    ASSERT_TRUE(wait_until([&] { return logged("front: frame 1: presented"); }, kShowLimitMs)) << said();
    ASSERT_TRUE(start_demo_skirmish(kShowLimitMs)) << said();
    ASSERT_TRUE(wait_until([&] { return logged("intro: a skirmish, held for its countdown"); }, kShowLimitMs))
        << said();

    // Every capture that differs clearly from the last one kept is a new picture of the countdown; the
    // beats (three digits, each growing and fading) give several before the game goes.
    std::vector<test_support::Picture> kept;
    const uint64_t                     held_at = plat::tick_count_ms();
    const uint64_t                     give_up = held_at + kShowLimitMs;
    while (!logged("intro: the game goes after ") && !ended() && plat::tick_count_ms() < give_up) {
        test_support::Picture p =
            capture(test_support::test_output_path("intro-beat-" + std::to_string(kept.size()) + ".png"));
        if (p.w != 0 && (kept.empty() || test_support::changed_thousandths(p, kept.back()) > 20)) {
            kept.push_back(std::move(p));
        }
        plat::sleep_ms(100);  // the poll's interval, not a wait for the program
    }
    ASSERT_TRUE(logged("intro: the game goes after ")) << said();
    EXPECT_GE(kept.size(), 3u) << "the beats' pictures caught";
    // Held four times as long: the beats take about 19 s of real time, the countdown's own 4.9 s on its
    // slowed clock.
    const uint64_t    went = plat::tick_count_ms() - held_at;
    const std::string log  = front_log();
    const size_t      at =
        log.find("intro: the game goes after ") + std::string("intro: the game goes after ").size();
    EXPECT_GT(went, 12000u) << log.substr(at, 20);
    EXPECT_NEAR(std::atof(log.c_str() + at), 4.9, 0.3) << log.substr(at, 20);

    // The game goes on: its picture keeps changing after the countdown.
    ASSERT_FALSE(kept.empty());
    last_ = kept.back();
    ASSERT_TRUE(wait_for_capture(
        "the game after the countdown", test_support::test_output_path("intro-after.png"), 60,
        [&](const test_support::Picture& p) {
            return test_support::changed_thousandths(p, kept.back()) > 20;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
