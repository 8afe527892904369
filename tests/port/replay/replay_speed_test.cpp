// The replay viewer's controls: play, slower and faster as the command card's buttons press them, each
// sending the replay-speed command that the executor then runs; their states, the pace they give, the
// paused display's blink and the progress figure.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/console/statbtn.h"
#include "engine/console/status.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/net/CommandExec.h"
#include "engine/net/GameCommand.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_player.h"
#include "engine/net/net_record.h"
#include "engine/net/net_slots.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_speed.h"
#include "port/view/port_frame_clock.h"

namespace {

// A replay that plays, at the game's own pace, with an empty turn buffer; all of it given back after.
class ReplayControls : public ::testing::Test {
protected:
    void SetUp() override {
        kept_frame_       = frame_counter;
        kept_multiplayer_ = multiplayer_game;
        kept_speed_       = game_speed;
        kept_frames_      = replay_frame_count();
        kept_per_pass_    = frames_per_pass;
        replay_playing    = true;
        multiplayer_game  = false;
        game_speed        = 4;
        empty_turn_buffer();
        reset_replay_pace();
        set_replay_paused(false);
    }
    void TearDown() override {
        empty_turn_buffer();
        reset_replay_pace();
        set_replay_paused(false);
        set_replay_display_clock(nullptr);
        replay_playing   = false;
        multiplayer_game = kept_multiplayer_;
        game_speed       = kept_speed_;
        frame_counter    = kept_frame_;
        frames_per_pass  = kept_per_pass_;
        set_replay_frame_count(kept_frames_);
    }
    // The card's button of the replay sets: 1 play, 2 slower, 3 faster.
    static const CommandButton* card_button(uint16_t set, int which) {
        const ButtonSet* buttons = button_set(set);
        EXPECT_NE(buttons, nullptr);
        for (uint32_t i = 0; buttons != nullptr && i < (buttons->count & 0xFFFF); ++i) {
            if (buttons->buttons[i].action_value == which) {
                return &buttons->buttons[i];
            }
        }
        ADD_FAILURE() << "no replay control " << which << " in set " << set;
        return nullptr;
    }
    // Presses a control's button as the card does when the button shows and is enabled; then runs what it
    // queued as a live turn runs while a replay plays. Returns whether it sent a command.
    static bool press(int which) {
        const uint16_t       set    = replay_playback_paused() ? kSetReplayPaused : kSetReplayPlaying;
        const CommandButton* button = card_button(set, which);
        if (button == nullptr) {
            return false;
        }
        const int state = button->condition(button->condition_value, 0, nullptr);
        if (state > 0) {
            button->action(button->action_value, 0);
        }
        const int            fill = turn_buffer.fill;
        std::vector<uint8_t> sent(turn_buffer.bytes, turn_buffer.bytes + fill);
        empty_turn_buffer();
        if (sent.empty()) {
            return false;
        }
        execute_commands(sent.data(), static_cast<int>(sent.size()), false);
        return true;
    }
    uint32_t kept_frame_       = 0;
    bool     kept_multiplayer_ = false;
    int32_t  kept_speed_       = 4;
    uint32_t kept_frames_      = 0;
    int32_t  kept_per_pass_    = 1;
};

// Each row starts at a pace, presses one control and must land at the next pace: the steps run 0 ... 6,
// then 6 x2 ... x16, and back; at the ends and while paused nothing is sent.
TEST_F(ReplayControls, SlowerAndFasterStepThroughTheSpeedsAndFactorsAndTheirEndsSendNothing) {
    struct Case {
        const char* what;
        uint32_t    speed, factor;
        bool        paused;
        int         control;
        bool        sent;
        int32_t     to_speed, to_factor;
        int32_t     pace_ms, per_pass;
    };
    const Case cases[] = {
        {"6 x2 slower", 6, 2, false, 2, true, 6, 1, 42, 1},
        {"6 x1 slower", 6, 1, false, 2, true, 5, 1, 48, 1},
        {"0 x4 faster", 0, 4, false, 3, true, 0, 2, 334, 1},
        {"0 x2 faster", 0, 2, false, 3, true, 0, 1, 167, 1},
        {"0 x1 faster", 0, 1, false, 3, true, 1, 1, 111, 1},
        {"6 x8 faster", 6, 8, false, 3, true, 6, 16, 2, 10},
        {"6 x16 faster is the end", 6, 16, false, 3, false, 6, 16, 2, 10},
        {"0 x1 slower is the end", 0, 1, false, 2, false, 0, 1, 167, 1},
        {"0 x4 slower stays", 0, 4, false, 2, false, 0, 4, 668, 1},
        {"paused, slower does nothing", 5, 1, true, 2, false, 5, 1, 48, 1},
        {"paused, faster does nothing", 5, 1, true, 3, false, 5, 1, 48, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_replay_game_speed(c.speed, c.factor, c.paused);
        EXPECT_EQ(press(c.control), c.sent);
        EXPECT_EQ(replay_pace_speed_now(), c.to_speed);
        EXPECT_EQ(game_speed_factor(), c.to_factor);
        EXPECT_EQ(replay_pace_ms(), c.pace_ms);
        EXPECT_EQ(frames_per_pass, c.per_pass);
        EXPECT_EQ(replay_playback_paused(), c.paused);
    }
    // Play toggles the pause and keeps the pace.
    set_replay_game_speed(3, 1, false);
    EXPECT_TRUE(press(1));
    EXPECT_TRUE(replay_playback_paused());
    EXPECT_EQ(replay_pace_speed_now(), 3);
    EXPECT_TRUE(press(1));
    EXPECT_FALSE(replay_playback_paused());
}

// The timer over the view counts the frames at the game's own frame time: the viewer's pace, slower or
// faster, leaves it where it is, and a speed the recorded game changed to (its command played back) is
// the one it counts by.
TEST_F(ReplayControls, TheTimerCountsTheGamesOwnTimeAtEveryPaceTheViewerPicks) {
    frame_counter           = 960;
    const auto     time     = [] { return uint64_t{frame_counter} * uint64_t(speed_frame_ms()); };
    const uint64_t at_start = time();
    EXPECT_EQ(at_start, 960u * 56u);
    struct Step {
        const char* what;
        int         control;  // 2 slower, 3 faster
    };
    const Step steps[] = {{"slower", 2}, {"slower again", 2}, {"faster", 3}, {"faster", 3},
                          {"faster", 3}, {"faster to 6", 3},  {"6 x2", 3},   {"6 x4", 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(press(s.control));
        EXPECT_EQ(time(), at_start) << "the timer jumped with the viewer's pace (now speed "
                                    << replay_pace_speed_now() << " x" << game_speed_factor() << ")";
    }
    // The recorded game's own speed command, as its playback runs it.
    const uint8_t faster[] = {kCmdGameSpeed, 6};
    execute_commands(faster, sizeof faster, true);
    EXPECT_EQ(game_speed, 6);
    EXPECT_EQ(time(), 960u * 42u);
}

// The states the card's buttons show: hidden unless a replay plays and this copy holds the lowest active
// seat; slower grey at speed 0, faster grey at 6 x16, both grey while paused.
TEST_F(ReplayControls, TheControlsStatesFollowThePaceThePauseAndTheSeat) {
    struct Case {
        const char* what;
        bool        replay;
        uint32_t    speed, factor;
        bool        paused;
        int32_t     play, slower, faster;
    };
    const Case cases[] = {
        {"a replay at 4", true, 4, 1, false, 1, 1, 1}, {"at 0", true, 0, 2, false, 1, -1, 1},
        {"at 6 x16", true, 6, 16, false, 1, 1, -1},    {"paused", true, 4, 1, true, 1, -1, -1},
        {"no replay", false, 4, 1, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replay_playing = true;
        set_replay_game_speed(c.speed, c.factor, c.paused);
        replay_playing = c.replay;
        EXPECT_EQ(replay_play_state(), c.play);
        EXPECT_EQ(replay_slower_state(), c.slower);
        EXPECT_EQ(replay_faster_state(), c.faster);
        const CommandButton* slower = card_button(c.paused ? kSetReplayPaused : kSetReplayPlaying, 2);
        ASSERT_NE(slower, nullptr);
        EXPECT_EQ(slower->condition(slower->condition_value, 0, nullptr), c.slower) << "the card shows it";
    }
    // Another copy of a game watched together holds the lower seat: this one shows no control.
    replay_playing                 = true;
    multiplayer_game               = true;
    const uint32_t kept_network_id = local_network_id;
    // No network player is active here: the lowest active seat is nobody's.
    local_network_id = 7;
    set_replay_game_speed(4, 1, false);
    ASSERT_FALSE(is_lowest_active_player());
    EXPECT_EQ(replay_play_state(), 0);
    EXPECT_EQ(replay_faster_state(), 0);
    EXPECT_FALSE(press(3));
    local_network_id = kept_network_id;
}

uint64_t display_ms = 0;
uint64_t display_clock() {
    return display_ms;
}

// While paused the display blinks every 600 ms of the steady clock, and each blink redraws the console;
// the progress is 0 for a replay of no frames.
TEST_F(ReplayControls, APausedReplayBlinksEvery600MsAndTheProgressOfNoFramesIsZero) {
    set_replay_display_clock(&display_clock);
    display_ms    = 10000;
    frame_counter = 0;
    replay_display_step();
    set_replay_paused(true);
    const bool first = replay_pause_blink();
    struct Step {
        uint64_t ms;
        bool     toggled;
    };
    bool shown = first;
    for (const Step s :
         {Step{10100, true}, Step{10600, false}, Step{10699, false}, Step{10700, true}, Step{11300, true}}) {
        display_ms = s.ms;
        console_clear_card_dirty();
        replay_display_step();
        EXPECT_EQ(replay_pause_blink() != shown, s.toggled) << s.ms;
        EXPECT_EQ(console_card_dirty(), s.toggled) << "a blink redraws the console, at " << s.ms;
        shown = replay_pause_blink();
    }
    set_replay_paused(false);
    display_ms = 20000;
    replay_display_step();
    EXPECT_EQ(replay_pause_blink(), shown) << "no blink while playing";

    set_replay_frame_count(0);
    frame_counter = 500;
    EXPECT_EQ(replay_progress_percent(), 0u);
    set_replay_frame_count(2000);
    EXPECT_EQ(replay_progress_percent(), 25u);
}

}  // namespace
