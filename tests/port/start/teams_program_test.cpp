// The program as a child: `--teams` and `--starts` seat the players of a direct start where the plan puts
// them, on its teams' forces and alliances under the program's rules; each such game's replay gives its every
// frame again, a saved one goes on as it would have, and lists the game could not play as written are
// refused with their reason.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/installed_program.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using Finished = test_support::ProgramFinished;
using test_support::rules_line;

// Long enough for the towns to begin and the first fights to be ordered; short enough for the sanitizer
// build. The map of 1,024 tiles a side costs far more a frame.
constexpr int kFrames      = 600;
constexpr int kLargeFrames = 160;

class TeamsProgram : public test_support::InstalledProgramTest {};

// Eight players in two teams of four, each at the start the list gives it: the person (Velkar, the
// computers Skor) at start 5, so it plays as player 6. The teams are the slots' forces before the placement
// moves them; the rules carry the team plan's bit, and the replay plays under it again.
TEST_F(TeamsProgram, TwoTeamsOfFourPlayFromTheirStartsAndTheReplayGivesEveryFrameAgain) {
    const Recorded game =
        record("eight",
               {"--map", map(fixture::kEightMapName), "--computers", "7", "--race", "velkar",
                "--computer-race", "skor", "--teams", "1,1,1,1,2,2,2,2", "--starts", "5,1,2,3,4,0,6,7"},
               {}, kFrames);
    EXPECT_EQ(game.rules, "own rules, flags word 0x062, no mod content");
    const std::string front = log("vantrell_front.log");
    for (int slot = 0; slot < 8; ++slot) {
        const std::string line = "front: teams: slot " + std::to_string(slot) + ", type " +
                                 (slot == 0 ? "2" : "5") + ", team " + (slot < 4 ? "1" : "2") + "\n";
        EXPECT_NE(front.find(line), std::string::npos) << line << front;
    }
    EXPECT_NE(game.out.find("player 6 (Velkar, human, playing here): playing"), std::string::npos)
        << game.out;
    EXPECT_EQ(std::count(game.out.begin(), game.out.end(), '\n') > 8, true);
    for (int player = 1; player <= 8; ++player) {
        if (player != 6) {
            EXPECT_NE(game.out.find("player " + std::to_string(player) + " (Skor, computer): playing"),
                      std::string::npos)
                << game.out;
        }
    }
    const Recorded again = play(game, "eight-again");
    EXPECT_EQ(again.rules, "own rules as recorded, flags word 0x062, no mod content");
    EXPECT_EQ(test_support::read_text(again.hashes), test_support::read_text(game.hashes))
        << "the replay's frames are not the game's";
    // The same players without the plan play another game: the plan reaches the frames.
    const Recorded plain = record("plain",
                                  {"--map", map(fixture::kEightMapName), "--computers", "7", "--race",
                                   "velkar", "--computer-race", "skor"},
                                  {}, kFrames);
    EXPECT_EQ(plain.rules, "own rules, flags word 0x060, no mod content");
    EXPECT_NE(test_support::read_text(plain.hashes), test_support::read_text(game.hashes));
}

// Sixty-four computers in two teams of 32 on the map of 64 starts: the watching seat's computer heads the
// list, and the replay plays every frame again.
TEST_F(TeamsProgram, SixtyFourComputersInTwoHalvesReplayAlike) {
    std::string teams;
    for (int i = 0; i < 64; ++i) {
        teams += (i == 0 ? "" : ",") + std::string(i < 32 ? "1" : "2");
    }
    const Recorded game =
        record("halves", {"--map", map(fixture::kSixtyFourMapName), "--computers", "64", "--teams", teams},
               {}, kLargeFrames);
    EXPECT_EQ(game.rules, "own rules, flags word 0x062, no mod content");
    const std::string front = log("vantrell_front.log");
    EXPECT_EQ(std::count(front.begin(), front.end(), '\n') >= 64, true);
    EXPECT_NE(front.find("front: teams: slot 64, type 5, team 2\n"), std::string::npos) << front;
    EXPECT_NE(front.find("front: teams: slot 1, type 5, team 1\n"), std::string::npos) << front;
    const Recorded again = play(game, "halves-again");
    EXPECT_EQ(test_support::read_text(again.hashes), test_support::read_text(game.hashes))
        << "the replay's frames are not the game's";
}

// A team game saved at frame 120 loads in another run and goes on with the hashes of the game never saved.
TEST_F(TeamsProgram, ASavedTeamGameGoesOnWithTheUnsavedHashes) {
    const Recorded game         = record("saved",
                                         {"--map", map(fixture::kEightMapName), "--computers", "3", "--teams",
                                          "1,2,1,2", "--starts", "0,1,2,3"},
                                         {}, 240);
    std::string    saving       = test_support::read_text(game.replay);
    const uint8_t  save_chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,   0, 0, 0,
                                   4,   0,   0,   0,   4, 0, 0, 0, 120, 0, 0, 0};
    saving.append(reinterpret_cast<const char*>(save_chunk), sizeof save_chunk);
    ASSERT_TRUE(plat::write_file_atomic(tmp_.path() + "saving.rep", saving));
    const std::string temp = tmp_.path() + "temp/";
    ASSERT_TRUE(plat::create_directories(temp));
    const Finished played = run({"--replay", tmp_.path() + "saving.rep"}, {"TMPDIR=" + temp});
    ASSERT_EQ(played.code, 0) << played.out << played.err;
    std::vector<std::string> made;
    for (const plat::DirEntry& e : plat::list_directory(temp)) {
        made.push_back(e.name);
    }
    ASSERT_EQ(made.size(), 1u);
    const std::string loaded_hashes = tmp_.path() + "loaded.hashes";
    const Finished    loaded =
        run({"--load", temp + made[0], "--record", "240", "--state-hashes", loaded_hashes});
    ASSERT_EQ(loaded.code, 0) << loaded.out << loaded.err;
    EXPECT_EQ(rules_line(log("vantrell_startup.log")),
              "own rules as recorded, flags word 0x062, no mod content");
    const std::vector<std::string> unsaved = test_support::text_lines(test_support::read_text(game.hashes));
    ASSERT_EQ(unsaved.size(), 240u);
    EXPECT_EQ(test_support::text_lines(test_support::read_text(loaded_hashes)),
              std::vector<std::string>(unsaved.begin() + 120, unsaved.end()));
}

TEST_F(TeamsProgram, ListsTheGameCannotPlayAsWrittenAreRefusedWithTheirReason) {
    const struct Case {
        std::vector<std::string> options;
        const char*              reason;
    } cases[] = {
        {{"--teams", "1,x"}, "--teams \"1,x\": cannot read \"x\""},
        {{"--teams", "1,70"}, "team 70 is none of 0 (no team) to 65"},
        {{"--computers", "1", "--teams", "1,1,2"}, "3 numbers for a game of 2 players"},
        {{"--starts", "2,2"}, "start 2 is given twice"},
        {{"--starts", "11"}, "start 11 is none of 0 to 64"},
        {{"--ums", "--teams", "1,2"}, "keeps the map's forces and starts"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = {"--map", map(fixture::kEightMapName), "--record", "24"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const Finished f = run(options);
        SCOPED_TRACE(c.reason);
        EXPECT_NE(f.code, 0) << f.out;
        EXPECT_NE(f.err.find(c.reason), std::string::npos) << f.err;
        EXPECT_EQ(f.out.find("the frame cap was reached"), std::string::npos) << "a refused game played";
    }
}

}  // namespace
