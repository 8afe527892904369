/*
 * Checks the game clock, the loop's rest and the frame time statistics against a counter the tests
 * move by hand, so the expected times are exact. One test goes back to the real counter because it
 * has to sleep. Switches, settings, the speed factor and the rest estimate are process-wide; the
 * fixture sets them to known values before a test and forgets or restores them after. For the
 * statistics, stamps are taken while the clock runs, and clock_summary and clock_json then report
 * the intervals between them.
 */
#include "port/view/port_frame_clock.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/game/game_loop.h"
#include "engine/game/game_view_calls.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "port/base/port_json.h"
#include "port/svc/svc_control.h"
#include "port/view/port_frame_rate.h"
#include "port/window/port_present_events.h"
#include "tests/support/event_watch.h"
#include "tests/support/fake_clock.h"
#include "tests/support/settings_store.h"

namespace {

// Ticks of the fake counter in one second.
constexpr uint64_t kNanoseconds = 1000000000ULL;

void advance_ms(double ms) {
    test_support::FakeClock::advance_ms(ms);
}

// The clock on a counter of its own: frame timing on, the rest's estimate fresh, the frame clock stopped, and
// everything process-wide given back afterwards.
class FrameClockTest : public ::testing::Test {
protected:
    // The switches are forgotten first and set afterwards, since forgetting drops a value that was
    // set.
    void SetUp() override {
        test_support::FakeClock::now() = 5 * kNanoseconds;
        forget_frame_clock_switches();
        forget_frame_rate_setting();
        set_frame_timing(true);
        set_loop_rest(true);
        reset_rest_estimate();
        speed_before_ = game_speed;
        pass_before_  = frames_per_pass;
        // One frame a pass, whatever an earlier test's fast replay left (a pass of 10 frames divides the
        // nominal frame time by 10).
        frames_per_pass = 1;
    }
    // The environment variables go before the switches are forgotten, so a later read can't pick
    // up this test's values.
    void TearDown() override {
        set_clock_speed_factor(1);
        clock_stop();
        plat::unset_env("VANTRELL_DLLS");
        plat::unset_env("VANTRELL_LOOP_MARGIN_US");
        forget_frame_clock_switches();
        forget_frame_rate_setting();
        reset_rest_estimate();
        game_speed      = speed_before_;
        frames_per_pass = pass_before_;
    }

    test_support::FakeClock clock_;

    test_support::TestSettingsStore settings_;
    int32_t                         speed_before_ = 4;
    int32_t                         pass_before_  = 1;
};

TEST_F(FrameClockTest, MillisecondReadingIsExactForAnyUptime) {
    struct Case {
        const char* what;
        uint64_t    counter, frequency;
    };
    const uint64_t day     = 86400ULL * kNanoseconds;
    // The first case gives 1999 ms, rounded down. In the second, 300 days are 2.592e16 ns, and
    // times 1000 that is 2.592e19, past the 64-bit limit of about 1.845e19, so multiplying first
    // in 64 bits would go wrong.
    const Case     cases[] = {
            {"a second and a bit", kNanoseconds + 999999, kNanoseconds},
            {"300 days on a nanosecond counter", 300 * day + 123456789, kNanoseconds},
            {"the largest counter", ~0ULL, kNanoseconds},
            {"a 10 MHz counter", 123456789012345ULL, 10000000},
            {"an odd frequency", 987654321987ULL, 3579545},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 128-bit product can't overflow, even for the largest counter, so it serves as the
        // reference.
        const auto exact =
            static_cast<uint64_t>(static_cast<unsigned __int128>(c.counter) * 1000 / c.frequency);
        EXPECT_EQ(counter_to_ms(c.counter, c.frequency), exact);
    }
    test_support::FakeClock::now() = 300 * day + 7 * 1000000;
    // The reading wraps at 32 bits: 25,920,000,007 ms come out as 150,196,231.
    EXPECT_EQ(clock_reading_ms(), static_cast<uint32_t>(300ULL * 86400000 + 7));
}

TEST_F(FrameClockTest, SpeedFactorRunsTheClockFasterAndKeepsItsValue) {
    EXPECT_EQ(clock_speed_factor(), 1);
    // The factor is held to 1 to 8, so 0 and -3 become 1 and 20 becomes 8.
    set_clock_speed_factor(0);
    EXPECT_EQ(clock_speed_factor(), 1);
    set_clock_speed_factor(20);
    EXPECT_EQ(clock_speed_factor(), 8);
    EXPECT_EQ(game_clock_record.speed_factor, 8) << "the game's loop reads the factor from its record";
    set_clock_speed_factor(-3);
    EXPECT_EQ(clock_speed_factor(), 1);

    const uint32_t start = game_clock_ms();
    set_clock_speed_factor(4);
    advance_ms(1000);
    EXPECT_EQ(game_clock_ms() - start, 4000u);
    // Back to real time: the 4 s stay, and the clock runs on at one a second.
    advance_ms(500);
    set_clock_speed_factor(1);
    // The 500 ms before the change still count fourfold: 4000 + 2000 = 6000. If the new factor
    // were applied to the whole 1.5 s, the clock would jump back to 1500.
    EXPECT_EQ(game_clock_ms() - start, 6000u);
    advance_ms(1000);
    EXPECT_EQ(game_clock_ms() - start, 7000u);
}

TEST_F(FrameClockTest, ReplacedClockAndSkippedRestTakeThePlaceOfTheReading) {
    // A static can be read by the lambda without a capture. It is assigned apart from its
    // definition so that a repeated run starts from 1234 again.
    static int32_t still = 0;
    still                = 1234;
    set_game_clock([] { return still; });
    EXPECT_EQ(game_clock_ms(), 1234u);
    // The skip is added on top of what the replacement returns, 1234 + 66, while still itself
    // keeps its value.
    skip_game_clock(66);
    EXPECT_EQ(game_clock_ms(), 1300u);
    set_clock_speed_factor(4);
    advance_ms(1000);
    EXPECT_EQ(game_clock_ms(), 1300u) << "the replaced clock is the whole game clock, the factor included";
    set_game_clock(nullptr);
    // With the counter standing still, two readings of the restored clock are equal.
    EXPECT_EQ(game_clock_ms() - game_clock_ms(), 0u);
}

TEST_F(FrameClockTest, RestsThatAreTooShortReturnAtOnce) {
    set_frame_rate_setting(0);  // no present limit
    EXPECT_FALSE(rest_until_next_frame(1)) << "1 ms to the next frame leaves nothing to rest";
    EXPECT_FALSE(rest_until_next_frame(0));
    EXPECT_FALSE(rest_until_next_frame(-40));

    // A present due in 0.5 ms under a margin of 0.5 ms: nothing left either.
    plat::set_env("VANTRELL_LOOP_MARGIN_US", "500");
    // Forgetting makes the new margin count, but it drops the timing and rest switches too, so
    // both are set again.
    forget_frame_clock_switches();
    set_frame_timing(true);
    set_loop_rest(true);
    set_frame_rate_setting(1);
    // The first present starts the cadence and puts the next one 1/60 s ahead.
    ASSERT_TRUE(present_due());
    advance_ms(1000.0 / 60 - 0.5);
    EXPECT_NEAR(seconds_until_next_present(), 0.0005, 1e-6);
    EXPECT_DOUBLE_EQ(rest_margin_seconds(), 0.0005);
    // The game frame is a second away, but the present is nearer and decides: 0.5 ms less the 0.5
    // ms margin leaves nothing to sleep.
    EXPECT_FALSE(rest_until_next_frame(1000));
}

TEST_F(FrameClockTest, DevelopmentModeNeverTimesNorRests) {
    // The variable's presence is what counts; even an empty value or "0" turns development mode
    // on.
    for (const char* value : {"", "0", "anything"}) {
        SCOPED_TRACE(value);
        plat::set_env("VANTRELL_DLLS", value);
        forget_frame_clock_switches();
        EXPECT_TRUE(development_mode_on());
        EXPECT_FALSE(frame_timing_on());
        EXPECT_FALSE(rest_until_next_frame(1000));
    }
    plat::unset_env("VANTRELL_DLLS");
    forget_frame_clock_switches();
    EXPECT_FALSE(development_mode_on());
    EXPECT_TRUE(frame_timing_on()) << "frameTiming is on by default";
    EXPECT_TRUE(loop_rest_on());
    EXPECT_FALSE(run_in_background_on());
}

TEST_F(FrameClockTest, RealRestSleepsUpToAMillisecondAndMeasuresItsOversleep) {
    // A real sleep doesn't move the fake counter, so the rest has to be timed on the platform's
    // own.
    set_clock_counter(nullptr, 0);
    set_frame_rate_setting(0);
    const uint64_t before = plat::perf_counter();
    EXPECT_TRUE(rest_until_next_frame(1000));
    const double slept = static_cast<double>(plat::perf_counter() - before) / plat::perf_frequency();
    // Only a lower bound is checked, as the system may wake the thread any amount late.
    EXPECT_GE(slept, 0.001 - rest_margin_seconds() - 1e-6);
    EXPECT_EQ(rest_wakes(), 1u) << "the wake was measured";
}

TEST_F(FrameClockTest, MarginRisesAtOnceAndFallsOnlyOnceTheValueLeftTheRing) {
    EXPECT_DOUBLE_EQ(rest_margin_seconds(), 0.002) << "1.8 ms + 0.2 ms at the start";
    record_oversleep(0.003);
    // The margin is the estimate plus 0.2 ms, held between 0.5 and 2 ms. The estimate itself isn't
    // cut, so it stays at 3 ms.
    EXPECT_DOUBLE_EQ(rest_margin_seconds(), 0.002) << "3 ms is held to the 2 ms ceiling";
    EXPECT_DOUBLE_EQ(oversleep_estimate(), 0.003);
    // Wakes 2 to 319 are short; the 3 ms stays in the ring until wake 257 overwrites it, and the estimate
    // falls only at the next multiple of 64, the 320th.
    for (int wake = 2; wake <= 319; ++wake) {
        record_oversleep(0.0001);
        ASSERT_DOUBLE_EQ(oversleep_estimate(), 0.003) << "wake " << wake;
    }
    record_oversleep(0.0001);
    EXPECT_DOUBLE_EQ(oversleep_estimate(), 0.0001);
    // 0.1 + 0.2 ms would be 0.3 ms, which is raised to 0.5 ms.
    EXPECT_DOUBLE_EQ(rest_margin_seconds(), 0.0005) << "the floor";
    // A longer oversleep counts from its own wake, without waiting for a multiple of 64: 1.2 + 0.2
    // = 1.4 ms.
    record_oversleep(0.0012);
    EXPECT_NEAR(rest_margin_seconds(), 0.0014, 1e-12);
}

TEST_F(FrameClockTest, GameStampsCountGapsAtThreeNominalsAndTwenty) {
    game_speed      = 6;  // 42 ms
    frames_per_pass = 1;
    clock_start();
    clock_stamp_game_frame();
    advance_ms(146);  // 3 x 42 + 20: regular
    clock_stamp_game_frame();
    advance_ms(146.01);  // a gap
    clock_stamp_game_frame();
    advance_ms(42);
    clock_stamp_game_frame();
    ClockSummary summary;
    clock_summary(&summary, 480, nullptr, 0, nullptr, 0);
    EXPECT_EQ(summary.gaps, 1u);
    EXPECT_EQ(summary.game_stamps, 4);
    // Four stamps leave three spaces; the 146.01 ms one is a gap and stays out of the intervals,
    // the extremes and the histogram.
    EXPECT_EQ(summary.intervals, 2);
    EXPECT_DOUBLE_EQ(summary.least_ms, 42);
    EXPECT_DOUBLE_EQ(summary.most_ms, 146);
    EXPECT_NEAR(summary.drift_ms, 0, 1e-6) << "the run since the gap is one regular 42 ms frame";
    const std::string json = clock_json();
    EXPECT_NE(json.find("\"gaps\":1,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"game_hist\":[[42,1],[146,1]]"), std::string::npos) << json;

    // A change of speed is a gap whatever the length.
    game_speed = 5;
    advance_ms(42);
    clock_stamp_game_frame();
    clock_summary(&summary, 480, nullptr, 0, nullptr, 0);
    EXPECT_EQ(summary.gaps, 2u);
}

// The view hears what the window's presents tell it: a shown frame is the clock's stamp, and the present's
// step, its count and the window's input descriptor each have the view's listener in place.
TEST_F(FrameClockTest, TheViewHearsThePresentsEvents) {
    test_support::EventWatch<FrameShown, FrameShownPlace>         shown_watch(frame_shown);
    test_support::EventWatch<PresentGoingOn, PresentGoingOnPlace> going_on(present_going_on);
    test_support::EventWatch<PresentMade, PresentMadePlace>       made(present_made);
    test_support::EventWatch<WindowInputSet, WindowInputSetPlace> input(window_input_set);
    EXPECT_TRUE(shown_watch.filled(FrameShownPlace::clock));
    EXPECT_TRUE(going_on.filled(PresentGoingOnPlace::stats));
    EXPECT_TRUE(made.filled(PresentMadePlace::stats));
    EXPECT_TRUE(input.filled(WindowInputSetPlace::clock));
    clock_start();
    // The clock moves on after the last frame as well, but three stamps still make two intervals.
    for (int frame = 0; frame < 3; ++frame) {
        frame_shown.raise({});
        advance_ms(25);
    }
    ClockSummary summary;
    float        shown[8] = {};
    clock_summary(&summary, 480, nullptr, 0, shown, 8);
    EXPECT_EQ(summary.recent_shown_copied, 2);
    EXPECT_FLOAT_EQ(shown[1], 25);
    clock_stop();
    EXPECT_EQ(shown_watch.heard.size(), 3u);
}

TEST_F(FrameClockTest, ShownFramesPerGameFrameAndRecentIntervals) {
    game_speed = 6;
    clock_start();
    clock_stamp_game_frame();
    for (int frame = 0; frame < 3; ++frame) {
        // The first shown frame falls at the same time as the game stamp before it and the second
        // 21 ms later. Each game frame of 42 ms so has two shown frames, and the six of them make
        // five intervals.
        for (int shown = 0; shown < 2; ++shown) {
            clock_stamp_shown();
            advance_ms(21);
        }
        clock_stamp_game_frame();
    }
    ClockSummary summary;
    float        game[8]  = {};
    float        shown[8] = {};
    // Room for two game intervals is given though three exist, so two are copied.
    clock_summary(&summary, 480, game, 2, shown, 8);
    EXPECT_EQ(summary.shown_most_often, 2);
    EXPECT_EQ(summary.shown_least, 2);
    EXPECT_EQ(summary.shown_most, 2);
    EXPECT_EQ(summary.recent_game_copied, 2);
    EXPECT_FLOAT_EQ(game[0], 42);
    EXPECT_EQ(summary.recent_shown_copied, 5);
    EXPECT_FLOAT_EQ(shown[4], 21);
    // The pair reads as two shown frames, seen in three game frames.
    EXPECT_NE(clock_json().find("\"shown_per_game_frame\":[[2,3]]"), std::string::npos) << clock_json();
    clock_stop();
    clock_stamp_game_frame();
    clock_summary(&summary, 480, nullptr, 0, nullptr, 0);
    EXPECT_EQ(summary.game_stamps, 4) << "a stopped clock keeps its stamps and takes no more";
    EXPECT_FALSE(summary.on);
}

TEST_F(FrameClockTest, ReportRightAfterAStartIsAllZeros) {
    clock_start();
    // No interval exists yet, so the mean and deviation have nothing to divide by. They must come
    // out as 0.00, since JSON has no way to write a NaN.
    const std::string json = clock_json();
    const std::string zeros =
        "{\"n\":0,\"mean\":0.00,\"sd\":0.00,\"least\":0.00,\"most\":0.00,\"p1\":0.00,\"p99\":0.00}";
    for (const std::string& part :
         {std::string("\"on\":true,\"seconds\":0.0,"), "\"game_ms\":" + zeros + ",\"game_hist\":[]",
          "\"game_off_ms\":" + zeros, std::string("\"recent\":[]"),
          "\"shown_ms\":" + zeros + ",\"shown_hist\":[]", std::string("\"shown_per_game_frame\":[]"),
          "\"scroll_ms\":" + zeros + ",\"scroll_hist\":[]",
          std::string("\"drift_ms\":0.0,\"gaps\":0,\"within_2ms_pct\":0.0,")}) {
        EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
    }
    PortJson    parsed;
    std::string error;
    EXPECT_TRUE(json_parse("{" + json + "}", parsed, &error)) << error;
}

TEST_F(FrameClockTest, HistogramAndStatisticsOfAList) {
    const double few[] = {0.4, 0.5, 399.6, -3};
    // Buckets are 1 ms wide and take the nearest whole value: 0.4 goes to 0 and 0.5 to 1. 399.6
    // would round to 400 and is left out, and empty buckets aren't listed.
    EXPECT_EQ(clock_histogram_json(few, 3), "[[0,1],[1,1]]");
    EXPECT_EQ(clock_histogram_json(few, 4), "[[0,2],[1,1]]") << "a negative value goes to bucket 0";
    EXPECT_EQ(clock_histogram_json(few, 0), "[]");
    double hundred[200];
    for (int i = 0; i < 200; ++i) {
        // The values run downwards from 199 to 0, so the percentiles come out right only if the
        // function orders them itself.
        hundred[i] = 199 - i;
    }
    // The deviation divides by n: the square root of 39999 / 12 is 57.73, where n - 1 would give
    // 57.88. The percentiles are the sorted values at 200 * 1 / 100 = 2 and 200 * 99 / 100 = 198.
    EXPECT_EQ(
        clock_interval_stats(hundred, 200),
        "{\"n\":200,\"mean\":99.50,\"sd\":57.73,\"least\":0.00,\"most\":199.00,\"p1\":2.00,\"p99\":198.00}");
}

TEST_F(FrameClockTest, LiveCommandStartsAndStopsTheClock) {
    register_clock_command();
    PortJson request;
    ASSERT_TRUE(json_parse("{\"on\":true}", request));
    std::string reply;
    ASSERT_TRUE(run_control_command("clock", request, reply)) << reply;
    EXPECT_EQ(reply.rfind("\"on\":true,", 0), 0u) << reply;
    clock_stamp_game_frame();
    ASSERT_TRUE(json_parse("{}", request));
    ASSERT_TRUE(run_control_command("clock", request, reply));
    EXPECT_TRUE(clock_on()) << "without \"on\" the command only reports";
    ASSERT_TRUE(json_parse("{\"on\":false}", request));
    ASSERT_TRUE(run_control_command("clock", request, reply));
    EXPECT_FALSE(clock_on());
    // A value that isn't a boolean is refused with a message rather than read as true.
    ASSERT_TRUE(json_parse("{\"on\":\"yes\"}", request));
    EXPECT_FALSE(run_control_command("clock", request, reply));
    EXPECT_EQ(reply, "\"on\" is true or false");
    EXPECT_FALSE(run_control_command("no such command", request, reply));
    EXPECT_EQ(reply, "unknown command: no such command");
}

}  // namespace
