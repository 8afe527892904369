// The program with a mod, as tools/run-demo starts it: `--mod demo-mod` logs the success line and each mode
// of the mods folder, listed or left out, once, plays the demo game under the program's own rules with other
// per-frame state hashes than the classic one and its scripts' failing game tick in the mods log until its
// script ends the game with the winner it drew (its set-up finding no mode for it), and its replay played
// back with the same `--mod` gives every hash again; `--mod broken-mod` and `--mod broken-script-mod` (a
// script that does not compile) say why they do not load and end the run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_mods.h"

namespace {

constexpr int kFrames = 2000;

class ModProgram : public test_support::ModProgramStage {
protected:
    // run: the program's output, or the empty text when it ended with a fault.
    std::string run(const std::string& name, const std::string& options, const std::string& environment) {
        std::string out;
        const int   code = run_program(name, options, environment, &out);
        EXPECT_EQ(code, 0) << name << ":\n" << out;
        return out;
    }
    std::string game(const std::string& name, const std::string& mod) {
        const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        return run(name,
                   mod + " --map " + in_quotes(map) + " --ums --seed 3 --record " + std::to_string(kFrames) +
                       "," + in_quotes(tmp_ / (name + ".rep")) + " --state-hashes " +
                       in_quotes(tmp_ / (name + ".hashes")),
                   "");
    }
};

TEST_F(ModProgram, TheDemoModChangesTheGameItsReplayAgreesAndABrokenModEndsTheRun) {
    game("classic", "");
    ASSERT_FALSE(hashes("classic").empty());

    const std::string demo_out = game("demo", "--mod demo-mod");
    EXPECT_NE(
        mods_log("demo").find("mods: demo-mod's data: 8 units, 0 weapons, 1 flingy, 1 sprites, 1 images, "
                              "3 orders, 1 techs, 0 upgrades, 3 sounds, 0 portraits, 4 scripts, 2 races, "
                              "17 edits\n"),
        std::string::npos)
        << mods_log("demo");
    // The installed modes are read as the mod's data loads: each mode listed or left out is told once.
    const std::string modes_log = mods_log("demo");
    for (const std::string& line : {
             std::string(
                 "modes: demo-mode, 5 settings, 2 presets, 2 to 8 players, listed as Guarded Game (GG) and "
                 "played as type 10\n"),
             std::string(
                 "modes: needy-mode, 0 settings, 0 presets, 2 to 4 players, listed as Needy Mode (Needy "
                 "Mode) and played as type 2 (not available)\n"),
             std::string(
                 "modes: broken-mode is left out: a setting of rounds takes a min at or below its max and "
                 "a step above 0\n"),
             std::string(
                 "modes: kindless-mode says \"kind\": \"mode\" and has no \"mode\" block, so it is left "
                 "out\n"),
             std::string("modes: ") + fixture::kLongIdModeFolder +
                 " is left out: its id is longer than 63 bytes, which a replay cannot hold\n",
         }) {
        const size_t at = modes_log.find(line);
        EXPECT_NE(at, std::string::npos) << line << modes_log;
        EXPECT_EQ(modes_log.find(line, at + 1), std::string::npos) << line;
    }
    ASSERT_FALSE(hashes("demo").empty());
    EXPECT_NE(hashes("demo"), hashes("classic"));
    // The mod's director ends the game at its frame 1680 (the run's frame 1679) with the computer it drew as
    // the winner, the other computer and the watching seat beaten.
    EXPECT_NE(demo_out.find("the game ended at frame 1679 "), std::string::npos) << demo_out;
    const std::regex winner("player ([23]) \\([A-Za-z]+, computer\\): victory, ");
    std::smatch      won;
    ASSERT_TRUE(std::regex_search(demo_out, won, winner)) << demo_out;
    // What the director's script printed reached the scripts' file in the data folder, the winner it drew
    // the one the game ended with.
    const std::string printed = read_text(tmp_ / "demo/vantrell_scripts.log");
    EXPECT_NE(printed.find("frame 1680: the winner is player " + std::to_string(std::stoi(won[1].str()) - 1) +
                           " after "),
              std::string::npos)
        << printed.substr(0, 2000);
    EXPECT_NE(printed.find(": director "), std::string::npos) << printed.substr(0, 2000);
    EXPECT_TRUE(std::regex_search(demo_out, std::regex("player [23] \\([A-Za-z]+, computer\\): defeat, ")))
        << demo_out;
    // The mod's game tick fails on every 24th frame from the 24th; each failure is one line of the log.
    const std::string demo_log = mods_log("demo");
    for (const char* line :
         {"scripts: frame 23: scripts/b.lua:3: the clock has no hands at frame 23 (game tick, tick)\n",
          "scripts: frame 47: scripts/b.lua:3: the clock has no hands at frame 47 (game tick, tick)\n"}) {
        EXPECT_NE(demo_log.find(line), std::string::npos) << line << demo_log;
    }
    size_t ticks = 0;
    for (size_t at = demo_log.find("(game tick, tick)\n"); at != std::string::npos;
         at        = demo_log.find("(game tick, tick)\n", at + 1)) {
        ++ticks;
    }
    EXPECT_EQ(ticks, static_cast<size_t>(1680 / 24));
    // The game has no mode: it is played on the mod's data alone, and no mode's run is rolled for it.
    EXPECT_EQ(demo_log.find("modes: the run is rolled"), std::string::npos) << demo_log;
    EXPECT_EQ(demo_log.find(" loaded, "), std::string::npos) << demo_log;
    // A loaded mod's game is played under the program's own rules, so its replay is of the own form and
    // checks its own checkpoints as it plays. Another process plays the game again from it: the hashes it
    // writes of every frame are the game's again, and so are the lines of its scripts and the end.
    const std::string replayed = run("replayed",
                                     "--mod demo-mod --replay " + in_quotes(tmp_ / "demo.rep") +
                                         " --state-hashes " + in_quotes(tmp_ / "replayed.hashes"),
                                     "");
    EXPECT_TRUE(std::regex_search(replayed, std::regex("replay check: ([1-9][0-9]*) of \\1 frames' state "
                                                       "hashes equal\n")))
        << replayed;
    const std::string game_hashes = hashes("demo");
    EXPECT_EQ(std::count(game_hashes.begin(), game_hashes.end(), '\n'), 1679);
    EXPECT_EQ(hashes("replayed"), game_hashes);
    EXPECT_NE(replayed.find(won.str()), std::string::npos) << replayed;
    EXPECT_EQ(script_lines(demo_log).size(), ticks);
    EXPECT_EQ(script_lines(mods_log("replayed")), script_lines(demo_log));

    // A mod named on the command line that does not load, or that names no mod of the folder, ends the run:
    // the game must not quietly be another than the one asked for. The mods log and standard error say why.
    struct Refused {
        const char* name;
        const char* mod;
        std::string logged;
        std::string said;
    };
    const Refused refused[] = {
        {"broken", "broken-mod",
         "mods: broken-mod's data does not load: in Broken Base, which it depends on: types.json does not "
         "read: ",
         "--mod broken-mod: the mod's data does not load: in Broken Base, which it depends on: "},
        // A script that does not compile: the line names the file and the line.
        {"broken-script", "broken-script-mod",
         "mods: broken-script-mod's data does not load: scripts/x.lua:7: ",
         "--mod broken-script-mod: the mod's data does not load: scripts/x.lua:7: "},
        {"absent", "absent-mod", "mods: --mod absent-mod names no mod in " + tmp_ / "absent/mods",
         "--mod absent-mod names no mod in " + tmp_ / "absent/mods"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.mod);
        const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        std::string       out;
        const int         code =
            run_program(r.name,
                        std::string("--mod ") + r.mod + " --map " + in_quotes(map) +
                            " --ums --seed 3 --record " + std::to_string(kFrames),
                        "VANTRELL_STATE_HASHES=" + in_quotes(tmp_ / (std::string(r.name) + ".hashes")), &out);
        EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 1) << code << "\n" << out;
        EXPECT_NE(mods_log(r.name).find(r.logged), std::string::npos) << mods_log(r.name);
        EXPECT_NE(out.find(r.said), std::string::npos) << out;
        EXPECT_EQ(out.find("the game ended"), std::string::npos) << out;
        EXPECT_EQ(hashes(r.name), "") << "no game was played";
    }
}

}  // namespace
