// Replay seeking on a whole recorded fixture game: the replay sought back, forward and past its end plays
// every frame after the seek as the game did, the HUD hears of each seek and its run, the viewer's choices
// and the actions per minute survive it, the sound is off only during the forward run, the snapshots keep to
// their memory bound, and a recorded replay-speed command out of range changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/dialogs/opt_dlgs.h"
#include "engine/game/game_loop.h"
#include "engine/map/los.h"
#include "engine/net/CommandExec.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_record.h"
#include "port/hud/port_hud_state.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_events.h"
#include "port/replay/port_replay_seek.h"
#include "port/replay/port_snapshot.h"
#include "port/replay/port_state_hash.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/recorded_game.h"

namespace {

using fight_game::still_clock;

constexpr uint32_t kFrames = 1100;
constexpr int16_t  kInGame = 3;

// What one pass over the game gives per frame: its state hash and player 0's APM.
struct Pass {
    std::map<uint32_t, uint64_t> hashes;
    std::map<uint32_t, int32_t>  apm;
};

class ReplaySeek : public fight_game::FightGame {
protected:
    void SetUp() override {
        FightGame::SetUp();
        drop_all_snapshots();
        reset_replay_seek();
        kept_state_  = program_state;
        kept_volume_ = classic_options.sound_volume;
    }
    void TearDown() override {
        set_replay_seek_switch(false, {});
        set_replay_seek_bytes_cap(kSeekSnapshotBytesCap);
        reset_replay_seek();
        drop_all_snapshots();
        program_state                = kept_state_;
        classic_options.sound_volume = kept_volume_;
        replay_playing               = false;
        reset_replay_pace();
        frames_per_pass = 1;
        set_replay_paused(false);
        free_replay_map_data();
        FightGame::TearDown();
    }

    static void note(Pass& pass) {
        pass.hashes[frame_counter] = game_state_hash();
        pass.apm[frame_counter]    = player_apm(0, frame_counter);
    }

    // The game recorded: player 0 gives a command every 7 frames (a hotkey group, an action), and `extra`
    // is queued at frame 50. The live game's pass is kept.
    void record(const std::vector<uint8_t>& extra = {}) {
        choose_map(reserves_path_);
        test_support::record_to_last_replay([&] {
            test_support::start_frames(&still_clock);
            while (game_running && frame_counter < kFrames) {
                if (frame_counter % 7 == 3) {
                    const uint8_t hotkey[3] = {0x13, 0, static_cast<uint8_t>(frame_counter / 7 % 10)};
                    queue_command(hotkey, sizeof hotkey);
                }
                if (frame_counter == 50 && !extra.empty()) {
                    queue_command(extra.data(), extra.size());
                }
                if (run_headless_frames(1) != 1) {
                    break;
                }
                note(live_);
            }
            recorded_frames_ = frame_counter;
            stop_game_loop(4);
            set_game_clock(nullptr);
        });
        ASSERT_GE(live_.hashes.size(), kFrames - 10);
    }

    // The last replay played in the game state; `step` runs after every frame and may seek. Seek
    // snapshots are taken from the frame `snapshots_from` on.
    void play_back(const std::function<void()>& step, uint32_t snapshots_from = 0) {
        reset_replay_seek();
        drop_all_snapshots();
        const int ready = test_support::start_replay(test_support::last_replay_path());
        if (ready == 1) {
            program_state = kInGame;
            test_support::start_frames(&still_clock);
            set_replay_seek_switch(snapshots_from == 0, {});
            while (game_running && frame_counter + 1 < replay_frame_count()) {
                if (frame_counter + 1 == snapshots_from) {
                    set_replay_seek_switch(true, {});
                }
                if (run_headless_frames(1) != 1) {
                    break;
                }
                note(replayed_);
                if (step) {
                    step();
                }
                if (stop_) {
                    break;
                }
            }
            stop_game_loop(4);
            set_game_clock(nullptr);
        }
        end_game(ready);
        program_state  = kept_state_;
        replay_playing = false;
        reset_replay_pace();
        frames_per_pass = 1;
    }

    // Every frame the replay noted from `from` on equals the live game's.
    void expect_as_live(uint32_t from, const char* what) {
        size_t compared = 0;
        for (const auto& [frame, hash] : replayed_.hashes) {
            if (frame >= from && live_.hashes.count(frame) != 0) {
                EXPECT_EQ(hash, live_.hashes[frame]) << what << ": frame " << frame;
                EXPECT_EQ(replayed_.apm[frame], live_.apm[frame]) << what << ": APM at frame " << frame;
                ++compared;
            }
        }
        EXPECT_GT(compared, 100u) << what;
    }

    Pass     live_;
    Pass     replayed_;
    bool     stop_            = false;
    uint32_t recorded_frames_ = 0;
    int16_t  kept_state_      = 0;
    uint32_t kept_volume_     = 0;
};

// One replay sought in turn: forward short of the next snapshot (no restore), back (a restore, then the
// forward run), forward past a snapshot (its restore), past the end (its last frame); after each, every
// frame played is the game's own, APM included.
TEST_F(ReplaySeek, SoughtBackForwardAndPastTheEndEveryFrameIsTheGamesAgain) {
    record();
    ASSERT_GT(live_.apm[900], 0) << "the player's commands count as actions";
    struct Case {
        const char* what;
        uint32_t    at;
        int64_t     target;
        uint32_t    frame_after_call;  // the frame a restore went to, or the frame it stood at
        uint32_t    lands;             // the frame the seek reaches
    };
    const uint32_t last    = recorded_frames_;
    const Case     cases[] = {
            {"forward short of the next snapshot plays on", 250, 400, 250, 400},
            {"back restores the snapshot before", 900, 300, 240, 300},
            {"forward past a snapshot restores it", 310, 700, 480, 700},
            {"past the end goes to the last frame", 720, 1000000, 720, last - 1},
    };
    size_t next = 0;
    play_back([&] {
        if (next == std::size(cases) || frame_counter != cases[next].at || replay_seek_running()) {
            return;
        }
        const Case& c = cases[next++];
        SCOPED_TRACE(c.what);
        const uint32_t events = hud_event_counter();
        EXPECT_TRUE(seek_replay(c.target));
        EXPECT_EQ(frame_counter, c.frame_after_call);
        EXPECT_EQ(replay_position(), c.lands);
        // The HUD hears of the seek, and shows it seeking until the run reaches its target.
        PortHudEvent taken[8];
        const size_t count = copy_hud_events(events, taken, std::size(taken));
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(taken[0].kind, kHudReplaySeek);
        while (replay_seek_running() && game_running) {
            EXPECT_TRUE(replay_seeking());
            ASSERT_EQ(run_headless_frames(1), 1);
            note(replayed_);
        }
        EXPECT_FALSE(replay_seeking());
        EXPECT_EQ(frame_counter, c.lands);
        EXPECT_EQ(live_.hashes[frame_counter], game_state_hash()) << "the frame sought is the game's";
        EXPECT_EQ(live_.apm[frame_counter], player_apm(0, frame_counter)) << "and so is its APM";
        if (c.lands == last - 1) {
            stop_ = true;
        }
    });
    EXPECT_EQ(next, std::size(cases));
    expect_as_live(0, "after the seeks");
}

// The first snapshot holds the earliest frame a seek reaches: frame 0, or a target below 0, goes to it.
// Without a seek control or the switch, no snapshot is taken and a seek is refused.
TEST_F(ReplaySeek, TheFirstSnapshotBoundsASeekBackAndNoSeekControlRefusesIt) {
    record();
    bool checked = false;
    play_back(
        [&] {
            if (frame_counter != 300 || checked) {
                return;
            }
            checked = true;
            EXPECT_EQ(replay_seek_first_frame(), 3);
            for (const int64_t target : {int64_t{0}, int64_t{-40}}) {
                EXPECT_TRUE(seek_replay(target)) << target;
                EXPECT_EQ(frame_counter, 3u) << target;
                EXPECT_FALSE(replay_seek_running()) << "there already";
                EXPECT_EQ(live_.hashes[3], game_state_hash());
                while (frame_counter < 300) {
                    ASSERT_EQ(run_headless_frames(1), 1);
                }
            }
            // No control asks for seeks: none is possible, and no snapshot is taken any more.
            set_replay_seek_switch(false, {});
            const uint32_t taken = replay_seek_snapshots_taken();
            EXPECT_FALSE(seek_replay(100));
            EXPECT_EQ(frame_counter, 300u);
            for (int i = 0; i < 300; ++i) {
                ASSERT_EQ(run_headless_frames(1), 1);
            }
            EXPECT_EQ(replay_seek_snapshots_taken(), taken);
            stop_ = true;
        },
        3);
    EXPECT_TRUE(checked);
}

// A backward seek keeps the speed, factor, pause and the players whose vision is shown; its forward run
// plays although the replay is paused, silent, and the sound effects come back after it.
TEST_F(ReplaySeek, TheViewersChoicesSurviveASeekAndTheForwardRunIsSilent) {
    record();
    ASSERT_NE(replay_snapshot_restored.listener_at(ReplaySnapshotRestoredPlace::console), nullptr)
        << "the console hears a seek put the game back";
    bool checked = false;
    play_back([&] {
        if (frame_counter != 700 || checked) {
            return;
        }
        checked                      = true;
        classic_options.sound_volume = 70;
        set_replay_game_speed(5, 1, true);
        replay_viewer_bits = 0x02;
        ASSERT_TRUE(seek_replay(300));
        EXPECT_EQ(frame_counter, 240u);
        EXPECT_TRUE(replay_seek_running());
        EXPECT_EQ(classic_options.sound_volume, 0u) << "no sound during the forward run";
        EXPECT_EQ(replay_pace_speed_now(), 5);
        EXPECT_EQ(game_speed_factor(), 1);
        EXPECT_TRUE(replay_playback_paused());
        EXPECT_EQ(replay_viewer_bits, 0x02);
        int ran = 0;
        while (replay_seek_running()) {
            ASSERT_EQ(run_headless_frames(1), 1) << "a paused replay's forward run plays";
            EXPECT_EQ(classic_options.sound_volume, replay_seek_running() ? 0u : 70u);
            ++ran;
        }
        EXPECT_EQ(ran, 60);
        EXPECT_EQ(frame_counter, 300u);
        EXPECT_EQ(classic_options.sound_volume, 70u) << "the sound is back";
        EXPECT_TRUE(replay_playback_paused());
        EXPECT_EQ(run_headless_frames(1), 0) << "and the replay stays paused";
        EXPECT_EQ(replay_pace_ms(), 48);
        EXPECT_EQ(replay_viewer_bits, 0x02);
        stop_ = true;
    });
    EXPECT_TRUE(checked);
}

// After every snapshot the memory they hold is held to the bound: over it, the interval doubles and the
// snapshots at odd multiples of 240 go, the first one kept.
TEST_F(ReplaySeek, SnapshotsOverTheBoundDoubleTheIntervalAndDropTheOddMultiples) {
    record();
    bool checked = false;
    play_back([&] {
        if (frame_counter == 959) {
            EXPECT_EQ(replay_seek_snapshots_taken(), 4u) << "1, 240, 480, 720";
            set_replay_seek_bytes_cap(held_snapshot_bytes());
        }
        if (frame_counter != 960) {
            return;
        }
        checked = true;
        EXPECT_EQ(replay_seek_snapshots_taken(), 5u);
        EXPECT_EQ(replay_seek_interval(), 480u);
        EXPECT_EQ(held_snapshot_bytes(), snapshot_bytes()) << "the running count is the pages held";
        struct Kept {
            uint32_t frame;
            bool     kept;
        };
        for (const Kept k :
             {Kept{1, true}, Kept{240, false}, Kept{480, true}, Kept{720, false}, Kept{960, true}}) {
            EXPECT_EQ(has_snapshot(kSeekSnapshotSet, k.frame), k.kept) << k.frame;
        }
        stop_ = true;
    });
    EXPECT_TRUE(checked);
}

// A replay-speed command recorded with a speed or factor out of range runs as nothing: no division by
// zero, no read past the seven frame times, the replay the game it recorded.
TEST_F(ReplaySeek, ARecordedSpeedCommandOutOfRangeChangesNothing) {
    const uint8_t crafted[10] = {0x56, 0, 9, 0, 0, 0, 0, 0, 0, 0};  // speed 9, factor 0
    record(std::vector<uint8_t>(crafted, crafted + sizeof crafted));
    int32_t pace_at_60 = -1;
    play_back([&] {
        if (frame_counter == 60) {
            pace_at_60 = replay_pace_ms();
            EXPECT_EQ(game_speed_factor(), 1);
            EXPECT_FALSE(replay_playback_paused());
        }
    });
    EXPECT_EQ(pace_at_60, frame_time_ms[4]);
    expect_as_live(0, "a replay with the crafted command");
}

// The switch's text: AT:TARGET pairs, decimal, comma-separated, nothing else; anything else is refused
// whole.
TEST(ReplaySeekSwitch, OnlyAListOfDecimalPairsIsTaken) {
    struct Case {
        const char*                    text;
        bool                           taken;
        std::vector<ReplaySeekRequest> pairs;
    };
    const Case cases[] = {
        {"3000:1000,3500:4200", true, {{3000, 1000}, {3500, 4200}}},
        {"0:0", true, {{0, 0}}},
        {"", false, {}},
        {"3000", false, {}},
        {"3000:", false, {}},
        {":1000", false, {}},
        {"3000:1000,", false, {}},
        {"3000:1000;3500:1", false, {}},
        {"-1:5", false, {}},
        {"3000:-5", false, {}},
        {" 3000:1000", false, {}},
        {"3000:1000 ", false, {}},
        {"99999999999:1", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<ReplaySeekRequest> out = {{7, 7}};
        EXPECT_EQ(parse_replay_seeks(c.text, &out), c.taken) << c.text;
        const std::vector<ReplaySeekRequest>& expected =
            c.taken ? c.pairs : std::vector<ReplaySeekRequest>{{7, 7}};
        ASSERT_EQ(out.size(), expected.size()) << c.text << ": a refused text leaves the list as it was";
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].at, expected[i].at) << c.text;
            EXPECT_EQ(out[i].target, expected[i].target) << c.text;
        }
    }
}

uint64_t picture_ms = 0;
uint64_t picture_clock() {
    return picture_ms;
}

// A forward run shows a picture at most every 50 ms of the steady clock.
TEST(ReplaySeekSwitch, APictureIsDueAtMostEvery50Ms) {
    set_replay_seek_clock(&picture_clock);
    // Far past any steady clock a run before this one saw: the first ask is due.
    constexpr uint64_t kBase = 1000000000000;
    picture_ms               = kBase;
    EXPECT_TRUE(seek_picture_due());
    struct Step {
        uint64_t ms;
        bool     due;
    };
    for (const Step s : {Step{1, false}, Step{49, false}, Step{50, true}, Step{60, false}, Step{100, true},
                         Step{400, true}, Step{420, false}}) {
        picture_ms = kBase + s.ms;
        EXPECT_EQ(seek_picture_due(), s.due) << s.ms;
    }
    set_replay_seek_clock(nullptr);
}

}  // namespace
