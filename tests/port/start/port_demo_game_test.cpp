// The demo install's game played inside the process: the demo map's watcher and two computers, every
// frame's state hash the same when the same game runs in a fresh process; the eight computers of the large
// map all take part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_run_report.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// Long enough for the computers to start their scripts and their armies to meet.
constexpr uint32_t kFrameCap = 600;

std::string native(const std::string& folder, const char* classic) {
    std::string path = folder + "/" + classic;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

class DemoGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }

    DemoGameResult play(uint32_t seed) {
        DemoGameOptions options;
        options.map         = native(install_, fixture::kDemoMapName);
        options.seed        = seed;
        options.frame_cap   = kFrameCap;
        options.hash_frames = true;
        return play_demo_game(options);
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
};

TEST_F(DemoGame, TheDemoGameHashesEveryFrameAlikeInAFreshProcessAndAnotherSeedPartsFromIt) {
    const DemoGameResult game = play(3);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(game.frames, kFrameCap);
    EXPECT_EQ(game.hashes.size(), game.frames);
    for (const char* line :
         {"player 1 (", "watching here", "player 2 (Skor, computer)", "player 3 (Velkar, computer)"}) {
        EXPECT_NE(game.outcome.find(line), std::string::npos) << line << "\n" << game.outcome;
    }
    if (const char* trace = std::getenv("VANTRELL_DEMO_TRACE"); trace != nullptr && *trace != '\0') {
        std::string error;
        ASSERT_TRUE(write_state_hashes(trace, game.hashes, &error)) << error;
    }
    const std::string replay = data_.path() + "maps/replays/LastReplay.rep";
    EXPECT_TRUE(plat::file_exists(replay)) << "the game left no replay";

    const auto fresh = test_support::digests_in_fresh_process([this] { return play(3).hashes; });
    if (!fresh) {
        return;
    }
    test_support::expect_same_digests(game.hashes, *fresh, "the game in a fresh process");

    // Another seed is another game: the hashes must tell them apart.
    const DemoGameResult other = play(4);
    ASSERT_TRUE(other.ready) << other.error;
    EXPECT_NE(other.hashes, game.hashes);
}

// The whole demo game: the armies meet, one computer razes the other's hall, and the melee rule (a side
// without buildings is beaten) ends it long before the program's frame cap. Played back inside the process
// from the replay it left, the game gives every frame's state hash again.
TEST_F(DemoGame, TheDemoGameEndsByTheMeleeRuleAndItsReplayPlaysBackFrameForFrame) {
    DemoGameOptions options;
    options.map               = native(install_, fixture::kDemoMapName);
    options.seed              = 4;
    options.frame_cap         = 30000;
    options.hash_frames       = true;
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    ASSERT_TRUE(game.ended) << "no side was beaten in " << game.frames << " frames:\n" << game.outcome;
    EXPECT_LT(game.frames, 6000u);
    // Both towns start whole: the hall, four workers beside it, six soldiers and two flyers each.
    ASSERT_EQ(game.units_at_start.size(), 8u);
    EXPECT_EQ(game.units_at_start[0], 0) << "the watcher has no units";
    EXPECT_EQ(game.units_at_start[1], 13) << "the Skor town";
    EXPECT_EQ(game.units_at_start[2], 13) << "the Velkar town";
    ASSERT_TRUE(game.winner == 1 || game.winner == 2) << game.outcome;
    const int         loser   = 3 - game.winner;
    const std::string won     = "player " + std::to_string(game.winner + 1) + " (";
    const std::string lost    = "player " + std::to_string(loser + 1) + " (";
    const size_t      won_at  = game.outcome.find(won);
    const size_t      lost_at = game.outcome.find(lost);
    ASSERT_NE(won_at, std::string::npos) << game.outcome;
    ASSERT_NE(lost_at, std::string::npos) << game.outcome;
    EXPECT_NE(game.outcome.find("victory", won_at), std::string::npos) << game.outcome;
    EXPECT_EQ(game.outcome.compare(game.outcome.find(':', lost_at), 9, ": defeat,"), 0) << game.outcome;
    EXPECT_NE(game.outcome.find("watching here): victory"), std::string::npos) << game.outcome;

    const std::string    replay   = data_.path() + "maps/replays/LastReplay.rep";
    const DemoGameResult replayed = play_demo_replay(replay, true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    test_support::expect_same_digests(game.hashes, replayed.hashes, "the replay played back");
}

TEST_F(DemoGame, EightComputersOfTheLargeMapAllTakePart) {
    DemoGameOptions options;
    options.map               = native(install_, fixture::kEightMapName);
    options.watcher           = false;
    options.seed              = 5;
    options.frame_cap         = 240;
    const DemoGameResult game = play_demo_game(options);
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(game.frames, 240u);
    for (int slot = 1; slot <= 8; ++slot) {
        EXPECT_NE(game.outcome.find("player " + std::to_string(slot) + " ("), std::string::npos)
            << game.outcome;
    }
    // Each starts with thirteen units; the armies meet at the middle and fight at once.
    EXPECT_GT(game.units_at_end, 8) << game.outcome;
    EXPECT_LT(game.units_at_end, 8 * 13) << "no army fought:\n" << game.outcome;
}

}  // namespace
