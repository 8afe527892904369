#include "port/view/port_frame_rate.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/game/game_events.h"
#include "engine/game/game_view_calls.h"
#include "port/base/port_settings.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/settings_store.h"

namespace {

constexpr uint64_t kFrequency = 1000000000ULL;

// The display the limit paces for, given again after each change.
void give_display(double hz, bool vsync) {
    const PresentDisplay display{hz, vsync};
    set_present_display(&display);
}

class FrameRateTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::FakeClock::now() = 10 * kFrequency;
        give_display(120, false);
        forget_frame_rate_setting();
    }
    void TearDown() override {
        set_present_display(nullptr);
        // The store goes first: what the pacer forgets it reads again from the program's own.
        settings_.reset();
        forget_frame_rate_setting();
    }

    test_support::FakeClock clock_;

    std::optional<test_support::TestSettingsStore> settings_{std::in_place};
};

TEST_F(FrameRateTest, TargetRateFollowsTheSettingTheDisplayAndVsync) {
    struct Case {
        int32_t setting;
        double  hz;
        bool    vsync;
        double  rate;
    };
    const Case cases[] = {
        {3, 120, true, 120},  {3, 120, false, 144}, {5, 120, true, 120}, {5, 120, false, 0},
        {2, 75, false, 75},   {2, 0, false, 60},    {2, 20, false, 60},  {1, 144, true, 60},
        {4, 144, false, 240}, {0, 60, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "frameRate " << c.setting << " at " << c.hz << " Hz, vsync " << c.vsync);
        forget_frame_rate_setting();
        set_frame_rate_setting(c.setting);
        give_display(c.hz, c.vsync);
        EXPECT_DOUBLE_EQ(target_present_rate(), c.rate);
    }
}

TEST_F(FrameRateTest, SettingIsReadOnceAndOutOfRangeValuesReadAsTheDisplay) {
    for (double stored : {9.0, -1.0, 4.0}) {
        SCOPED_TRACE(stored);
        settings_set_number("vantrell", "frameRate", stored);
        forget_frame_rate_setting();
        EXPECT_EQ(frame_rate_setting(), stored == 4.0 ? 4 : 2);
    }
    settings_set_number("vantrell", "frameRate", 1);
    EXPECT_EQ(frame_rate_setting(), 4) << "cached until the settings screen sets it";
    set_frame_rate_setting(7);
    EXPECT_EQ(frame_rate_setting(), 2);
}

// The game's loop and redraw read the limit's kind from the game's record of the clock: the pacer notes it
// as it forgets the setting (read at once), as a game's run begins (read when forgotten, else the setting it
// keeps) and as the setting is set; a stored value alone changes nothing until one of them.
TEST_F(FrameRateTest, TheGamesRecordTakesTheLimitAsThePacerReadsAndSetsIt) {
    enum class Step { store, forget, run_begins, set };
    const struct {
        Step    step;
        int32_t value;
        int32_t recorded;
    } steps[] = {
        {Step::store, 0, 2},  {Step::forget, 0, 0},     {Step::store, 3, 0},      {Step::run_begins, 0, 3},
        {Step::store, 4, 3},  {Step::run_begins, 0, 3}, {Step::set, 1, 1},        {Step::set, 9, 2},
        {Step::forget, 0, 2}, {Step::store, 0, 2},      {Step::run_begins, 0, 0},
    };
    game_clock_record.frame_rate_limit = 2;
    settings_set_number("vantrell", "frameRate", 2);
    forget_frame_rate_setting();
    const auto run_begins = game_run_beginning.listener_at(GameRunBeginningPlace::pacer);
    ASSERT_NE(run_begins, nullptr);
    int index = 0;
    for (const auto& s : steps) {
        switch (s.step) {
            case Step::store:
                settings_set_number("vantrell", "frameRate", s.value);
                break;
            case Step::forget:
                forget_frame_rate_setting();
                break;
            case Step::run_begins:
                run_begins(GameRunBeginning{}, game_run_beginning.context_at(GameRunBeginningPlace::pacer));
                break;
            case Step::set:
                set_frame_rate_setting(s.value);
                break;
        }
        EXPECT_EQ(game_clock_record.frame_rate_limit, s.recorded) << "step " << index;
        ++index;
    }
}

TEST_F(FrameRateTest, CadenceKeepsItsPhaseAndALatePassRestartsIt) {
    set_frame_rate_setting(1);  // 60 a second
    const uint64_t period = kFrequency / 60;
    ASSERT_TRUE(present_due());
    const uint64_t first_due = test_support::FakeClock::now() + period;
    EXPECT_FALSE(present_due()) << "not again before the period";
    EXPECT_NEAR(seconds_until_next_present(), 1.0 / 60, 1e-6);

    // A little late: the next due time moves one period from the old one, not from now.
    test_support::FakeClock::now() = first_due + period / 4;
    ASSERT_TRUE(present_due());
    test_support::FakeClock::now() = first_due + period - 1;
    EXPECT_FALSE(present_due());
    test_support::FakeClock::now() = first_due + period;
    EXPECT_TRUE(present_due());

    // Three periods late: one present, then the cadence starts from now.
    test_support::FakeClock::now() += 4 * period;
    EXPECT_TRUE(present_due());
    EXPECT_FALSE(present_due()) << "no burst of presents to catch up";
    EXPECT_NEAR(seconds_until_next_present(), 1.0 / 60, 1e-6);
}

TEST_F(FrameRateTest, UnlimitedAndUnpacedSettings) {
    set_frame_rate_setting(5);
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_TRUE(present_due());
        EXPECT_EQ(seconds_until_next_present(), 0);
    }
    set_frame_rate_setting(0);
    EXPECT_FALSE(present_due());
    EXPECT_EQ(seconds_until_next_present(), -1);
}

TEST_F(FrameRateTest, RefreshRateIsQueriedAtMostOnceASecond) {
    set_frame_rate_setting(2);
    EXPECT_DOUBLE_EQ(display_refresh_rate(), 120);
    // A display given again is read at the next query, not before.
    give_display(75, false);
    test_support::FakeClock::now() += kFrequency / 2;
    EXPECT_DOUBLE_EQ(display_refresh_rate(), 120);
    test_support::FakeClock::now() += kFrequency / 2;
    EXPECT_DOUBLE_EQ(display_refresh_rate(), 75);
}

}  // namespace
