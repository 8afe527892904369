// A recorded fixture game played back with seek snapshots, for the replay bar's tests: record() plays the
// fight map's reserves game for 900 frames into the last replay; play_back() plays that replay with the seek
// switch on, in the game state, calling a step after every frame until it says stop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_record.h"
#include "port/hud/port_hud_replaybar.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_seek.h"
#include "port/replay/port_snapshot.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/recorded_game.h"

namespace hud_replay_game {

inline constexpr uint32_t kFrames = 900;
inline constexpr int16_t  kInGame = 3;

class HudReplayGame : public fight_game::FightGame {
protected:
    void SetUp() override {
        FightGame::SetUp();
        drop_all_snapshots();
        reset_replay_seek();
        kept_state_ = program_state;
    }
    void TearDown() override {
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
            test_support::start_frames(&fight_game::still_clock);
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
        test_support::start_frames(&fight_game::still_clock);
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

    // Plays the recorded game back to frame 300 and runs `check` there, once.
    void at_frame_300(const std::function<void()>& check) {
        record();
        bool ran = false;
        play_back([&] {
            if (frame_counter < 300) {
                return false;
            }
            ran = true;
            check();
            return true;
        });
        EXPECT_TRUE(ran) << "the replay played to frame 300";
    }

    int16_t kept_state_ = 0;
};

// Where a seek to `wanted` lands: inside the replay's frames and not before its first snapshot.
inline uint32_t seek_landing(int64_t wanted) {
    const int64_t inside = std::clamp<int64_t>(wanted, 0, int64_t{replay_frame_count()} - 1);
    return static_cast<uint32_t>(std::max<int64_t>(inside, replay_seek_first_frame()));
}

}  // namespace hud_replay_game
