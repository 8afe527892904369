// The motion clock on a fake tick source: its steps (none on the first tick, at most 0.1 s, none when the
// source goes backwards) over the slow factor of VANTRELL_MOTION_SLOW or VANTRELL_INTRO_SLOW; the easings
// against their closed forms; a restarted tween going on from its value; the armed intro from the held
// values to rest; the reverse ending at the held values; indexes out of range; the presents asked for; the
// motion layer's bars and fade; the messages a swallowing layer takes; the hold flag covering what is shown
// outside a game; and the presenter's three values at chosen moments of a reveal.
#include "port/front/port_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "platform/window.h"
#include "port/front/port_draw_list.h"
#include "port/start/port_game_overlay.h"
#include "port/start/port_layers.h"
#include "port/window/port_present_view.h"
#include "tests/support/saved_layers.h"

namespace {

// The source counts nanoseconds: 40'000'000 more is 0.04 s of the clock at a slow factor of 1.
uint64_t fake_ns      = 0;
int      presents_due = 0;

uint64_t fake_source() {
    return fake_ns;
}

void count_present() {
    ++presents_due;
}

// A variable set for one test and put back as it was.
class EnvironmentValue {
public:
    // The variable is removed at once, so a value from the shell that runs the tests cannot change
    // a result.
    explicit EnvironmentValue(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) {
            // The text is copied, because the pointer from getenv may not outlive the unsetenv
            // below.
            kept_ = v;
        }
        ::unsetenv(name);
    }
    // A variable that was absent is removed again and not left empty, while one that was set to an
    // empty text comes back as that.
    ~EnvironmentValue() {
        if (kept_) {
            ::setenv(name_, kept_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Null removes the variable, which lets a table of cases tell "unset" from an empty text.
    void set(const char* value) {
        if (value != nullptr) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must live as long as this object; the fixture passes
    // literals.
    const char*                name_;
    std::optional<std::string> kept_;
};

// Each test starts with both slow variables unset, a fake source at 5 s and a count of the
// presents asked for. Time moves only when a test changes fake_ns, and the clock sees it only at
// the next motion_tick.
class MotionClock : public ::testing::Test {
protected:
    void SetUp() override {
        kept_request_          = motion_present_request;
        motion_present_request = &count_present;
        presents_due           = 0;
        fake_ns                = 5'000'000'000ULL;
        motion_reset();
        set_motion_tick_source(&fake_source);
    }
    void TearDown() override {
        set_motion_tick_source(nullptr);
        motion_reset();
        motion_present_request = kept_request_;
    }
    // Ticks every 50 ms of real time for `seconds`, then once at the end.
    static void run_for(double seconds) {
        // Rounded and not cut off, since callers pass differences such as 1.3 less the clock's
        // reading, which can fall a hair below the whole nanosecond.
        const uint64_t end = fake_ns + uint64_t(std::llround(seconds * 1e9));
        // Steps of 50 ms stay under the clock's limit of 0.1 s; one jump over the whole time would
        // be cut to that limit. The last step is made after the loop, so run_for(0.1) ticks twice,
        // at 50 and 100 ms, and run_for(0.01) once.
        while (fake_ns + 50'000'000ULL < end) {
            fake_ns += 50'000'000ULL;
            motion_tick();
        }
        fake_ns = end;
        motion_tick();
    }
    // The clock's first tick, which only takes the time.
    static void first_tick() { motion_tick(); }

    // These members are built before SetUp runs and destroyed after TearDown, so the variables are
    // out of the way for the fixture's own resets as well.
    EnvironmentValue motion_slow_{"VANTRELL_MOTION_SLOW"};
    EnvironmentValue intro_slow_{"VANTRELL_INTRO_SLOW"};
    void (*kept_request_)() = nullptr;
};

// Fast at first, slow at the end: half the time gives 1 - 0.125 = 0.875 of the way.
float cubic_out(float p) {
    return 1 - (1 - p) * (1 - p) * (1 - p);
}
// The two halves meet at p = 0.5, where both forms give 0.5.
float cubic_in_out(float p) {
    return p < 0.5f ? 4 * p * p * p : 1 - 4 * (1 - p) * (1 - p) * (1 - p);
}

TEST_F(MotionClock, EasingsFollowTheirClosedFormsAndTheEndsHold) {
    struct Case {
        uint32_t easing;
        float (*closed)(float);
    };
    // The row of the standard easing compares with ease_standard itself, so it proves which curve
    // is chosen; the curve's difference from the others is checked further down.
    const Case cases[] = {
        {kEaseLinear, [](float p) { return p; }},
        {kEaseStandard, [](float p) { return ease_standard(p); }},
        {kEaseCubicOut, &cubic_out},
        {kEaseCubicInOut, &cubic_in_out},
        {7, [](float p) { return p; }},  // an unknown easing is linear
    };
    for (const Case& c : cases) {
        // From 2 to -2, starting at 10 s and lasting 4 s: a quarter of the way is 11 s, where the
        // linear easing gives 2 - 4 * 0.25 = 1.
        const MotionTween tween{2.0f, -2.0f, 10.0, 4.0, c.easing};
        for (const float p : {0.25f, 0.5f, 0.75f}) {
            EXPECT_NEAR(tween_value(tween, 10.0 + 4.0 * p), 2.0f - 4.0f * c.closed(p), 1e-5f)
                << "easing " << c.easing << " at " << p;
        }
        // The ends are compared exactly, as a value at rest must not be off by a rounding error.
        EXPECT_EQ(tween_value(tween, 9.0), 2.0f) << "before its start: from";
        EXPECT_EQ(tween_value(tween, 10.0), 2.0f) << "at its start: from";
        EXPECT_EQ(tween_value(tween, 14.0), -2.0f) << "at its end: to";
        EXPECT_EQ(tween_value(tween, 99.0), -2.0f);
    }
    // The standard easing is the front end's own curve, which moves at neither end's pace of the others.
    EXPECT_NE(ease_standard(0.25f), 0.25f);
    EXPECT_NE(ease_standard(0.25f), cubic_out(0.25f));
    // NaN is among them because every ordered comparison with it is false, so a test for "zero or
    // less" alone would let it through.
    for (const double duration : {0.0, -1.0, std::nan("")}) {
        const MotionTween still{0.0f, 1.0f, 10.0, duration, kEaseLinear};
        EXPECT_EQ(tween_value(still, 10.5), 1.0f) << "a duration of " << duration << " gives to at once";
        // Even with no duration the start itself still gives the from value. That is why tests
        // here tick 10 ms after such a start before they read the new value.
        EXPECT_EQ(tween_value(still, 10.0), 0.0f);
    }
}

TEST_F(MotionClock, StepsAreRealTimeOverTheSlowFactorAtMostATenthOfASecond) {
    first_tick();
    EXPECT_EQ(motion_clock(), 0.0) << "the first tick only takes the time";
    fake_ns += 40'000'000ULL;
    motion_tick();
    EXPECT_NEAR(motion_clock(), 0.04, 1e-12);
    // The clock goes from 0.04 to 0.14: the step is cut to 0.1 s and the rest of the stall is
    // lost, not made up by later ticks.
    fake_ns += 5'000'000'000ULL;
    motion_tick();
    EXPECT_NEAR(motion_clock(), 0.14, 1e-12) << "a stall of 5 s is one step of 0.1 s";
    fake_ns -= 3'000'000'000ULL;
    motion_tick();
    EXPECT_NEAR(motion_clock(), 0.14, 1e-12) << "a source going backwards gives no step";
    // The earlier reading has become the new base, so these 20 ms count in full, though the source
    // is still far behind its highest reading.
    fake_ns += 20'000'000ULL;
    motion_tick();
    EXPECT_NEAR(motion_clock(), 0.16, 1e-12) << "and steps from where it went back to";
}

TEST_F(MotionClock, TheSlowFactorComesFromEitherVariableAndIsNeverBelowOne) {
    struct Case {
        const char* motion;
        const char* intro;
        double      factor;
    };
    // The whole text must be a finite number of at least 1, or the factor is 1: "4x" and "1,5"
    // fail for what follows the digits, and "1e400" is too large for a double. The motion variable
    // goes first whenever it is set, so "abc" beside an intro of "4" gives 1 and not 4.
    const Case cases[] = {
        {nullptr, nullptr, 1}, {"4", nullptr, 4},     {"0.5", nullptr, 1}, {nullptr, "4", 4},
        {"2", "4", 2},         {"nan", nullptr, 1},   {"inf", nullptr, 1}, {"-3", nullptr, 1},
        {"abc", "4", 1},       {"4x", nullptr, 1},    {"1,5", nullptr, 1}, {"2.5", nullptr, 2.5},
        {"", nullptr, 1},      {"1e400", nullptr, 1}, {"1", nullptr, 1},
    };
    for (const Case& c : cases) {
        motion_slow_.set(c.motion);
        intro_slow_.set(c.intro);
        // Each row starts the clock again from zero, as the check below reads the clock's whole
        // time and not a difference.
        motion_reset();
        set_motion_tick_source(&fake_source);
        first_tick();
        // 80 ms is below the limit of one step, so only the factor shapes the result: 2.5 gives
        // 0.032 s.
        fake_ns += 80'000'000ULL;
        motion_tick();
        EXPECT_NEAR(motion_clock(), 0.08 / c.factor, 1e-12)
            << "MOTION " << (c.motion ? c.motion : "unset") << ", INTRO " << (c.intro ? c.intro : "unset");
    }
    EXPECT_EQ(motion_slow_factor_from(nullptr), 1.0);
    EXPECT_EQ(motion_slow_factor_from("16"), 16.0);
}

TEST_F(MotionClock, ASlowFactorOfFourMakesTheRevealFourTimesAsLong) {
    for (const char* slow : {"1", "4", "0.5"}) {
        motion_slow_.set(slow);
        motion_reset();
        set_motion_tick_source(&fake_source);
        // "0.5" would speed the clock up, so it counts as 1 and takes as long as the row of "1".
        const double factor = std::string(slow) == "4" ? 4 : 1;
        motion_arm_intro();
        motion_prepare_intro();
        first_tick();
        // At a factor of 4 this is 3.2 s of the source for 0.8 s of the clock. That is half of the
        // scale's 1.6 s, so the scale is 0.86 + 0.14 * 0.875 = 0.9825.
        run_for(0.8 * factor);
        EXPECT_NEAR(motion_clock(), 0.8, 1e-9) << slow;
        EXPECT_NEAR(motion_value(kMotionViewScale), 0.86f + 0.14f * cubic_out(0.5f), 1e-5f) << slow;
        run_for(0.9 * factor);
        EXPECT_EQ(motion_value(kMotionViewScale), 1.0f)
            << slow << ": the reveal is over after 1.6 s of the clock";
    }
}

TEST_F(MotionClock, TheArmedIntroStartsOnTheFirstTickFromTheHeldValuesAndEndsAtRest) {
    motion_request();
    motion_arm_intro();
    EXPECT_EQ(motion_intro_state(), kIntroArmed);
    motion_prepare_intro();
    EXPECT_FALSE(motion_pending()) << "the set-up ends the hold";
    EXPECT_EQ(motion_intro_state(), kIntroPrepared);
    // In the order of the value indexes: view scale, HUD shift, HUD opacity, black, letterbox. The
    // tables named rest in other tests keep the same order.
    const float held[] = {0.86f, 0.18f, 0.0f, 1.0f, 0.0f};
    for (int i = 0; i < kMotionValues; ++i) {
        EXPECT_EQ(motion_value(i), held[i]) << "value " << i << " held before the first tick";
    }
    first_tick();
    EXPECT_EQ(motion_intro_state(), kIntroIdle) << "the first tick starts the reveal";
    EXPECT_EQ(motion_value(kMotionViewScale), 0.86f) << "from 86 %";
    EXPECT_EQ(motion_value(kMotionBlack), 1.0f) << "out of black";

    struct Moment {
        double seconds;  // of the clock since the reveal started
        float  scale, shift, alpha, black;
    };
    // The scale takes 1.6 s and the black 1.2 s, both from the start; the HUD waits 1 s and then
    // moves for 0.6 s. So at 1.3 s the scale is at 1.3 / 1.6 of its time, the HUD at 0.3 / 0.6 =
    // half, and the black is gone.
    const Moment moments[] = {
        {0.6, 0.86f + 0.14f * cubic_out(0.375f), 0.18f, 0.0f, 1.0f - ease_standard(0.5f)},
        {1.0, 0.86f + 0.14f * cubic_out(0.625f), 0.18f, 0.0f, 1.0f - ease_standard(1.0f / 1.2f)},
        {1.3, 0.86f + 0.14f * cubic_out(1.3f / 1.6f), 0.18f * (1 - ease_standard(0.5f)), ease_standard(0.5f),
         0.0f},
        {1.6, 1.0f, 0.0f, 1.0f, 0.0f},
        {2.5, 1.0f, 0.0f, 1.0f, 0.0f},
    };
    for (const Moment& m : moments) {
        // The table's times count from the reveal's start, where the clock read 0, while run_for
        // takes a length: from 0.6 to 1.0 it runs 0.4 s.
        run_for(m.seconds - motion_clock());
        EXPECT_NEAR(motion_value(kMotionViewScale), m.scale, 1e-5f) << m.seconds;
        EXPECT_NEAR(motion_value(kMotionHudShift), m.shift, 1e-5f) << m.seconds;
        EXPECT_NEAR(motion_value(kMotionHudAlpha), m.alpha, 1e-5f) << m.seconds;
        EXPECT_NEAR(motion_value(kMotionBlack), m.black, 1e-5f) << m.seconds;
        EXPECT_EQ(motion_value(kMotionLetterbox), 0.0f) << "the reveal leaves the letterbox";
    }
}

TEST_F(MotionClock, AGameSetUpWithoutAnArmedIntroStartsAtRest) {
    struct Case {
        const char* what;
        void (*before)();
    };
    // Each entry leaves something a new game must not inherit: the held values, an intro armed and
    // withdrawn, or a letterbox tween. The lambdas capture nothing, so they convert to plain
    // function pointers.
    const Case cases[] = {
        {"held values", [] { motion_hold(); }},
        {"armed then cleared",
         [] {
             motion_hold();
             motion_arm_intro();
             motion_clear();
         }},
        {"a letterbox", [] { tween_start(kMotionLetterbox, 0.3f, 0, 0, kEaseLinear); }},
    };
    const float rest[] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        motion_reset();
        c.before();
        motion_prepare_intro();
        EXPECT_EQ(motion_intro_state(), kIntroIdle) << c.what;
        for (int i = 0; i < kMotionValues; ++i) {
            EXPECT_EQ(motion_value(i), rest[i]) << c.what << ": value " << i;
        }
        // A reveal begins on a tick and not in the set-up, so the values at rest above do not yet
        // prove that none is waiting.
        first_tick();
        EXPECT_EQ(motion_value(kMotionViewScale), 1.0f) << c.what << ": no reveal starts";
    }
}

TEST_F(MotionClock, TheGamesSetUpPreparesTheRevealItsLoopTicksAndItsEndRests) {
    // The game's own listeners, called as its set-up, its loop and its end call them.
    const auto set_up = game_setting_up.listener_at(GameSettingUpPlace::motion);
    const auto ending = game_ending.listener_at(GameEndingPlace::motion);
    ASSERT_NE(set_up, nullptr);
    ASSERT_NE(ending, nullptr);
    // The game loop reaches the clock through this hook, so the test calls the hook below in place
    // of motion_tick.
    EXPECT_EQ(motion_pass_hook, &motion_tick);
    motion_arm_intro();
    for (const auto stage : {GameSettingUp::Stage::map_chosen, GameSettingUp::Stage::palette_loaded,
                             GameSettingUp::Stage::map_read, GameSettingUp::Stage::view_coming}) {
        set_up({stage}, game_setting_up.context_at(GameSettingUpPlace::motion));
        EXPECT_EQ(motion_intro_state(), kIntroArmed) << "only the placed view prepares it";
    }
    set_up({GameSettingUp::Stage::view_placed}, game_setting_up.context_at(GameSettingUpPlace::motion));
    EXPECT_EQ(motion_intro_state(), kIntroPrepared);
    motion_pass_hook();
    run_for(0.5);
    // Half a second is 0.3125 of the scale's time, which gives about 0.954: well inside the two
    // bounds, so the reveal is surely under way when the game ends.
    const float halfway = motion_value(kMotionViewScale);
    EXPECT_GT(halfway, 0.86f);
    EXPECT_LT(halfway, 1.0f);
    ending({GameEnding::Stage::view_freed}, nullptr);
    EXPECT_EQ(motion_value(kMotionViewScale), halfway) << "only the leaving rests it";
    ending({GameEnding::Stage::leaving}, nullptr);
    const float rest[] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < kMotionValues; ++i) {
        EXPECT_EQ(motion_value(i), rest[i]) << "a reveal cut short by the game's end leaves value " << i;
    }
    // A reveal prepared for a game that ended before its first pass opens no later game.
    motion_arm_intro();
    // This set-up prepares the reveal, but no tick follows before the game leaves, so the leaving
    // has to drop the prepared state as well as the values.
    set_up({GameSettingUp::Stage::view_placed}, nullptr);
    ending({GameEnding::Stage::leaving}, nullptr);
    EXPECT_EQ(motion_intro_state(), kIntroIdle);
    // The next game was not armed, so its set-up and its ticks must leave the scale at rest.
    set_up({GameSettingUp::Stage::view_placed}, nullptr);
    run_for(0.1);
    EXPECT_EQ(motion_value(kMotionViewScale), 1.0f);
}

TEST_F(MotionClock, TheLeavesReverseIsShownOnlyByThePresenterAtTheLoopsEnd) {
    // Without the GPU presenter (as here) nothing would show it: the values stay at rest.
    const auto leave = game_run_advanced.listener_at(GameRunAdvancedPlace::motion);
    ASSERT_NE(leave, nullptr);
    first_tick();
    for (const auto stage : {GameRunAdvanced::Stage::first_frames_ran, GameRunAdvanced::Stage::loop_ended,
                             GameRunAdvanced::Stage::stopped}) {
        leave({stage}, nullptr);
        EXPECT_EQ(motion_value(kMotionViewScale), 1.0f);
        // A tween that has just started still reads its old value, so the scale alone would not
        // show a reverse that began here. The count does, since starting a moving tween asks for a
        // present.
        EXPECT_EQ(presents_due, 0);
    }
}

TEST_F(MotionClock, TheHoldKeepsTheLetterboxAndTheFlagFollowsItsCalls) {
    first_tick();
    tween_start(kMotionLetterbox, 0.2f, 0, 0, kEaseLinear);
    EXPECT_EQ(motion_value(kMotionLetterbox), 0.0f) << "a start takes effect once the clock is past it";
    // One tick of 10 ms carries the clock past the start of the tween of no duration.
    run_for(0.01);
    // The hold sets the values of the reveal but not the letterbox, and it does not raise the
    // flag: that is left to motion_request.
    motion_hold();
    EXPECT_EQ(motion_value(kMotionLetterbox), 0.2f);
    EXPECT_EQ(motion_value(kMotionViewScale), 0.86f);
    EXPECT_FALSE(motion_pending());
    motion_request();
    EXPECT_TRUE(motion_pending());
    motion_arm_intro();
    // One call drops both the flag and the armed intro, so a start that is given up leaves nothing
    // for a later game.
    motion_clear();
    EXPECT_FALSE(motion_pending());
    EXPECT_EQ(motion_intro_state(), kIntroIdle);
}

TEST_F(MotionClock, TheReverseEndsAtTheHeldValues) {
    first_tick();
    // The scale and the black use the whole 2 s and the HUD only the first, so after 1 s the scale
    // is 1 - 0.14 * 0.5 = 0.93 while the HUD is already gone.
    motion_outro_start(2.0);
    run_for(1.0);
    EXPECT_NEAR(motion_value(kMotionHudShift), 0.18f, 1e-6f) << "the HUD leaves over half the time";
    EXPECT_NEAR(motion_value(kMotionHudAlpha), 0.0f, 1e-6f);
    EXPECT_NEAR(motion_value(kMotionViewScale), 1.0f - 0.14f * cubic_in_out(0.5f), 1e-5f);
    EXPECT_NEAR(motion_value(kMotionBlack), ease_standard(0.5f), 1e-5f);
    run_for(1.0);
    // Exact equality matters here: the reverse must finish on the very values from which the hold
    // and a reveal start.
    EXPECT_EQ(motion_value(kMotionViewScale), 0.86f);
    EXPECT_EQ(motion_value(kMotionHudShift), 0.18f);
    EXPECT_EQ(motion_value(kMotionHudAlpha), 0.0f);
    EXPECT_EQ(motion_value(kMotionBlack), 1.0f);
    EXPECT_EQ(motion_value(kMotionLetterbox), 0.0f);
    // As with single tweens, a duration that is negative or not a number gives the end values
    // after the next step.
    for (const double d : {-1.0, std::nan("")}) {
        motion_reset();
        set_motion_tick_source(&fake_source);
        first_tick();
        motion_outro_start(d);
        run_for(0.01);
        EXPECT_EQ(motion_value(kMotionBlack), 1.0f) << "a duration of " << d << " is at its end at once";
        EXPECT_EQ(motion_value(kMotionViewScale), 0.86f);
    }
}

TEST_F(MotionClock, ATweenRestartedWhileMovingGoesOnFromItsValue) {
    first_tick();
    tween_start(kMotionLetterbox, 1.0f, 1.0, 0, kEaseLinear);
    run_for(0.5);
    EXPECT_NEAR(motion_value(kMotionLetterbox), 0.5f, 1e-6f);
    // The new tween takes the present 0.5 as its from value and has a full second to reach 0, so
    // half a second later it is at 0.25.
    tween_start(kMotionLetterbox, 0.0f, 1.0, 0, kEaseLinear);
    EXPECT_NEAR(motion_value(kMotionLetterbox), 0.5f, 1e-6f) << "no jump at the restart";
    run_for(0.5);
    EXPECT_NEAR(motion_value(kMotionLetterbox), 0.25f, 1e-6f);
    // A delayed restart starts from where the running one will be when it begins.
    tween_start(kMotionLetterbox, 1.0f, 1.0, 0.25, kEaseLinear);
    // The old tween would have run 0.75 of its way from 0.5 to 0 by the new start, which gives
    // 0.125. The new tween replaces it at once and reads its from value through the delay, so the
    // value goes from 0.25 to 0.125 here without a tick.
    EXPECT_NEAR(motion_value(kMotionLetterbox), 0.125f, 1e-6f)
        << "through the delay: the old tween's value at the new start";
    run_for(0.25);
    EXPECT_NEAR(motion_value(kMotionLetterbox), 0.125f, 1e-6f);
    // Half of the way from 0.125 to 1 is 0.125 + 0.4375 = 0.5625.
    run_for(0.5);
    EXPECT_NEAR(motion_value(kMotionLetterbox), 0.5625f, 1e-6f);
    for (const double delay : {-2.0, std::nan("")}) {
        tween_start(kMotionHudShift, 0.5f, 0, delay, kEaseLinear);
        run_for(0.01);
        EXPECT_EQ(motion_value(kMotionHudShift), 0.5f) << "a delay of " << delay << " counts as none";
        // Back to 0, so that the next delay in the list has a change to show.
        tween_start(kMotionHudShift, 0.0f, 0, 0, kEaseLinear);
        run_for(0.01);
    }
}

TEST_F(MotionClock, IndexesOutOfRangeAnswerZeroAndChangeNothing) {
    motion_hold();
    MotionValues before;
    motion_values_read(&before);
    // Set to zero after the hold, so that only the presents asked for by the calls below are
    // counted.
    presents_due = 0;
    // 5 is the first index past the last value, where a limit off by one would show.
    for (const int index : {5, -1, 99}) {
        tween_start(index, 7.0f, 1.0, 0, kEaseLinear);
        EXPECT_EQ(motion_value(index), 0.0f) << index;
    }
    MotionValues after;
    motion_values_read(&after);
    for (int i = 0; i < kMotionValues; ++i) {
        EXPECT_EQ(after.value[i], before.value[i]) << "value " << i;
    }
    EXPECT_EQ(presents_due, 0);
}

TEST_F(MotionClock, PresentsAreAskedForWhileATweenMoves) {
    first_tick();
    EXPECT_EQ(presents_due, 0) << "nothing moves at rest";
    tween_start(kMotionBlack, 1.0f, 0.2, 0, kEaseLinear);
    EXPECT_EQ(presents_due, 1) << "a start asks for one";
    // run_for(0.1) ticks at 50 and 100 ms, and both fall inside the tween's 0.2 s: two more
    // presents after the one of the start.
    run_for(0.1);
    EXPECT_EQ(presents_due, 3) << "each tick while it moves";
    run_for(0.2);
    // The count is read and not fixed, so the test does not settle whether the tick that reaches
    // the end asks for a present; it only requires that none follow.
    const int at_end = presents_due;
    run_for(0.1);
    EXPECT_EQ(presents_due, at_end) << "none once it is over";
    // The black already stands at 1. The count is taken after this start, so the check is about
    // the ticks alone.
    tween_start(kMotionBlack, 1.0f, 1.0, 0, kEaseLinear);
    const int same = presents_due;
    run_for(0.1);
    EXPECT_EQ(presents_due, same) << "a tween to the value it has does not move";
}

TEST_F(MotionClock, TheLayerDrawsTheBarsAndTheFadeOverTheArea) {
    first_tick();
    struct Rect {
        float x, y, w, h, alpha;
    };
    struct Case {
        float             letterbox, black;
        std::vector<Rect> want;
    };
    // The area: (40, 10), 400 x 300.
    const Case cases[] = {
        {0, 0, {}},
        {0.8f, 0, {{40, 10, 400, 150, 1}, {40, 160, 400, 150, 1}}},
        {0.25f, 0, {{40, 10, 400, 75, 1}, {40, 235, 400, 75, 1}}},
        {0, 0.5f, {{40, 10, 400, 300, 0.5f}}},
        {0, 1.7f, {{40, 10, 400, 300, 1}}},
        {0.1f, 0.25f, {{40, 10, 400, 30, 1}, {40, 280, 400, 30, 1}, {40, 10, 400, 300, 0.25f}}},
    };
    for (const Case& c : cases) {
        tween_start(kMotionLetterbox, c.letterbox, 0, 0, kEaseLinear);
        tween_start(kMotionBlack, c.black, 0, 0, kEaseLinear);
        run_for(0.01);
        // The layer must say it is active exactly when it draws something: when nothing is wanted,
        // both this and the draw's answer are false.
        EXPECT_EQ(motion_layer_on(), !c.want.empty()) << c.letterbox << " " << c.black;
        ui_draw_begin(480, 320);
        EXPECT_EQ(motion_layer_draw(480, 320, 40, 10, 400, 300), !c.want.empty());
        int32_t             n     = 0;
        const PortDrawItem* items = draw_items(&n);
        ASSERT_EQ(size_t(n), c.want.size()) << c.letterbox << " " << c.black;
        for (int32_t i = 0; i < n; ++i) {
            const Rect& w = c.want[size_t(i)];
            EXPECT_FLOAT_EQ(items[i].rect[0], w.x) << i;
            EXPECT_FLOAT_EQ(items[i].rect[1], w.y) << i;
            EXPECT_FLOAT_EQ(items[i].rect[2], w.w) << i;
            EXPECT_FLOAT_EQ(items[i].rect[3], w.h) << i;
            EXPECT_EQ(items[i].color[0] + items[i].color[1] + items[i].color[2], 0.0f) << "black";
            EXPECT_FLOAT_EQ(items[i].color[3], w.alpha) << i;
        }
    }
}

TEST_F(MotionClock, TheMotionLayerIsRegisteredWithItsTwoHooks) {
    const LayerDescriptor* found = nullptr;
    for (int i = 0; i < layer_count(); ++i) {
        if (std::string(layer_at(i)->name) == "motion") {
            found = layer_at(i);
        }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->order, 100);
    EXPECT_EQ(found->flags, 0u);
    // The pointers themselves are compared, so the layer in use runs the same two functions the
    // other tests call directly.
    EXPECT_EQ(found->active, &motion_layer_on);
    EXPECT_EQ(found->draw, &motion_layer_draw);
    // The other hooks stay empty: this layer only draws, and takes no keys and no pointer.
    EXPECT_EQ(found->view, nullptr);
    EXPECT_EQ(found->input, nullptr);
    EXPECT_EQ(found->key, nullptr);
    EXPECT_EQ(found->pointer, nullptr);
}

TEST_F(MotionClock, ASwallowingLayerTakesKeysButsAndWheelsButLeavesAltKeysAndMoves) {
    // Bit 29 of the lparam is the one Windows sets in a key message while Alt is held down.
    constexpr int64_t kAlt = int64_t{1} << 29;
    struct Case {
        uint32_t message;
        int64_t  lparam;
        bool     taken;
    };
    // The bit spares only the three system key messages: a plain key-down that carries it is still
    // taken, and a system key without it, as F10 sends, is taken too. 526 is taken and 527 is not,
    // which marks the upper edge of the mouse messages.
    const Case cases[] = {
        {plat::kMsgSysKeyDown, kAlt, false},  // Alt+F4 reaches the window
        {plat::kMsgSysKeyUp, kAlt, false},
        {plat::kMsgSysChar, kAlt, false},
        {plat::kMsgSysKeyDown, 0, true},
        {plat::kMsgSysKeyUp, 0, true},
        {plat::kMsgSysChar, 0, true},
        {plat::kMsgKeyDown, 0, true},
        {plat::kMsgKeyDown, kAlt, true},
        {plat::kMsgKeyUp, 0, true},
        {plat::kMsgChar, 0, true},
        {plat::kMsgMouseMove, 0, false},
        {513, 0, true},  // the left button
        {519, 0, true},
        {522, 0, true},  // the wheel
        {526, 0, true},
        {527, 0, false},
        {0x0010, 0, false},  // closing the window
        {0x0103, 0, false},  // a dead key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_input_message(c.message, c.lparam), c.taken) << c.message << " " << c.lparam;
    }
}

TEST_F(MotionClock, TheHoldCoversWhatIsShownOutsideAGameWithBlack) {
    // The program's state is a global that later tests read too, so it is put back at the end.
    const int16_t kept_state = program_state;
    program_state            = 1;
    {
        test_support::SavedLayers none;
        EXPECT_FALSE(draw_layers_and_overlay(640, 480, 80, 0, 480, 480)) << "no hold: nothing";
        motion_request();
        EXPECT_TRUE(draw_layers_and_overlay(640, 480, 80, 0, 480, 480));
        int32_t             n     = 0;
        const PortDrawItem* items = draw_items(&n);
        ASSERT_EQ(n, 1);
        // The call names an area 480 wide that starts at 80, yet the black runs from 0 across all
        // 640, so the margins beside the area are covered as well.
        EXPECT_EQ(items[0].rect[0], 0) << "the whole target goes black";
        EXPECT_EQ(items[0].rect[2], 640);
        EXPECT_EQ(items[0].color[3], 1.0f);
        program_state = 3;
        draw_layers_and_overlay(640, 480, 80, 0, 480, 480);
        items = draw_items(&n);
        // Other items may be drawn in a game, so the list need not be empty; what must be absent
        // is an opaque item with no red in it that is at least as wide as the area.
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_FALSE(items[i].rect[2] >= 480 && items[i].color[3] == 1.0f && items[i].color[0] == 0)
                << "in a game the hold covers nothing (item " << i << ")";
        }
    }
    program_state = kept_state;
}

TEST_F(MotionClock, ThePresenterReadsTheRevealsScaleShiftAndOpacity) {
    motion_arm_intro();
    motion_prepare_intro();
    first_tick();
    struct Moment {
        double seconds;
        float  scale, shift, alpha;
    };
    // The first moment runs for no time and so ticks without a step; the last lies after the
    // reveal's 1.6 s, where all three are at rest.
    const Moment moments[] = {
        {0.0, 0.86f, 0.18f, 0.0f},
        {0.8, 0.86f + 0.14f * cubic_out(0.5f), 0.18f, 0.0f},
        {1.3, 0.86f + 0.14f * cubic_out(1.3f / 1.6f), 0.18f * (1 - ease_standard(0.5f)), ease_standard(0.5f)},
        {1.7, 1.0f, 0.0f, 1.0f},
    };
    for (const Moment& m : moments) {
        run_for(m.seconds - motion_clock());
        EXPECT_NEAR(present_transition_value(0), m.scale, 1e-5f) << m.seconds;
        EXPECT_NEAR(present_transition_value(1), m.shift, 1e-5f) << m.seconds;
        EXPECT_NEAR(present_transition_value(2), m.alpha, 1e-5f) << m.seconds;
        bool  moved = false, zoomed = false;
        // The shift and the opacity start at -1, which no moment expects, so a call that left them
        // unwritten would fail below.
        float shift = -1, alpha = -1, map_at[4], frame_at[4], light_at[4];
        compute_view_transforms(640, 480, &moved, &shift, &alpha, map_at, frame_at, light_at, &zoomed);
        ASSERT_FALSE(zoomed);
        // Once the scale is back at 1 the view no longer counts as moved, though the reveal was
        // the last thing to run.
        EXPECT_EQ(moved, m.scale != 1.0f) << m.seconds;
        EXPECT_NEAR(shift, m.shift, 1e-5f);
        EXPECT_NEAR(alpha, m.alpha, 1e-5f);
        // The picture is sampled over 1 / scale of the frame about its centre: smaller, with black around.
        EXPECT_NEAR(frame_at[2], 1.0f / m.scale, 1e-4f) << m.seconds;
        // At a scale of 0.86 the sampled width is about 1.163 and starts at 0.5 - 0.581 = -0.081,
        // so the overhang is the same on both sides.
        EXPECT_NEAR(frame_at[0], 0.5f - 0.5f / m.scale, 1e-4f) << m.seconds;
    }
}

}  // namespace
