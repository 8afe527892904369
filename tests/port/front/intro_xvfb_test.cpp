// The real program under Xvfb on lavapipe: a skirmish started from the front end's set-up page is held for
// its countdown over the game's first picture; its three beats are captured (each picture differs from the
// one before), and the game goes on after them. The countdown is slowed four times so that a software
// frame's pace still catches every beat. A tool loaded through the observation interface (the units probe)
// reports the game's frame counter: it stands through the beats and runs once they are over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint64_t kShowLimitMs = 120000;

// The countdown's clock in milliseconds at which each beat's picture is kept.
constexpr std::pair<uint64_t, const char*> kBeatCaptures[] = {
    {2100, "intro-3.png"}, {3300, "intro-2.png"}, {4300, "intro-1.png"}};

// The frame of the probe's last report, 0 before its first: it writes one every fourth game frame.
uint32_t reported_frame(const std::string& path) {
    const std::string text = test_support::read_text(path);
    const size_t      at   = text.find("frame ");
    return at == std::string::npos ? 0
                                   : static_cast<uint32_t>(std::strtoul(text.c_str() + at + 6, nullptr, 10));
}

class IntroShown : public test_support::ShownProgramTest {
protected:
    IntroShown() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_INTRO_SLOW");
        ::unsetenv("VANTRELL_DLLS");
        ::unsetenv("VANTRELL_UNITS_REPORT");
    }
    bool logged(const std::string& text) const { return front_log().find(text) != std::string::npos; }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(IntroShown, ASkirmishFromTheSetUpPageCountsThreeBeatsOverItsPictureThenPlays) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_INTRO_SLOW", "4", 1);
    const std::string report = tmp_ / "frames.txt";
    ::setenv("VANTRELL_DLLS", VANTRELL_UNITS_PROBE, 1);
    ::setenv("VANTRELL_UNITS_REPORT", report.c_str(), 1);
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
    // The frame as the hold began, and every other the probe reported before the release.
    const uint32_t        held_frame = reported_frame(report);
    uint32_t              last_held  = held_frame;
    std::set<std::string> saved;
    while (!logged("intro: the game goes after ") && !ended() && plat::tick_count_ms() < give_up) {
        // Read before the log is asked: a frame read while the release is still unlogged was held.
        const uint32_t frame = reported_frame(report);
        if (!logged("intro: the game goes after ")) {
            last_held = std::max(last_held, frame);
        }
        const std::string taken =
            test_support::test_output_path("intro-beat-" + std::to_string(kept.size()) + ".png");
        test_support::Picture p = capture(taken);
        // The beats as the countdown's clock shows them (four times slowed): the "3" in its flash, then the
        // "2" and the "1", each kept once under its own name.
        const uint64_t on_clock = (plat::tick_count_ms() - held_at) / 4;
        for (const auto& [from, name] : kBeatCaptures) {
            if (p.w != 0 && on_clock >= from && on_clock < from + 400 && saved.insert(name).second) {
                std::filesystem::copy_file(taken, test_support::test_output_path(name),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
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
    EXPECT_EQ(last_held, held_frame) << "the game's frame counter moved during the countdown";

    // The game goes on: its picture keeps changing after the countdown.
    ASSERT_FALSE(kept.empty());
    last_ = kept.back();
    ASSERT_TRUE(wait_for_capture(
        "the game after the countdown", test_support::test_output_path("intro-after.png"), 60,
        [&](const test_support::Picture& p) {
            return test_support::changed_thousandths(p, kept.back()) > 20;
        },
        std::chrono::milliseconds(0), [this] { return said(); }));
    // Its frame counter runs: the probe reports frames past the held one.
    EXPECT_TRUE(wait_until([&] { return reported_frame(report) > held_frame + 8; }, kShowLimitMs))
        << "frame " << reported_frame(report) << ", held at " << held_frame;
    EXPECT_FALSE(ended()) << said();
}

}  // namespace
