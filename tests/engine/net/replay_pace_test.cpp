// The replay viewer's pace: a replay watched faster or slower falls due at its own pace, but its triggers'
// timers and the frames of its turns keep the recorded game's frame times, so every frame comes out as it
// did in the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/map/mapload.h"
#include "engine/net/net_record.h"
#include "engine/shell/engine_main.h"
#include "engine/units/record/PlayerTables.h"
#include "platform/files.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_state_hash.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tests/support/recorded_game.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using fight_game::kSoldier;
using fight_game::still_clock;

constexpr uint32_t kFrames       = 420;
constexpr uint32_t kWaitMs       = 1500;
constexpr uint32_t kAddedMineral = 25;

constexpr uint8_t kConditionAlways = 22;
constexpr uint8_t kActionPreserve  = 3;
constexpr uint8_t kActionWait      = 4;
constexpr uint8_t kActionResources = 26;
constexpr uint8_t kModifierAdd     = 8;

// Two small groups of soldiers who meet, and a trigger of player 0 that waits 1.5 s of game time and adds
// minerals, again and again: how often it fired by a frame tells how its timer counted the frames.
std::vector<uint8_t> timed_fen() {
    fixture::ScenarioPlan plan;
    plan.owners     = {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    uint32_t serial = 1;
    for (int i = 0; i < 3; ++i) {
        plan.units.push_back({serial++, static_cast<uint16_t>(600), static_cast<uint16_t>(400 + 30 * i),
                              static_cast<uint16_t>(kSoldier), 0, 0, 0});
        plan.units.push_back({serial++, static_cast<uint16_t>(720), static_cast<uint16_t>(410 + 30 * i),
                              static_cast<uint16_t>(kSoldier), 0, 0, 1});
    }
    fixture::TriggerPlan timed;
    timed.players = {0};
    timed.conditions.push_back({0, 0, 0, 0, 0, kConditionAlways, 0, 0});
    timed.actions.push_back({0, 0, 0, kWaitMs, 0, 0, 0, kActionWait, 0, 0});
    timed.actions.push_back({0, 0, 0, 0, 0, kAddedMineral, 0, kActionResources, kModifierAdd, 0});
    timed.actions.push_back({0, 0, 0, 0, 0, 0, 0, kActionPreserve, 0, 0});
    plan.triggers = fixture::write_triggers({timed});
    return fixture::write_scenario(plan);
}

class ReplayPace : public fight_game::FightGame {
protected:
    void SetUp() override {
        // Written before the fight's own archive opens (an open archive loses a file when another is made).
        std::string error;
        timed_path_ = tmp_ / "timed_fen.kxm";
        ASSERT_TRUE(fixture::write_map_archive(timed_path_, timed_fen(), {}, &error)) << error;
        FightGame::SetUp();
    }
    void TearDown() override {
        game_speed     = 4;
        replay_playing = false;
        reset_replay_pace();
        frames_per_pass = 1;
        set_replay_paused(false);
        free_replay_map_data();
        FightGame::TearDown();
    }

    // The state hash after every frame; `pace` is asked for at the start, as the viewer's controls do.
    std::vector<uint64_t> run_frames(const std::function<void()>& pace) {
        std::vector<uint64_t> hashes;
        test_support::start_frames(&still_clock);
        if (pace) {
            pace();
        }
        while (game_running && frame_counter < kFrames) {
            if (replay_playing && replay_playback_paused()) {
                break;
            }
            if (run_headless_frames(1) != 1) {
                break;
            }
            hashes.push_back(game_state_hash());
        }
        minerals_ = player_minerals[0];
        if (!replay_playing) {
            // The last command of a classic stream's last group is never played back: a ping closes it.
            stop_game_loop(4);
        }
        set_game_clock(nullptr);
        return hashes;
    }

    std::vector<uint64_t> record() {
        choose_map(timed_path_);
        std::vector<uint64_t> hashes;
        test_support::record_to_last_replay([&] { hashes = run_frames(nullptr); });
        return hashes;
    }

    std::vector<uint64_t> play_back(const std::function<void()>& pace) {
        const int             ready = test_support::start_replay(test_support::last_replay_path());
        std::vector<uint64_t> hashes;
        if (ready == 1) {
            hashes = run_frames(pace);
            stop_game_loop(4);
        }
        end_game(ready);
        // The viewer's pace went with its replay: the next game starts at its own.
        EXPECT_EQ(replay_pace_speed_now(), game_speed);
        EXPECT_EQ(game_speed_factor(), 1);
        EXPECT_EQ(frames_per_pass, 1);
        replay_playing = false;
        reset_replay_pace();
        frames_per_pass = 1;
        return hashes;
    }

    std::string timed_path_;
    int32_t     minerals_ = 0;
};

TEST_F(ReplayPace, AReplayAtAnyPaceRunsItsTimedTriggersFrameForFrameAsTheGame) {
    const std::vector<uint64_t> game = record();
    ASSERT_GE(game.size(), kFrames - 10);
    // The trigger fired several times (its wait is some 36 frames at the game's speed, the passes come
    // every 30 frames), so a timer counting another length of frame would show in the hashes.
    EXPECT_GE(minerals_, static_cast<int32_t>(4 * kAddedMineral));
    const int32_t game_minerals = minerals_;
    struct Pace {
        const char* name;
        uint32_t    speed;
        uint32_t    factor;
    };
    for (const Pace& p : {Pace{"x1", 6, 1}, Pace{"x4", 6, 4}, Pace{"x16", 6, 16}, Pace{"slowest x2", 0, 2}}) {
        SCOPED_TRACE(p.name);
        const std::vector<uint64_t> replayed =
            play_back([&] { set_replay_game_speed(p.speed, p.factor, false); });
        ASSERT_GE(replayed.size(), game.size() - 2);
        const size_t n = std::min(game.size(), replayed.size());
        test_support::expect_same_digests(std::vector<uint64_t>(game.begin(), game.begin() + n),
                                          std::vector<uint64_t>(replayed.begin(), replayed.begin() + n),
                                          p.name);
        EXPECT_EQ(minerals_, game_minerals);
    }
}

// The pace times only the frames' due times: the speed's frame time divided by the factor (multiplied at
// speed 0), ten frames per catch-up step from a factor of 8; outside a replay, or for a speed or factor out
// of range, nothing changes.
TEST_F(ReplayPace, ThePaceDividesTheFrameTimeAndOutOfRangeRequestsChangeNothing) {
    game_speed = 4;
    struct Case {
        const char* name;
        uint32_t    speed;
        uint32_t    factor;
        bool        replay;
        int32_t     pace_ms;
        int32_t     per_pass;
    };
    const Case cases[] = {
        {"fastest x1", 6, 1, true, 42, 1},
        {"fastest x2", 6, 2, true, 21, 1},
        {"fastest x4", 6, 4, true, 10, 1},
        {"fastest x8", 6, 8, true, 5, 10},
        {"fastest x16", 6, 16, true, 2, 10},
        {"normal x4", 4, 4, true, 14, 1},
        {"slowest x4 is slower", 0, 4, true, 668, 1},
        {"slowest x8 still one frame a pass", 0, 8, true, 1336, 1},
        {"not a replay keeps the game's time", 6, 8, false, 56, 1},
        {"speed 7 refused", 7, 2, true, 56, 1},
        {"factor 0 refused", 6, 0, true, 56, 1},
        {"factor 17 refused", 6, 17, true, 56, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_replay_pace();
        frames_per_pass = 1;
        replay_playing  = c.replay;
        set_replay_game_speed(c.speed, c.factor, false);
        EXPECT_EQ(replay_pace_ms(), c.pace_ms);
        EXPECT_EQ(frames_per_pass, c.per_pass);
        EXPECT_EQ(frame_time_ms[6], 42) << "the game's own frame times never change";
        EXPECT_EQ(frame_time_ms[4], 56);
    }
    // The request's pause holds the playback; the next request lets it go on.
    replay_playing = true;
    set_replay_game_speed(6, 2, true);
    EXPECT_TRUE(replay_playback_paused());
    set_replay_game_speed(6, 2, false);
    EXPECT_FALSE(replay_playback_paused());
}

}  // namespace
