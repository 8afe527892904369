// The countdown over a melee game of the demo install played in this process by the game loop's own passes,
// on a clock of the test's: which games it holds, what it draws and takes while it holds, its ticks, the
// HUD's start events, the release with the held seconds taken off the results' clock, and a second game
// that finds the pictures made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/game_flags.h"
#include "engine/base/game_random.h"
#include "engine/base/input_events.h"
#include "engine/base/local_player.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/net/PlayerResults.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/base/port_layer_record.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_intro.h"
#include "port/front/port_intro_events.h"
#include "port/front/port_motion.h"
#include "port/hud/port_hud_state.h"
#include "port/lan/port_seat.h"
#include "port/replay/port_observe_mode.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_launch_options.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/event_places.h"
#include "tests/support/event_watch.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The test's clock: real time in nanoseconds for the motion clock and the countdown, milliseconds for the
// game clock and the results' clock, all one reading.
uint64_t now_ns = 1'000'000'000;

uint64_t clock_ns() {
    return now_ns;
}
int32_t clock_ms() {
    return static_cast<int32_t>(now_ns / 1'000'000);
}
uint64_t clock_ms64() {
    return now_ns / 1'000'000;
}

// What the countdown told during a test.
struct Heard {
    std::vector<float> tick_frames;  // the countdown's frame at each tick
};
Heard heard;

float countdown_frame_guess = 0;

// The countdown's lines of the front end's log.
std::vector<std::string> intro_lines;
void                     hear_front_line(const char* line) {
                        if (std::string(line).rfind("intro: ", 0) == 0) {
                            intro_lines.emplace_back(line);
    }
}

void heard_tick(const CountdownTicked& tick, void*) {
    EXPECT_EQ(tick.sound, 170u);
    heard.tick_frames.push_back(countdown_frame_guess);
}

class IntroGame : public ::testing::Test {
protected:
    void SetUp() override {
        kept_launch_ = intro_launch;
        kept_active_ = program_active;
        heard        = Heard{};
        intro_lines.clear();
        set_front_log_listener(&hear_front_line);
        now_ns         = 1'000'000'000;
        program_active = true;
        // The sound is the test's: no sound device is open here. The games are set up as the custom game
        // screen starts them, so the mark the skirmish screen's launch leaves is the test's to set. The HUD
        // hears the countdown as the program places it.
        intro_launch.skirmish_from_front = true;
        countdown_ticked.listen(CountdownTickedPlace::sound, &heard_tick);
        set_motion_tick_source(&clock_ns);
        set_game_clock_ticks(&clock_ms64);
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }
    void TearDown() override {
        if (game_running) {
            stop_game_loop(4);
        }
        if (set_up_) {
            end_game(0);
        }
        unsetenv("VANTRELL_INTRO_SLOW");
        set_front_log_listener(nullptr);
        set_game_clock(nullptr);
        set_game_clock_ticks(nullptr);
        set_motion_tick_source(nullptr);
        intro_launch     = kept_launch_;
        program_active   = kept_active_;
        replay_playing   = false;
        multiplayer_game = false;
        intro_reset();
        motion_reset();
    }

    // A melee game against one computer, set up as the custom game screen starts one, and begun: the game
    // run arms the countdown.
    void start_melee() {
        replay_playing   = false;
        multiplayer_game = false;
        LaunchOptions melee;
        melee.map       = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        melee.computers = "1";
        ASSERT_TRUE(start_melee_from_options(melee)) << direct_start_refusal();
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        ASSERT_EQ(ready, 1);
        set_up_ = true;
        set_game_clock(&clock_ms);
        begin_game_run();
        scroll_tick_ = static_cast<uint32_t>(clock_ms());
    }

    // One pass of the game loop after `ms` of real time.
    void pass(uint32_t ms) {
        now_ns += uint64_t(ms) * 1'000'000;
        // The frame the countdown will read in this pass (the motion clock ticked at the last pass's end).
        countdown_frame_guess = float((motion_clock() - start_clock_) - 1.7) * 30.0f;
        game_loop_pass(&scroll_tick_);
    }

    // Passes until the countdown's clock reaches `frame` or the countdown ends; false when it never does.
    bool run_to_frame(float frame, uint32_t ms = 33) {
        for (int n = 0; n < 20000; ++n) {
            if (countdown_frame_guess >= frame || intro_state() == 0) {
                return countdown_frame_guess >= frame;
            }
            pass(ms);
        }
        return false;
    }

    // How many items the countdown's frame hook queues now, for a target of 1920 by 1200.
    int32_t drawn_items() {
        ui_draw_begin(1920, 1200);
        layer_intro_draw(1920, 1200, 0, 0, 1920, 1200);
        int32_t count = 0;
        draw_items(&count);
        return count;
    }

    test_support::TestDataFolder                                         data_;
    test_support::TempFolder                                             tmp_;
    std::string                                                          install_ = tmp_ / "install";
    DemoInstallSession                                                   session_;
    IntroLaunch                                                          kept_launch_{};
    test_support::EventPlacesKept<CountdownTicked, CountdownTickedPlace> kept_ticks_{countdown_ticked};
    bool                                                                 kept_active_ = false;
    bool                                                                 set_up_      = false;
    uint32_t                                                             scroll_tick_ = 0;
    double                                                               start_clock_ = 0;
};

TEST_F(IntroGame, ASkirmishFromTheFrontEndAndARoomsMatchAreHeldOtherGamesStartAtRest) {
    struct Case {
        const char* what;
        bool        skirmish, multiplayer, replay, restored, room;
        bool        held;
        const char* line;  // the front log's line when held
    };
    constexpr char kSkirmish[] = "intro: a skirmish, held for its countdown";
    constexpr char kRoom[]     = "intro: a room's match, held for its countdown";
    const Case     cases[]     = {
                {"a skirmish from the front end", true, false, false, false, false, true, kSkirmish},
                {"a skirmish from the classic menus", false, false, false, false, false, false, nullptr},
                {"a replay", true, false, true, false, false, false, nullptr},
                {"a restored saved game", true, false, false, true, false, false, nullptr},
                {"a multiplayer game that is no room's match", true, true, false, false, false, false, nullptr},
                {"a room's match this seat made", false, true, false, false, true, true, kRoom},
                {"a room's match from a copy whose front end made it", true, true, false, false, true, true, kRoom},
                {"a room's match's replay", false, true, true, false, true, false, nullptr},
                {"a room's match restored from a save", false, true, false, true, true, false, nullptr},
                {"a seat's match with no network game", false, false, false, false, true, false, nullptr},
    };
    for (const Case& c : cases) {
        motion_reset();
        intro_reset();
        intro_lines.clear();
        intro_launch.skirmish_from_front = c.skirmish;
        multiplayer_game                 = c.multiplayer;
        replay_playing                   = c.replay;
        saved_game_restoring             = c.restored;
        seat_set_match_made(c.room);
        intro_arm();
        saved_game_restoring = false;
        seat_set_match_made(false);
        EXPECT_EQ(intro_state(), c.held ? 1 : 0) << c.what;
        EXPECT_EQ(layer_intro_active(), c.held) << c.what;
        // Held: the picture at 0.86 of its size under a black veil; otherwise at rest.
        EXPECT_FLOAT_EQ(motion_value(kMotionBlack), c.held ? 1.0f : 0.0f) << c.what;
        EXPECT_FLOAT_EQ(motion_value(kMotionViewScale), c.held ? 0.86f : 1.0f) << c.what;
        if (c.held) {
            ASSERT_EQ(intro_lines.size(), 1u) << c.what;
            EXPECT_EQ(intro_lines[0], c.line) << c.what;
        } else {
            EXPECT_TRUE(intro_lines.empty()) << c.what;
        }
        EXPECT_EQ(intro_frame(), c.held) << c.what;
    }
    multiplayer_game = false;
    replay_playing   = false;
    // The game observe mode makes comes from the front end's skirmish screen too, but nobody plays it: it
    // starts at rest. The mode is the process's own, so the case runs in a copy of the program.
    test_support::run_in_child([] {
        motion_reset();
        intro_reset();
        intro_lines.clear();
        intro_launch.skirmish_from_front = true;
        observe_make_game(6, 1);
        ASSERT_TRUE(is_observe_making());
        intro_arm();
        EXPECT_EQ(intro_state(), 0);
        EXPECT_FLOAT_EQ(motion_value(kMotionViewScale), 1.0f);
        EXPECT_TRUE(intro_lines.empty());
        EXPECT_FALSE(intro_frame());
    });
}

// The countdown hears the game's run begin once and each pass of its loop once, and the hold it keeps in
// the game's record holds the pass: no frame runs while it says so.
TEST_F(IntroGame, TheCountdownHearsTheRunBeginAndEachPassAndHoldsThePassThroughTheRecord) {
    test_support::EventWatch<GameRunBeginning, GameRunBeginningPlace>     beginning(game_run_beginning);
    test_support::EventWatch<GameLoopPassPumped, GameLoopPassPumpedPlace> pumped(game_loop_pass_pumped);
    EXPECT_TRUE(beginning.filled(GameRunBeginningPlace::intro));
    EXPECT_TRUE(pumped.filled(GameLoopPassPumpedPlace::intro));
    // The pacer hears the run begin too; the countdown's own hearings are counted.
    const auto heard_by_intro = [&beginning] {
        return std::count_if(beginning.heard.begin(), beginning.heard.end(),
                             [](const auto& heard) { return heard.place == GameRunBeginningPlace::intro; });
    };
    ASSERT_NO_FATAL_FAILURE(start_melee());
    EXPECT_EQ(heard_by_intro(), 1);
    EXPECT_EQ(intro_state(), 1) << "armed by the game run";
    const uint32_t first_frame = frame_counter;
    start_clock_               = motion_clock();
    for (int n = 0; n < 3; ++n) {
        pass(33);
    }
    // Each pass is heard once by the countdown, and once by the window's drag after it.
    ASSERT_EQ(pumped.heard.size(), 6u);
    for (size_t i = 0; i < pumped.heard.size(); ++i) {
        EXPECT_EQ(pumped.heard[i].place,
                  i % 2 == 0 ? GameLoopPassPumpedPlace::intro : GameLoopPassPumpedPlace::window)
            << i;
    }
    EXPECT_TRUE(intro_holding());
    EXPECT_TRUE(game_hold_record.held);
    EXPECT_EQ(frame_counter, first_frame) << "a held pass runs no frame";
    EXPECT_EQ(heard_by_intro(), 1) << "the passes begin no run";
}

TEST_F(IntroGame, TheHeldGameRunsNoFrameTakesInputTicksThriceAndGoesWithItsSecondsTakenOff) {
    ASSERT_NO_FATAL_FAILURE(start_melee());
    ASSERT_EQ(intro_state(), 1) << "armed by the game run";
    const uint32_t first_frame = frame_counter;
    EXPECT_EQ(drawn_items(), 0) << "armed: the screen stays black, nothing of the countdown drawn";
    EXPECT_FALSE(hud_game_started());

    // What the window's messages meet on their way to the game: the layers' walk, as the window procedure
    // offers them.
    struct Message {
        const char* what;
        uint32_t    message;
        int64_t     lparam;
        bool        input;  // taken while held
    };
    const Message messages[] = {
        {"a key down", plat::kMsgKeyDown, 0, true},
        {"a key up", plat::kMsgKeyUp, 0, true},
        {"a character", plat::kMsgChar, 0, true},
        {"a system key without Alt", plat::kMsgSysKeyDown, 0, true},
        {"Alt+F4", plat::kMsgSysKeyDown, int64_t{1} << 29, false},
        {"an Alt character", plat::kMsgSysChar, int64_t{1} << 29, false},
        {"a left click", plat::kMsgLeftDown, 0, true},
        {"the wheel", plat::kMsgMouseWheel, 0, true},
        {"the mouse moving", plat::kMsgMouseMove, 0, false},
    };
    const auto check_messages = [&](bool held, const char* when) {
        for (const Message& m : messages) {
            EXPECT_EQ(offer_input_to_layers(m.message, 0, m.lparam), held && m.input)
                << m.what << ", " << when;
        }
    };
    check_messages(true, "armed");

    ASSERT_EQ(intro_lines.size(), 1u);
    EXPECT_EQ(intro_lines[0], "intro: a skirmish, held for its countdown");
    const uint32_t events_before = hud_event_counter();
    // The first pass starts the countdown, at the motion clock's reading before it ticks.
    start_clock_ = motion_clock();
    pass(16);
    ASSERT_EQ(intro_state(), 2);
    EXPECT_TRUE(intro_holding());
    countdown_frame_guess = -51;

    // Before 1.0 s the HUD has not heard the game start; at 1.0 s it has, with no frame run yet.
    while (motion_clock() - start_clock_ < 0.95) {
        pass(33);
    }
    EXPECT_FALSE(hud_game_started());
    while (motion_clock() - start_clock_ < 1.05) {
        pass(33);
    }
    EXPECT_TRUE(hud_game_started()) << "game.start and console.in at 1.0 s";
    EXPECT_EQ(frame_counter, first_frame);

    ASSERT_TRUE(run_to_frame(20));
    EXPECT_GT(drawn_items(), 432) << "three rings of 144 lines, the pictures and the honeycomb";
    EXPECT_TRUE(intro_pictures_made());
    EXPECT_FLOAT_EQ(intro_digit_scale(), 220.0f / 138.0f);
    int32_t w = 0, h = 0;
    picture_slot_size(kIntroDigitSlot, &w, &h);
    EXPECT_GT(w, 96);
    EXPECT_LE(w, 384);

    ASSERT_TRUE(run_to_frame(94));
    check_messages(true, "at frame 94");
    EXPECT_EQ(frame_counter, first_frame) << "no frame runs while the game is held";
    ASSERT_TRUE(run_to_frame(96));
    EXPECT_FALSE(intro_holding());
    check_messages(false, "after the release, while the animation plays");
    ASSERT_EQ(intro_lines.size(), 2u);
    EXPECT_EQ(intro_lines[1].rfind("intro: the game goes after 4.8", 0), 0u) << intro_lines[1];
    EXPECT_EQ(intro_state(), 2);

    // Exactly three ticks, as the digits' frames 11, 41 and 70 are reached.
    ASSERT_EQ(heard.tick_frames.size(), 3u);
    const float due[3] = {11, 41, 70};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(heard.tick_frames[i], due[i]) << i;
        EXPECT_LT(heard.tick_frames[i], due[i] + 1.5f) << i;
    }

    // The game goes: its frames run from the passes after the release.
    for (int n = 0; n < 40; ++n) {
        pass(42);
    }
    EXPECT_GT(frame_counter, first_frame);
    // The game's first steps record no second game.start or console.in.
    std::vector<PortHudEvent> events(4096);
    events.resize(copy_hud_events(events_before, events.data(), events.size()));
    std::vector<int32_t> starts;
    for (const PortHudEvent& e : events) {
        if (e.kind == kHudGameStart || e.kind == kHudConsoleIn) {
            starts.push_back(e.kind);
        }
    }
    EXPECT_EQ(starts, (std::vector<int32_t>{kHudGameStart, kHudConsoleIn}));
    ASSERT_TRUE(run_to_frame(131)) << "the countdown ends at frame 131";
    EXPECT_EQ(intro_state(), 0);
    EXPECT_FALSE(layer_intro_active());
    EXPECT_EQ(drawn_items(), 0);
    EXPECT_FALSE(offer_input_to_layers(plat::kMsgKeyDown, 0, 0));
    EXPECT_EQ(heard.tick_frames.size(), 3u);
}

TEST_F(IntroGame, ASlowFactorOfFourHoldsAboutNineteenAndAHalfSecondsAndTakesNineteenOff) {
    setenv("VANTRELL_INTRO_SLOW", "4", 1);
    motion_reset();
    ASSERT_NO_FATAL_FAILURE(start_melee());
    // The time armed, waiting for the first turns, is not the countdown's: a second passes before its
    // first pass.
    now_ns += 1'000'000'000;
    start_clock_ = motion_clock();
    pass(16);
    const uint64_t started = now_ns;
    uint32_t       last    = 0;
    // Passes at 60 a second, as a paced loop runs them.
    while (intro_holding()) {
        last = get_game_elapsed_seconds();
        pass(16);
        ASSERT_LT(now_ns - started, uint64_t(30) * 1'000'000'000) << "the hold never ended";
    }
    const double held = double(now_ns - started) / 1e9;
    EXPECT_NEAR(held, 19.48, 0.03);
    // The release takes the held real seconds, rounded half up, off the results' clock: nineteen, not twenty,
    // since the second spent armed, before the countdown's first pass, is not held time. (The last pass's 16
    // ms may cross into the clock's next second.)
    const uint32_t discount = uint32_t(std::floor(held + 0.5));
    EXPECT_EQ(discount, 19u);
    const uint32_t now = get_game_elapsed_seconds();
    EXPECT_TRUE(now + discount == last || now + discount == last + 1)
        << "before " << last << ", after " << now;
    EXPECT_GE(last, 19u);
}

TEST_F(IntroGame, ALongPassCrossingTwoDigitsTicksOnceAndALaterGameFindsThePicturesMade) {
    intro_launch.skirmish_from_front = true;
    intro_arm();
    ASSERT_EQ(intro_state(), 1);
    // Passes of the clock's longest step (0.1 s) reach frame 45 with few passes; then one pass that crosses
    // two thresholds is made of steps the test drives by hand.
    start_clock_ = motion_clock();
    intro_frame();
    EXPECT_EQ(drawn_items(), 0) << "frames below 0 draw nothing";
    ASSERT_TRUE(intro_pictures_made());
    uint64_t written[6];
    for (int i = 0; i < 6; ++i) {
        written[i] = picture_slot_write(kIntroBandSlot + i);
        EXPECT_NE(written[i], 0u) << i;
    }
    // The motion clock moves 0.1 s a tick at most: tick it through frames 11 to 45 without a countdown pass
    // in between, then one pass sounds one tick for the two digits it crossed.
    for (int n = 0; n < 40; ++n) {
        now_ns += 100'000'000;
        motion_tick();
    }
    intro_frame();
    EXPECT_EQ(heard.tick_frames.size(), 1u);
    EXPECT_EQ(intro_digits_sounded(), 2);

    // The next game's countdown makes no picture again.
    intro_arm();
    intro_frame();
    for (int n = 0; n < 30; ++n) {
        now_ns += 100'000'000;
        motion_tick();
    }
    intro_frame();
    EXPECT_GT(drawn_items(), 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(picture_slot_write(kIntroBandSlot + i), written[i]) << "picture " << i << " kept";
    }
    EXPECT_FLOAT_EQ(intro_digit_scale(), 220.0f / 138.0f);
}

}  // namespace
