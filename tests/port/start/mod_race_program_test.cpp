// The program with a mod race from the command line: `--mod demo-mod --race marshfolk --computer-race
// marshfolk` on the demo map gives the player and the computer the demo mod's Marshfolk (the computer's
// line in the mods' log), plays another game than the Velkar one, its replay played back with the same
// options gives every frame's state hash again, and the game saved on the way keeps its slots' races and
// the players' counts of the mod's unit types and loads as the game it was; a race no mod has is refused with
// its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

constexpr int kFrames = 1500;
// The Velkar games the mod's races are told apart from, as long as the first frames that show another
// game: the Marshfolk start otherwise, the Tidewright play as the Velkar until their first warp (frame 524).
constexpr int kMarshVelkarFrames = 240;
constexpr int kTideVelkarFrames  = 720;

class ModRaceProgram : public test_support::ModProgramStage {
protected:
    void game(const std::string& name, const std::string& races, int frames = kFrames) {
        const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        std::string       out;
        EXPECT_EQ(run_program(name,
                              "--mod demo-mod --map " + in_quotes(map) + " --computers 1 " + races +
                                  " --seed 3 --record " + std::to_string(frames) + "," +
                                  in_quotes(tmp_ / (name + ".rep")) + " --state-hashes " +
                                  in_quotes(tmp_ / (name + ".hashes")),
                              "", &out),
                  0)
            << out;
    }
    // The lines of a hashes file before its line `count`: the hashes of the first frames.
    static std::string first_lines(const std::string& text, int count) {
        size_t end = 0;
        for (int i = 0; i < count && end != std::string::npos; ++i) {
            end = text.find('\n', end);
            end = end == std::string::npos ? end : end + 1;
        }
        return text.substr(0, end);
    }
    // The Velkar game of its first `frames` frames, and that the game of `name` is another game in them
    // (which says more than that the two whole games differ).
    void expect_another_game_than_velkar(const std::string& name, int frames) {
        const std::string velkar = hashes("velkar");
        EXPECT_EQ(std::count(velkar.begin(), velkar.end(), '\n'), frames);
        EXPECT_NE(first_lines(hashes(name), frames), velkar);
    }
};

TEST_F(ModRaceProgram, TheModsRacePlaysFromTheCommandLineAndItsReplayAgrees) {
    game("velkar", "--race velkar --computer-race velkar", kMarshVelkarFrames);
    ASSERT_FALSE(hashes("velkar").empty());
    EXPECT_EQ(mods_log("velkar").find("is a computer of"), std::string::npos) << mods_log("velkar");

    game("marsh", "--race marshfolk --computer-race Marshfolk");
    ASSERT_FALSE(hashes("marsh").empty());
    EXPECT_NE(mods_log("marsh").find("is a computer of Marshfolk\n"), std::string::npos) << mods_log("marsh");
    expect_another_game_than_velkar("marsh", kMarshVelkarFrames);

    // A loaded mod's game is played under the program's own rules, so its replay is of the own form and
    // checks its own checkpoints as it plays; the hashes it writes of every frame are the game's again.
    std::string replayed;
    EXPECT_EQ(run_program("marsh",
                          "--mod demo-mod --replay " + in_quotes(tmp_ / "marsh.rep") + " --state-hashes " +
                              in_quotes(tmp_ / "replayed.hashes"),
                          "", &replayed),
              0)
        << replayed;
    EXPECT_TRUE(std::regex_search(replayed, std::regex("replay check: ([1-9][0-9]*) of \\1 frames' state "
                                                       "hashes equal\n")))
        << replayed;
    const std::string game_hashes = hashes("marsh");
    EXPECT_EQ(std::count(game_hashes.begin(), game_hashes.end(), '\n'), kFrames);
    EXPECT_EQ(hashes("replayed"), game_hashes);

    // Played back with a save at frame 120 added to its replay, the game is saved in the program's own form
    // with the slots' races, and it loads.
    std::string   saving       = read_text(tmp_ / "marsh.rep");
    const uint8_t save_chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,   0, 0, 0,
                                  4,   0,   0,   0,   4, 0, 0, 0, 120, 0, 0, 0};
    saving.append(reinterpret_cast<const char*>(save_chunk), sizeof save_chunk);
    ASSERT_TRUE(plat::write_file_atomic(tmp_ / "saving.rep", saving));
    const std::string temp = tmp_ / "temp/";
    ASSERT_TRUE(plat::create_directories(temp));
    std::string played;
    ASSERT_EQ(run_program("marsh", "--mod demo-mod --replay " + in_quotes(tmp_ / "saving.rep"),
                          "TMPDIR=" + in_quotes(temp), &played),
              0)
        << played;
    const std::vector<plat::DirEntry> made = plat::list_directory(temp);
    ASSERT_EQ(made.size(), 1u) << played;
    const std::string save = temp + made[0].name;
    EXPECT_NE(read_text(save).find("VQRA"), std::string::npos) << "the slots' races are kept";
    std::string loaded;
    EXPECT_EQ(run_program("marsh", "--mod demo-mod --load " + in_quotes(save) + " --record 240", "", &loaded),
              0)
        << loaded;
    // The loaded game is the game saved, to every domain of its state hash: the players' counts of the
    // mod's own unit types (the Marshfolk's runners) came back with it.
    EXPECT_NE(read_text(tmp_ / "marsh/vantrell_save.log")
                  .find("loaded at frame 120: the state is the game saved\n"),
              std::string::npos)
        << read_text(tmp_ / "marsh/vantrell_save.log");

    const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    std::string       refused;
    EXPECT_NE(run_program("none", "--map " + in_quotes(map) + " --race marshfolk", "", &refused), 0);
    EXPECT_NE(refused.find("--race \"marshfolk\": no such race (skor, velkar, aurelic, random or a race of "
                           "the loaded mod)"),
              std::string::npos)
        << "without the mod its race is no race: " << refused;
}

// The Tidewright warp their buildings in: played from the command line by the player and the computer, the
// game is another than the Velkar one and its replay gives every frame's state hash again.
TEST_F(ModRaceProgram, TheWarpRacePlaysFromTheCommandLineAndItsReplayAgrees) {
    game("velkar", "--race velkar --computer-race velkar", kTideVelkarFrames);
    game("tide", "--race tidewright --computer-race tidewright");
    ASSERT_FALSE(hashes("tide").empty());
    EXPECT_NE(mods_log("tide").find("is a computer of Tidewright\n"), std::string::npos) << mods_log("tide");
    expect_another_game_than_velkar("tide", kTideVelkarFrames);
    std::string replayed;
    EXPECT_EQ(run_program("tide",
                          "--mod demo-mod --replay " + in_quotes(tmp_ / "tide.rep") + " --state-hashes " +
                              in_quotes(tmp_ / "replayed.hashes"),
                          "", &replayed),
              0)
        << replayed;
    EXPECT_EQ(hashes("replayed"), hashes("tide"));
}

}  // namespace
