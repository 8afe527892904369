#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/colour_cycling_option.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/game_view_calls.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/net/net_record.h"
#include "engine/units/combat/Bullets.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_frame_rate.h"
#include "tests/support/event_watch.h"
#include "tests/support/fake_clock.h"
#include "tests/support/settings_store.h"
#include "tests/support/unit_scene.h"

namespace {

// The test's clock: a reading, and how far each reading moves it (a slow machine).
int32_t clock_now  = 0;
int32_t clock_step = 0;

int32_t test_clock() {
    const int32_t now = clock_now;
    // The reading wraps as the real clock does.
    clock_now = static_cast<int32_t>(static_cast<uint32_t>(clock_now) + static_cast<uint32_t>(clock_step));
    return now;
}

bool window_inactive() {
    return false;
}

bool window_active() {
    return true;
}

class GameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // The frames step the real tables: a game of its own, whatever earlier tests left behind.
        scene_.start();
        reset_thingies();
        reset_flingies();
        reset_bullets();
        set_game_clock(&test_clock);
        clock_now = clock_step = 0;
        game_running           = true;
        game_paused            = false;
        multiplayer_game       = false;
        frames_per_pass        = 1;
        set_clock_speed_factor(1);
        turn_frames_left   = 1;
        waiting_for_turn   = false;
        frame_counter      = 0;
        periodic_countdown = 1;
        window_active_hook = &window_active;
        compute_frames_per_turn();
    }
    void TearDown() override {
        set_game_clock(nullptr);
        game_running     = false;
        multiplayer_game = false;
        frames_per_pass  = 1;
        set_clock_speed_factor(1);
        window_active_hook = &window_active;
        compute_frames_per_turn();
        release_bullet_table();
    }

    unit_scene::Scene scene_;
};

TEST_F(GameLoop, CatchUpStepsOverClockReadings) {
    struct Case {
        const char* what;
        int32_t     speed, per_pass, late_ms, clock_step, factor;
        bool        network;
        int32_t     frames, reason;
    };
    const Case cases[] = {
        {"one frame a pass, due now", 6, 1, 0, 0, 1, false, 1, kStopNotDue},
        {"one frame a pass, late", 6, 1, 100, 0, 1, false, 1, kStopRanAll},
        {"fast replay catches up three frames late", 6, 10, 126, 0, 1, false, 4, kStopNotDue},
        {"fast replay far behind runs its ten", 0, 10, 5000, 0, 1, false, 10, kStopRanAll},
        {"a slow machine gives up after 2000 ms", 6, 20, 100000, 700, 1, false, 3, kStopDeadline},
        {"fast-forward scales the deadline once", 6, 20, 100000, 700, 4, false, 12, kStopDeadline},
        {"a network frame begins a new turn", 6, 10, 1000, 0, 1, true, 1, kStopNewTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game_speed      = c.speed;
        frames_per_pass = c.per_pass;
        set_clock_speed_factor(c.factor);
        multiplayer_game = c.network;
        compute_frames_per_turn();
        turn_frames_left = 1;
        clock_now        = 10000;
        clock_step       = c.clock_step;
        next_frame_due   = 10000 - c.late_ms;
        frame_counter    = 0;
        EXPECT_TRUE(step_game_frames(false));
        EXPECT_EQ(frames_last_pass, c.frames);
        EXPECT_EQ(frame_stop_reason, c.reason);
        EXPECT_EQ(frame_counter, static_cast<uint32_t>(c.frames));
    }
}

TEST_F(GameLoop, LagCorrectionRestartsTheScheduleBeyondThreeFrameTimes) {
    struct Case {
        int32_t speed, offset;
        bool    reset;
    };
    for (const Case& c : {Case{6, -126, false}, Case{6, -127, true}, Case{6, 127, true}, Case{0, -501, false},
                          Case{0, -502, true}, Case{0, 400, false}}) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " offset " << c.offset);
        game_speed       = c.speed;
        waiting_for_turn = false;
        next_frame_due   = 5000 + c.offset;
        apply_lag_correction(5000);
        EXPECT_EQ(next_frame_due, c.reset ? 5000 : 5000 + c.offset);
    }
    waiting_for_turn = true;
    next_frame_due   = 0;
    apply_lag_correction(5000);
    EXPECT_EQ(next_frame_due, 0) << "no correction while waiting for a turn";
}

// A reading `ms` milliseconds before `now`, modulo 2^32 as the clock counts.
int32_t ms_before(int32_t now, int32_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(ms));
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A game left running for 25 days reads a clock past the int32 range, for 50 past the 32 bits: the schedule
// runs, waits and corrects there as it does anywhere else.
TEST_F(GameLoop, TheScheduleHoldsWhereTheClockWraps) {
    struct Case {
        const char* what;
        int32_t     now, late_ms, frames, reason;
    };
    const Case cases[] = {
        {"due now, the next due time past the signed range", kMax - 10, 0, 1, kStopNotDue},
        {"read past the signed range, due before it", kMin + 20, 126, 4, kStopNotDue},
        {"read at the signed edge, three frames late", kMin, 84, 3, kStopNotDue},
        {"read past the 32 bits, due before them", 15, 126, 4, kStopNotDue},
        {"not yet due across the signed edge", kMax - 5, -30, 1, kStopNotDue},
    };
    game_speed      = 6;
    frames_per_pass = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        turn_frames_left = 1;
        clock_now        = c.now;
        clock_step       = 0;
        next_frame_due   = ms_before(c.now, c.late_ms);
        frame_counter    = 0;
        EXPECT_TRUE(step_game_frames(false));
        EXPECT_EQ(frames_last_pass, c.frames);
        EXPECT_EQ(frame_stop_reason, c.reason);
        EXPECT_EQ(next_frame_due, ms_before(c.now, c.late_ms - 42 * c.frames));
    }

    struct Lag {
        int32_t now, offset;
        bool    reset;
    };
    for (const Lag& c : {Lag{kMin + 3, -126, false}, Lag{kMin + 3, -127, true}, Lag{kMax - 3, 126, false},
                         Lag{kMax - 3, 127, true}, Lag{kMin, 1000, true}, Lag{-1, 120, false}}) {
        SCOPED_TRACE(testing::Message() << "now " << c.now << " offset " << c.offset);
        waiting_for_turn = false;
        next_frame_due   = ms_before(c.now, -c.offset);
        apply_lag_correction(c.now);
        EXPECT_EQ(next_frame_due, c.reset ? c.now : ms_before(c.now, -c.offset));
    }

    // A headless run whose clock moves through the signed edge runs every frame asked for, and its schedule
    // stays within the lag limit of the clock.
    frames_per_pass = 1;
    clock_now       = kMax - 200;
    clock_step      = 7;
    EXPECT_EQ(run_headless_frames(80), 80);
    EXPECT_LT(clock_now, 0) << "the run crossed the edge";
    const int32_t ahead =
        static_cast<int32_t>(static_cast<uint32_t>(next_frame_due) - static_cast<uint32_t>(clock_now));
    EXPECT_LE(ahead, 126 + 42);
    EXPECT_GE(ahead, -126 - 42);
}

TEST_F(GameLoop, PausedOrUnfocusedGamesKeepTheScheduleButRunNoFrame) {
    game_speed     = 6;
    clock_now      = 1000;
    next_frame_due = 1000;
    game_paused    = true;
    EXPECT_FALSE(step_game_frames(false));
    EXPECT_EQ(frame_counter, 0u);
    EXPECT_EQ(next_frame_due, 1042);

    // A replay's own pause of its playback holds the frames as well; it ends with the playback.
    game_paused    = false;
    replay_playing = true;
    set_replay_paused(true);
    next_frame_due = 1000;
    EXPECT_FALSE(step_game_frames(false));
    EXPECT_EQ(frame_counter, 0u);
    stop_command_playback();
    EXPECT_FALSE(replay_playback_paused());
    replay_playing = false;

    window_active_hook = &window_inactive;
    next_frame_due     = 1000;
    EXPECT_FALSE(step_game_frames(false));
    EXPECT_EQ(next_frame_due, 1042);
    multiplayer_game = true;
    next_frame_due   = 1000;
    EXPECT_TRUE(step_game_frames(false)) << "a network game runs unfocused";

    game_running = false;
    EXPECT_FALSE(step_game_frames(false));
    EXPECT_EQ(frame_stop_reason, kStopNotRunning);
}

TEST_F(GameLoop, FramesPerTurnAndTheHundredFrameBlock) {
    multiplayer_game                 = true;
    const int32_t times[kGameSpeeds] = {200, 100, 50, 25, 10, 1, 0};
    set_frame_times(times);
    const std::vector<int32_t> expected = {1, 1, 1, 2, 5, 50, 1};
    EXPECT_EQ(std::vector<int32_t>(frames_per_turn, frames_per_turn + kGameSpeeds), expected);
    multiplayer_game = false;
    compute_frames_per_turn();
    EXPECT_EQ(frames_per_turn[5], 1);
    set_frame_times(kClassicFrameTimeMs);

    // The block runs on frames 1, 101, 201: its countdown is 0 right after each of them.
    std::vector<uint32_t> block_frames;
    periodic_countdown = 1;
    for (uint32_t frame = 1; frame <= 201; ++frame) {
        game_logic_frame();
        if (periodic_countdown == 0) {
            block_frames.push_back(frame);
        }
    }
    EXPECT_EQ(block_frames, (std::vector<uint32_t>{1, 101, 201}));
}

TEST_F(GameLoop, HeadlessRunsStepTheAskedFramesAndStopGameLoopEndsThem) {
    game_speed      = 4;
    frames_per_pass = 1;
    clock_now       = 777;  // the clock never moves: every frame is run anyway
    EXPECT_EQ(run_headless_frames(250), 250);
    EXPECT_EQ(game_frame_count(), 250u);
    EXPECT_TRUE(game_in_progress());
    stop_game_loop(4);
    EXPECT_FALSE(game_in_progress());
    EXPECT_EQ(next_game_state, 4);
    EXPECT_EQ(run_headless_frames(10), 0);
}

// Each game frame a pass runs reaches the frame clock once, as the last of the finished frame's listeners;
// a frame held by the pause is not finished and stamps nothing.
TEST_F(GameLoop, TheFrameClockStampsEachFinishedFrameOnceAfterTheOtherListeners) {
    game_speed      = 6;
    frames_per_pass = 3;
    clock_now       = 10000;
    next_frame_due  = 10000 - 1000;
    clock_start();
    {
        test_support::EventWatch<GameFrameFinished, GameFrameFinishedPlace> watch(game_frame_finished);
        EXPECT_TRUE(watch.filled(GameFrameFinishedPlace::frame_clock));
        EXPECT_TRUE(step_game_frames(false));
        game_paused = true;
        step_game_frames(false);
        game_paused = false;
        // Each frame's places at its `recorded` stage, in the order they heard.
        std::map<uint32_t, std::vector<GameFrameFinishedPlace>> recorded;
        for (const auto& heard : watch.heard) {
            if (heard.event.stage == GameFrameFinished::Stage::recorded) {
                recorded[heard.event.frame].push_back(heard.place);
            }
        }
        EXPECT_EQ(recorded.size(), 3u);
        for (const auto& [frame, places] : recorded) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(std::count(places.begin(), places.end(), GameFrameFinishedPlace::frame_clock), 1);
            EXPECT_EQ(places.back(), GameFrameFinishedPlace::frame_clock);
        }
    }
    ClockSummary summary{};
    clock_summary(&summary, 0, nullptr, 0, nullptr, 0);
    clock_stop();
    EXPECT_EQ(frames_last_pass, 0) << "the paused pass";
    EXPECT_EQ(summary.game_stamps, 3);
}

// A pass that runs no frame and draws nothing waits for the next one: paced, it rests; unpaced, the game
// clock jumps ahead over the rest instead. Either way the view takes its step once in the pass.
TEST_F(GameLoop, AnUnpacedPassSkipsItsRestOnTheGameClockAndEachPassStepsTheView) {
    game_speed      = 6;
    frames_per_pass = 1;
    clock_now       = 10000;
    next_frame_due  = 10000 + 30;
    uint32_t tick   = 10000;
    // At 60 presents a second on a clock that stands still, the present of this moment is taken: the pass
    // draws nothing, whatever the view's step marked.
    test_support::FakeClock         presents;
    test_support::TestSettingsStore settings;
    set_frame_rate_setting(1);
    EXPECT_TRUE(present_due());
    frame_pacing = false;
    {
        test_support::EventWatch<ShownPassBegan, ShownPassBeganPlace>   shown(shown_pass_began);
        test_support::EventWatch<LoopRestSkipped, LoopRestSkippedPlace> skipped(loop_rest_skipped);
        EXPECT_TRUE(shown.filled(ShownPassBeganPlace::view));
        EXPECT_TRUE(skipped.filled(LoopRestSkippedPlace::frame_clock));
        game_loop_pass(&tick);
        EXPECT_EQ(shown.heard.size(), 1u);
        EXPECT_EQ(skipped.heard.size(), 1u);
        if (!skipped.heard.empty()) {
            EXPECT_EQ(skipped.heard[0].event.ms, 30u);
        }
    }
    frame_pacing = true;
    forget_frame_rate_setting();
    EXPECT_EQ(game_frame_count(), 0u) << "no frame was due";
    EXPECT_EQ(static_cast<int32_t>(game_clock_ms()), 10000 + 30) << "the clock stands where the frame is due";
}

// A pass's refresh of what is shown tells the screen to step the colour cycling once the game clock moved
// on by ten milliseconds, with the frame-rate limit's pacing; a pass sooner steps nothing.
TEST_F(GameLoop, ThePassesRefreshStepsTheColourCyclingEveryTenMilliseconds) {
    const bool kept_option = colour_cycling_option;
    colour_cycling_option  = true;
    test_support::TestSettingsStore settings;
    set_frame_rate_setting(1);
    {
        test_support::EventWatch<ColourCycleDue, ColourCycleDuePlace> due(colour_cycle_due);
        EXPECT_TRUE(due.filled(ColourCycleDuePlace::screen));
        clock_now = 50000;
        refresh_game_visuals();
        const size_t first = due.heard.size();
        EXPECT_EQ(first, 1u);
        clock_now = 50005;
        refresh_game_visuals();
        EXPECT_EQ(due.heard.size(), first) << "5 ms later";
        clock_now = 50020;
        refresh_game_visuals();
        EXPECT_EQ(due.heard.size(), first + 1);
        for (const auto& heard : due.heard) {
            EXPECT_TRUE(heard.event.frame_limited);
        }
    }
    forget_frame_rate_setting();
    colour_cycling_option = kept_option;
}

}  // namespace
