// State checkpoints: a game whose replay takes the program's own form records its state every 24 frames and
// the frames it was saved at; its replay compares the same frames, keeps the first difference with its
// domains, compares again after a rewind, makes each save again, and dumps a chosen frame's words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "port/replay/port_replay_checks.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_observe.h"
#include "port/start/port_replay_verdict.h"
#include "port/svc/svc_modes.h"
#include "tests/support/data_folder.h"
#include "tests/support/rules_kept.h"
#include "tests/support/temp_folder.h"

namespace {

// A made-up state of one word per domain, so that the checks see exactly what the test changes.
uint64_t fake_state[kStateDomainCount] = {};
// The walks of the units domain so far: one per state hash taken.
int walks_of_units = 0;

template <int32_t Domain>
void walk_fake(StateHasher* hasher) {
    if (Domain == kDomainUnits) {
        ++walks_of_units;
    }
    hasher_feed(hasher, fake_state[Domain]);
}

// The answer of the writer of the replays that carry checkpoints: whether this game's replay is one.
bool replay_being_written = true;
bool keeps_checkpoints() {
    return replay_being_written;
}

class ReplayChecks : public ::testing::Test {
protected:
    // Only the extended players (set below) make the game one of the program's form.
    test_support::ClassicRules classic_;

    void SetUp() override {
        set_state_domain_walker(0, walk_fake<0>);
        set_state_domain_walker(1, walk_fake<1>);
        set_state_domain_walker(2, walk_fake<2>);
        set_state_domain_walker(3, walk_fake<3>);
        set_state_domain_walker(4, walk_fake<4>);
        set_state_domain_walker(5, walk_fake<5>);
        for (uint64_t& w : fake_state) {
            w = 0;
        }
        saved_extended_ = extended_players_enabled;
        saved_frame_    = frame_counter;
        saved_map_      = map_size;
        // A classic-sized map, whatever an earlier test loaded: a side over 256 tiles alone would make the
        // game extended and its replay take the program's own form.
        set_map_size(128, 128);
        extended_players_enabled = true;  // an extended game: its replay takes the program's own form
        replay_playing           = false;
        replay_being_written     = true;
        walks_of_units           = 0;
        saved_keeper_            = set_checkpoint_keeper(keeps_checkpoints);
        ::unsetenv("VANTRELL_SYNC_DUMP");
        reread_sync_dump_switch();
    }
    void TearDown() override {
        reset_state_domain_walkers();
        set_checkpoint_keeper(saved_keeper_);
        replay_playing           = false;
        extended_players_enabled = saved_extended_;
        frame_counter            = saved_frame_;
        set_map_size(saved_map_.width_tiles, saved_map_.height_tiles);
        set_replay_checkpoints({});
        set_replay_save_frames({});
        reset_replay_checks();
        ::unsetenv("VANTRELL_SYNC_DUMP");
        reread_sync_dump_switch();
    }

    // Frames first .. last of a game, the state changed by `change` just before frame `at`.
    void run_frames(uint32_t first, uint32_t last, uint32_t at = ~0u, int32_t domain = 0) {
        for (uint32_t f = first; f <= last; ++f) {
            if (f == at) {
                fake_state[domain] += 1;
            }
            frame_counter = f;
            replay_check_frame();
        }
    }

    std::string replay_log() {
        std::string          text;
        std::vector<uint8_t> bytes;
        if (plat::read_file(data_folder_ / "vantrell_replay.log", bytes)) {
            text.assign(bytes.begin(), bytes.end());
        }
        return text;
    }

    test_support::TestDataFolder data_folder_;
    bool                         saved_extended_ = false;
    uint32_t                     saved_frame_    = 0;
    MapSize                      saved_map_      = {};
    CheckpointKeeper             saved_keeper_   = nullptr;
};

TEST_F(ReplayChecks, ALiveGameRecordsEveryTwentyFourthFrameAndItsSaves) {
    reset_replay_checks();
    EXPECT_EQ(replay_check_record().state, kChecksRecording);
    run_frames(1, 30);
    note_game_saved();
    run_frames(31, 72);
    std::vector<uint32_t> frames;
    for (const PortStateHash& h : recorded_checkpoints()) {
        frames.push_back(h.frame);
        EXPECT_EQ(h.version, kStateHashVersion);
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{24, 48, 72}));
    EXPECT_EQ(recorded_save_frames(), (std::vector<uint32_t>{30}));
    EXPECT_EQ(replay_check_record().checkpoints, 3u);

    // A rewind to frame 50 forgets what came later.
    rewind_replay_checks(50);
    EXPECT_EQ(recorded_checkpoints().size(), 2u);
    EXPECT_EQ(replay_check_record().checkpoints, 2u);

    // A classic game keeps no checkpoints: its replay has nowhere to carry them.
    extended_players_enabled = false;
    reset_replay_checks();
    run_frames(1, 48);
    EXPECT_EQ(replay_check_record().state, kChecksNone);
    EXPECT_TRUE(recorded_checkpoints().empty());
}

// Checkpoints cost a whole state hash every 24 frames: a game takes none while no replay that carries them
// is being written, whatever its form, and its saves are not noted either; a replay still checks its own.
TEST_F(ReplayChecks, AGameWhoseReplayKeepsNoCheckpointsHashesNothing) {
    const struct {
        const char* why;
        bool (*keeper)();
        bool written;
    } cases[] = {
        {"no writer of such replays", nullptr, true},
        {"the writer keeps no replay of this game", keeps_checkpoints, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        set_checkpoint_keeper(c.keeper);
        replay_being_written = c.written;
        walks_of_units       = 0;
        reset_replay_checks();
        EXPECT_EQ(replay_check_record().state, kChecksNone);
        run_frames(1, 30);
        note_game_saved();
        run_frames(31, 96);
        EXPECT_EQ(walks_of_units, 0) << "no state hash taken";
        EXPECT_TRUE(recorded_checkpoints().empty());
        EXPECT_TRUE(recorded_save_frames().empty());
        EXPECT_EQ(replay_check_record().checkpoints, 0u);
    }

    // The keeper is asked at the game's start: a game whose replay is written records again.
    set_checkpoint_keeper(keeps_checkpoints);
    replay_being_written = true;
    reset_replay_checks();
    run_frames(1, 48);
    EXPECT_EQ(walks_of_units, 2);
    const std::vector<PortStateHash> live = recorded_checkpoints();
    ASSERT_EQ(live.size(), 2u);

    // Playing a replay that carries checkpoints compares them with no writer at all.
    set_checkpoint_keeper(nullptr);
    replay_playing = true;
    set_replay_checkpoints(live);
    reset_replay_checks();
    run_frames(1, 48);
    EXPECT_EQ(replay_check_record().state, kChecksPlaying);
    EXPECT_EQ(replay_check_record().compared, 2u);
}

TEST_F(ReplayChecks, AReplayKeepsTheFirstDifferenceAndComparesAgainAfterARewind) {
    reset_replay_checks();
    run_frames(1, 96);
    const std::vector<PortStateHash> live = recorded_checkpoints();
    ASSERT_EQ(live.size(), 4u);

    // The same game played back: every checkpoint agrees.
    for (uint64_t& w : fake_state) {
        w = 0;
    }
    replay_playing = true;
    set_replay_checkpoints(live);
    reset_replay_checks();
    EXPECT_EQ(replay_check_record().state, kChecksPlaying);
    EXPECT_EQ(replay_check_record().checkpoints, 4u);
    run_frames(1, 96);
    EXPECT_EQ(replay_check_record().state, kChecksPlaying);
    EXPECT_EQ(replay_check_record().compared, 4u);
    EXPECT_NE(replay_log().find("checked 4 of 4: the game it recorded"), std::string::npos) << replay_log();

    // A game that parts at frame 40 in its sprites: reported at the checkpoint of frame 48, and only once.
    for (uint64_t& w : fake_state) {
        w = 0;
    }
    reset_replay_checks();
    run_frames(1, 96, 40, kDomainSprites);
    EXPECT_EQ(replay_check_record().state, kChecksDiffered);
    EXPECT_EQ(replay_check_record().first_difference_frame, 48u);
    EXPECT_EQ(replay_check_record().first_difference_domains, 1u << kDomainSprites);
    EXPECT_EQ(replay_check_record().compared, 4u) << "later checkpoints are still compared";

    // Rewound to frame 30: the checkpoints from 48 on are compared again.
    rewind_replay_checks(30);
    run_frames(31, 96);
    EXPECT_EQ(replay_check_record().compared, 7u);
    EXPECT_EQ(replay_checkpoints_checked(), 4u) << "each checkpoint counts once as checked";
    EXPECT_EQ(replay_check_record().first_difference_frame, 48u);

    // A stored record whose random draws differ is reported with the random state's bit alone.
    std::vector<PortStateHash> drawn = live;
    drawn[0].random_calls += 1;
    for (uint64_t& w : fake_state) {
        w = 0;
    }
    set_replay_checkpoints(drawn);
    reset_replay_checks();
    run_frames(1, 24);
    EXPECT_EQ(replay_check_record().first_difference_domains, kStateRandomBit);
}

// A playback its frame cap stopped before the replay's end is judged by the checkpoints it reached: those
// after the cap were never played, not found different. One that stopped early on its own, or that differs at
// a checkpoint it reached, still fails.
TEST_F(ReplayChecks, APlaybackStoppedEarlyIsJudgedByTheCheckpointsItReached) {
    reset_replay_checks();
    run_frames(1, 96);
    const std::vector<PortStateHash> live = recorded_checkpoints();
    ASSERT_EQ(live.size(), 4u);
    replay_playing = true;

    struct Case {
        uint32_t    stop;           // the last frame played
        bool        stopped_early;  // by the frame cap
        uint32_t    changed_at;     // the state changed before this frame (~0: never)
        bool        equal;
        const char* line;
    };
    const Case cases[] = {
        {30, true, ~0u, true, "replay check: 1 of 1 frames' state hashes equal"},
        {48, true, ~0u, true, "replay check: 2 of 2 frames' state hashes equal"},
        {95, true, ~0u, true, "replay check: 3 of 3 frames' state hashes equal"},
        {96, false, ~0u, true, "replay check: 4 of 4 frames' state hashes equal"},
        {50, false, ~0u, false, "replay check: 2 of 4 frames' state hashes equal"},
        {80, true, 40, false, "replay check: the state differs first at frame 48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        for (uint64_t& w : fake_state) {
            w = 0;
        }
        set_replay_checkpoints(live);
        reset_replay_checks();
        run_frames(1, c.stop, c.changed_at, kDomainSprites);
        const ReplayVerdict v = replay_verdict(c.stop, {}, c.stopped_early);
        EXPECT_EQ(v.equal, c.equal) << v.line;
        EXPECT_EQ(v.line.rfind(c.line, 0), 0u) << v.line;
    }
}

uint32_t observed_frames = 0;
void     count_observed_frame() {
        ++observed_frames;
}

// A tool's frame hook runs once a frame exactly while the checks are on, and the table's check status gives
// the state, the first differing frame and its domains in the order tools read them.
TEST_F(ReplayChecks, TheToolsFrameHookRunsWhileTheChecksAreOnAndTheStatusShowsTheFirstDifference) {
    const ObserveTable* table = qm_observe();
    table->set_frame_hook(count_observed_frame);
    observed_frames = 0;
    reset_replay_checks();
    run_frames(1, 48);
    EXPECT_EQ(observed_frames, 48u) << "once for each checked frame";
    const std::vector<PortStateHash> live = recorded_checkpoints();

    extended_players_enabled = false;
    reset_replay_checks();
    run_frames(1, 10);
    EXPECT_EQ(observed_frames, 48u) << "a classic game runs no checks and calls no hook";
    uint32_t status[21];
    std::memset(status, 0xAB, sizeof status);
    table->check_status(status);
    for (uint32_t word : status) {
        EXPECT_EQ(word, 0u);
    }

    extended_players_enabled = true;
    for (uint64_t& w : fake_state) {
        w = 0;
    }
    replay_playing = true;
    set_replay_checkpoints(live);
    reset_replay_checks();
    run_frames(1, 48, 30, kDomainUnits);
    EXPECT_EQ(observed_frames, 96u);
    table->check_status(status);
    EXPECT_EQ(status[0], kChecksDiffered);
    EXPECT_EQ(status[1], 48u) << "the first checkpoint after the change";
    EXPECT_EQ(status[2], 1u << kDomainUnits);
    EXPECT_EQ(status[3], 2u) << "checkpoints";
    EXPECT_EQ(status[4], 2u) << "compared";
    table->set_frame_hook(nullptr);
    run_frames(49, 60);
    EXPECT_EQ(observed_frames, 96u) << "the hook taken away";
}

TEST_F(ReplayChecks, TheDumpSwitchWritesItsFrameAndASaveThatCannotBeMadeAgainIsLogged) {
    test_support::TempFolder folder;
    ::setenv("VANTRELL_SYNC_DUMP", ("24," + folder.path()).c_str(), 1);
    reread_sync_dump_switch();
    reset_replay_checks();
    run_frames(1, 30);
    for (const char letter : std::string("UOPMSA")) {
        EXPECT_TRUE(plat::file_exists(folder / (std::string("live.") + letter))) << letter;
    }
    EXPECT_FALSE(plat::file_exists(folder / "replay.U"));

    // No game runs in this test, so the save at the replay's frame 12 cannot be made again: logged, and
    // the playback goes on.
    replay_playing = true;
    set_replay_checkpoints({});
    set_replay_save_frames({12});
    reset_replay_checks();
    run_frames(1, 20);
    EXPECT_NE(replay_log().find("the save at frame 12 could not be made again"), std::string::npos)
        << replay_log();
}

}  // namespace
