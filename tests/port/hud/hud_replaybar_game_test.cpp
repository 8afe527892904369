// The replay bar's seek keys on a whole recorded fixture game played back: with the mouse resting on the
// bar, Right moves ten seconds of the replay's speed ahead and Home back to the start, each with one
// "replay.seek" HUD event; with the chat box open nothing moves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_record.h"
#include "port/hud/port_hud_replaybar.h"
#include "port/hud/port_hud_state.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_seek.h"
#include "port/replay/port_snapshot.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/recorded_game.h"

namespace {

using fight_game::still_clock;

constexpr uint32_t kFrames = 900;
constexpr int16_t  kInGame = 3;

class HudReplayBarGame : public fight_game::FightGame {
protected:
    void SetUp() override {
        FightGame::SetUp();
        drop_all_snapshots();
        reset_replay_seek();
        kept_state_ = program_state;
        kept_calls_ = hud_replay_calls();
    }
    void TearDown() override {
        hud_replay_calls() = kept_calls_;
        drop_seek_input();
        set_replay_seek_switch(false, {});
        reset_replay_seek();
        drop_all_snapshots();
        program_state  = kept_state_;
        replay_playing = false;
        reset_replay_pace();
        frames_per_pass = 1;
        set_replay_paused(false);
        free_replay_map_data();
        FightGame::TearDown();
    }

    void record() {
        choose_map(reserves_path_);
        test_support::record_to_last_replay([&] {
            test_support::start_frames(&still_clock);
            while (game_running && frame_counter < kFrames) {
                if (run_headless_frames(1) != 1) {
                    break;
                }
            }
            stop_game_loop(4);
            set_game_clock(nullptr);
        });
    }

    // The last replay played back with seek snapshots; `step` runs after every frame until it says stop.
    void play_back(const std::function<bool()>& step) {
        const int ready = test_support::start_replay(test_support::last_replay_path());
        ASSERT_EQ(ready, 1);
        program_state = kInGame;
        test_support::start_frames(&still_clock);
        set_replay_seek_switch(true, {});
        while (game_running && frame_counter + 1 < replay_frame_count()) {
            if (run_headless_frames(1) != 1 || step()) {
                break;
            }
        }
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(ready);
        program_state  = kept_state_;
        replay_playing = false;
        reset_replay_pace();
        frames_per_pass = 1;
    }

    int16_t            kept_state_ = 0;
    PortHudReplayCalls kept_calls_;
};

TEST_F(HudReplayBarGame, TheSeekKeysMoveTheRecordedReplay) {
    record();
    bool checked = false;
    play_back([&] {
        if (frame_counter < 300) {
            return false;
        }
        checked = true;
        EXPECT_FALSE(layer_hudseek_key(0x27, true)) << "the mouse is not on the bar";
        hud_seek_state().hover = true;
        if (!replay_seek_possible()) {
            ADD_FAILURE() << "the played-back replay can be sought";
            return true;
        }
        const double   second = seek_frames_per_second();
        const uint32_t events = hud_event_counter();
        const uint32_t from   = replay_position();
        EXPECT_TRUE(layer_hudseek_key(0x27, true));
        EXPECT_EQ(replay_position(), static_cast<uint32_t>(from + 10 * second)) << "ten seconds on";
        EXPECT_EQ(hud_event_counter(), events + 1) << "one replay.seek";

        hud_replay_calls().chat_open = [] { return true; };
        const uint32_t at            = replay_position();
        EXPECT_FALSE(layer_hudseek_key(0x25, true)) << "the chat box keeps Left";
        EXPECT_EQ(replay_position(), at);
        hud_replay_calls() = kept_calls_;

        EXPECT_TRUE(layer_hudseek_key(0x24, true));
        EXPECT_EQ(replay_position(), replay_seek_first_frame()) << "Home: the start, as far as snapshots go";
        EXPECT_EQ(hud_event_counter(), events + 2);
        hud_seek_state().hover = false;
        return true;
    });
    EXPECT_TRUE(checked);
}

}  // namespace
