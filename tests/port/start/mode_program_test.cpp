// The program playing a game mode from its command line: the demo mode's game of a given seed and settings
// plays to its end by its rules, its replay played back by another process gives every frame's state hash
// again, and the replay is refused, with its reason and a failing exit, once the mode is gone or its data is
// another. A mode whose settings could not be kept in a replay is refused at the start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// Every name handed to these helpers is also a run's name, so one word ties together a run's
// command, its mods log and its hashes file.
class ModeProgram : public test_support::ModProgramStage {
protected:
    // The path comes back already quoted for the command line. The generate test builds the same
    // path without quotes to find it in the log, so the two must stay built alike.
    std::string map() const {
        return in_quotes(plat::classic_to_native(install_ + "/" + fixture::kDemoMapName));
    }
    // The text starts with a space so that it can be added straight after another argument. The
    // name must be the one later given to hashes(), which reads the file back.
    std::string hashes_option(const std::string& name) const {
        return " --state-hashes " + in_quotes(tmp_ / (name + ".hashes"));
    }
};

// The steps depend on their order: the first run writes mode.rep, the second plays it back, and
// the refusals then try the same file against a changed mods folder.
TEST_F(ModeProgram, AModeGamePlaysToItsEndAndItsReplayGivesItsHashesUntilTheModeIsGoneOrOther) {
    std::string out;
    // Two seeds are given apart: 3 for the game and 7 for the mode. The log lines checked below
    // must show the mode's 7. The check is an ASSERT because everything after it needs the replay
    // this run writes.
    ASSERT_EQ(
        run_program(
            "game",
            "--mod demo-mod --map " + map() +
                " --ums --seed 3 --mode demo-mode --mode-settings waves=5 --mode-seed 7 --record 30000," +
                in_quotes(tmp_ / "mode.rep") + hashes_option("game"),
            "", &out),
        0)
        << out;
    EXPECT_NE(out.find("the game ended at frame "), std::string::npos) << out;
    const std::string log = mods_log("game");
    // Only waves was given, so the other four settings must be filled in by the program. The same
    // full text is expected twice, first as read from the command line and then as the started
    // game has it.
    EXPECT_NE(log.find("modes: --mode demo-mode, settings "
                       R"({"difficulty":"normal","guards":true,"waves":5,"kinds":[],"roll":0})"
                       ", seed 7\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("modes: the game plays demo-mode, seed 7, settings "
                       R"({"difficulty":"normal","guards":true,"waves":5,"kinds":[],"roll":0})"
                       "\n"),
              std::string::npos)
        << log;
    // Two empty texts would compare equal further down, so the recorded game must have written
    // hashes before the comparison means anything.
    ASSERT_FALSE(hashes("game").empty());

    // This command names no mode, settings or mode seed. The mode the log reports for it can
    // therefore only have come out of the replay.
    ASSERT_EQ(run_program("replay",
                          "--mod demo-mod --replay " + in_quotes(tmp_ / "mode.rep") + hashes_option("replay"),
                          "", &out),
              0)
        << out;
    EXPECT_EQ(hashes("replay"), hashes("game")) << "the replay plays the mode as the game did";
    EXPECT_NE(mods_log("replay").find("modes: the game plays demo-mode, seed 7, settings "),
              std::string::npos);

    struct Refusal {
        const char*                             name;
        // The folder's path ends in "/", so the changes below add "demo-mode" to it directly.
        std::function<void(const std::string&)> change;  // of the mods folder
        // Only the words after "cannot be played: " stand here; the check in the loop puts the
        // replay's path in front and a newline behind, so the reason must end its line.
        std::string                             reason;
    };
    // The first row's removal must not reach the second: without a demo-mode folder the second
    // row's stream would not open and would change nothing. The rows therefore run under different
    // names.
    const std::vector<Refusal> refusals = {
        {"gone", [](const std::string& mods) { std::filesystem::remove_all(mods + "demo-mode"); },
         "it was played with the game mode demo-mode, which is not installed"},
        {"other",
         [](const std::string& mods) {
             // A space after the JSON leaves its meaning the same and changes only the bytes, so
             // the refusal shows that the mode's data is compared by bytes. The unnamed stream
             // closes at the end of the statement, before the program starts.
             std::ofstream(mods + "demo-mode/data/types.json", std::ios::app) << " ";
         },
         "it was played with other data of the game mode demo-mode"},
    };
    for (const Refusal& r : refusals) {
        const int code = run_program(r.name, "--mod demo-mod --replay " + in_quotes(tmp_ / "mode.rep"), "",
                                     &out, r.change);
        // EXPECT rather than ASSERT lets the second refusal run and report even when the first one
        // fails.
        EXPECT_NE(code, 0) << r.name << "\n" << out;
        // The / binds tighter than the +, so the path is joined first and then set between the two
        // pieces of text.
        EXPECT_NE(out.find("the replay \"" + tmp_ / "mode.rep" + "\" cannot be played: " + r.reason + "\n"),
                  std::string::npos)
            << r.name << "\n"
            << out;
    }
}

TEST_F(ModeProgram, AModesGenerateReadsTheGamesMapAndAnotherProcessRollsTheSameRun) {
    // The demo mode's generate walks from the map's first start to each computer's: the map is read for it,
    // and a second process of the same command reads it alike, rolls the same run and plays the same game.
    const std::string command =
        "--mod demo-mod --map " + map() + " --ums --seed 3 --mode demo-mode --mode-seed 7";
    std::string out;
    // Both runs must be over before anything is compared. Their commands differ just in the names
    // of the files they write, so a difference in the logs or hashes comes from the processes
    // themselves.
    for (const char* name : {"first", "second"}) {
        ASSERT_EQ(run_program(name,
                              command + " --record 600," + in_quotes(tmp_ / (std::string(name) + ".rep")) +
                                  hashes_option(name),
                              "", &out),
                  0)
            << out;
    }
    // Picks out the log lines about reading the map, loading the mode and rolling the run, in the
    // order they were written. Other lines are left out of the comparison.
    auto lines_of = [&](const std::string& name) {
        std::string        kept;
        std::istringstream in(mods_log(name));
        for (std::string line; std::getline(in, line);) {
            if (line.find("modes: the map ") != std::string::npos ||
                line.find(" loaded, ") != std::string::npos ||
                line.find("modes: the run is rolled") != std::string::npos) {
                // What stands before "modes: " is cut off, since the time a line was written
                // differs between two runs.
                kept += line.substr(line.find("modes: ")) + "\n";
            }
        }
        return kept;
    };
    const std::string first = lines_of("first");
    EXPECT_NE(first.find("modes: the map " + plat::classic_to_native(install_ + "/" + fixture::kDemoMapName) +
                         " read: 2 starts, 4 resource clusters\n"),
              std::string::npos)
        << mods_log("first");
    // Two guards, and a run that holds each post's walk from the first start (0 and 56 tiles).
    EXPECT_NE(first.find("modes: demo-mode loaded, "), std::string::npos) << first;
    // The kept lines include the number of records and the run's size in bytes, so a run that
    // rolled differently can show here before any hash does.
    EXPECT_EQ(lines_of("second"), first);
    ASSERT_FALSE(hashes("first").empty());
    EXPECT_EQ(hashes("second"), hashes("first"));
}

// An unknown mode is no failure: the program logs it, plays the game without a mode and exits with
// 0. A mode that is installed but cannot be kept in a replay ends the program instead, as the next
// test shows.
TEST_F(ModeProgram, AModeTheCommandLineNamesThatIsNotInstalledGivesAGameWithoutOne) {
    std::string out;
    ASSERT_EQ(run_program("none",
                          "--map " + map() + " --ums --seed 3 --mode no-such-mode --mode-seed 7 --record 30",
                          "", &out),
              0)
        << out;
    const std::string log = mods_log("none");
    EXPECT_NE(log.find("modes: --mode no-such-mode names no installed mode\n"), std::string::npos) << log;
    // The line that a started game writes about its mode must be missing, which tells a game
    // without a mode from one that merely logged the unknown name.
    EXPECT_EQ(log.find("modes: the game plays "), std::string::npos) << log;
}

// In the compact form the first test's log shows, one setting such as "setting_0":123456789 takes
// 21 bytes. Forty of them take at least 840, well over the 515 a replay holds, so the count and
// the long names and values matter here.
TEST_F(ModeProgram, AModeWhoseSettingsPassWhatAReplayHoldsIsRefusedAtTheStart) {
    std::string settings;
    for (int i = 0; i < 40; ++i) {
        // The comma goes before every entry but the first, since JSON allows none after the last.
        // The first raw string stops inside the id's quotes, the number follows, and the next raw
        // string opens with the closing quote.
        settings += std::string(i == 0 ? "" : ",") + R"({"id": "setting_)" + std::to_string(i) +
                    R"(", "kind": "number", "name": "A", "min": 0, "max": 999999999, "base": 123456789})";
    }
    // The closing "]}}" ends the settings list, the mode object and the manifest, in that order.
    const std::string manifest = R"({"id": "wide-mode", "name": "Wide Mode", "version": "1", "kind": "mode",
        "mode": {"line": "Forty settings.", "settings": [)" +
                                 settings + "]}}";
    std::string out;
    // No --mode-settings is given: the base values alone must already be too long for a replay.
    const int   code = run_program("wide", "--map " + map() + " --ums --seed 3 --mode wide-mode", "", &out,
                                   [&](const std::string& mods) {
                                     // The folder has to exist before the stream can create a file
                                     // in it. A failed ASSERT here leaves only the lambda; the
                                     // program still runs, and the test is marked as failed.
                                     ASSERT_TRUE(plat::create_directories(mods + "wide-mode/"));
                                     std::ofstream(mods + "wide-mode/mod.json") << manifest;
                                 });
    EXPECT_NE(code, 0) << out;
    // The size itself is left out of both searches, so the manifest's wording may change while the
    // limit of 515 stays checked.
    EXPECT_NE(out.find("modes: wide-mode's settings take "), std::string::npos) << out;
    EXPECT_NE(out.find(" bytes, more than a replay holds (515)"), std::string::npos) << out;
    EXPECT_EQ(out.find("the game ended at frame "), std::string::npos) << out;
}

TEST_F(ModeProgram, ASavedModeGameLoadedInAnotherProcessGoesOnWithTheUnsavedGamesHashes) {
    // The mode game recorded for 240 frames, then played back with a save frame at 120 added to its replay:
    // the playback saves the game there, which a fresh process loads and plays on.
    std::string out;
    ASSERT_EQ(run_program("game",
                          "--mod demo-mod --map " + map() +
                              " --ums --seed 3 --mode demo-mode --mode-seed 7 --record 240," +
                              in_quotes(tmp_ / "mode.rep") + hashes_option("game"),
                          "", &out),
              0)
        << out;
    std::string   saving       = read_text(tmp_ / "mode.rep");
    const uint8_t save_chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,   0, 0, 0,
                                  4,   0,   0,   0,   4, 0, 0, 0, 120, 0, 0, 0};
    // The length is passed because the chunk contains zero bytes; an append without it would stop
    // at the first one.
    saving.append(reinterpret_cast<const char*>(save_chunk), sizeof save_chunk);
    // The longer replay goes to a file of its own, and mode.rep stays as it was recorded.
    ASSERT_TRUE(plat::write_file_atomic(tmp_ / "saving.rep", saving));
    // The playback gets an empty folder of its own as TMPDIR, so whatever is found there
    // afterwards was made by that run.
    const std::string temp = tmp_ / "temp/";
    ASSERT_TRUE(plat::create_directories(temp));
    ASSERT_EQ(run_program("saving", "--mod demo-mod --replay " + in_quotes(tmp_ / "saving.rep"),
                          "TMPDIR=" + in_quotes(temp), &out),
              0)
        << out;
    std::vector<std::string> made;
    for (const plat::DirEntry& e : plat::list_directory(temp)) {
        made.push_back(e.name);
    }
    // Later steps use made[0] as the save, so there must be one entry and no other that could be
    // mistaken for it.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(read_text(temp + made[0]).find("VQMD"), std::string::npos) << "the save keeps the game's mode";
    // Neither a map nor a mode is named: both have to come from the save.
    ASSERT_EQ(run_program("loaded",
                          "--mod demo-mod --load " + in_quotes(temp + made[0]) + " --record 240" +
                              hashes_option("loaded"),
                          "", &out),
              0)
        << out;
    EXPECT_NE(mods_log("loaded").find("modes: the game plays demo-mode, seed 7, settings "),
              std::string::npos)
        << mods_log("loaded");
    const std::string unsaved = hashes("game");
    size_t            at      = 0;
    for (int line = 0; line < 120 && at != std::string::npos; ++line) {
        at = unsaved.find('\n', at) + 1;
    }
    // A position at the very end would make the expected rest empty, and an empty result from the
    // loaded game would then match it.
    ASSERT_FALSE(hashes("loaded").empty());
    EXPECT_EQ(hashes("loaded"), unsaved.substr(at)) << "the loaded game goes on as the game never saved";

    // The save is refused as its replay is, once its mode is gone or its data is other, and nothing of it
    // plays.
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> changes = {
        {"it was played with the game mode demo-mode, which is not installed",
         [](const std::string& mods) { std::filesystem::remove_all(mods + "demo-mode"); }},
        {"it was played with other data of the game mode demo-mode",
         [](const std::string& mods) {
             std::ofstream(mods + "demo-mode/data/types.json", std::ios::app) << " ";
         }},
    };
    int n = 0;
    for (const auto& [reason, change] : changes) {
        // The reason is a whole sentence and unfit for a run's name, so the runs are called
        // refused-0 and refused-1.
        const std::string name = "refused-" + std::to_string(n++);
        const int         code = run_program(
                    name, "--mod demo-mod --load " + in_quotes(temp + made[0]) + " --record 240", "", &out, change);
        EXPECT_NE(code, 0) << reason << "\n" << out;
        // The search stops after "cannot " so that the words up to the colon stay free. The reason
        // is then looked for from this position on, which ties it to this message.
        const size_t at_line = out.find("the saved game \"" + temp + made[0] + "\" cannot ");
        ASSERT_NE(at_line, std::string::npos) << reason << "\n" << out;
        EXPECT_NE(out.find(": " + reason + "\n", at_line), std::string::npos) << out;
        EXPECT_EQ(out.find("the game ended at frame "), std::string::npos) << reason << "\n" << out;
    }
}

TEST_F(ModeProgram, TheHelpOffersTheModeOptionsAsOptionsThatPlay) {
    std::string out;
    ASSERT_EQ(run_program("help", "--help", "", &out), 0) << out;
    for (const char* name : {"--mode ", "--mode-settings ", "--mode-seed "}) {
        // The newline and two spaces find the option where its own help line starts, not where
        // another text mentions it. The space after the name keeps "--mode " from matching
        // "--mode-seed ".
        const size_t at = out.find(std::string("\n  ") + name);
        ASSERT_NE(at, std::string::npos) << name << "\n" << out;
        // Cuts out the one line without its newlines: with the match at 10 and the next newline at
        // 50, it takes 39 characters from 11 on.
        const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
        EXPECT_EQ(line.find("waits for"), std::string::npos) << line;
        EXPECT_EQ(line.find("not built"), std::string::npos) << line;
    }
}

}  // namespace
