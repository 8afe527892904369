// The program as a child: `--rules` and the environment reach the game's rules decision, its replay keeps
// what was decided, and playing the replay back under another option or environment gives the recorded
// game's every frame again.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/replay/port_state_hash.h"
#include "tests/support/build_paths.h"
#include "tests/support/installed_program.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using Finished = test_support::ProgramFinished;
using test_support::rules_line;

// Long enough for the towns to gather and build; short enough for the sanitizer build.
constexpr int kFrames = 900;
// The map of 1,024 tiles a side costs far more a frame.
constexpr int kLargeFrames = 240;

// The capacities the state dump names ("units 1700", ...), read into a table by name.
std::map<std::string, std::string> capacities_of(const std::string& text) {
    std::map<std::string, std::string> found;
    size_t                             at = 0;
    while (at < text.size()) {
        const size_t end   = std::min(text.find('\n', at), text.size());
        const size_t blank = text.find(' ', at);
        if (blank < end) {
            found[text.substr(at, blank - at)] = text.substr(blank + 1, end - blank - 1);
        }
        at = end + 1;
    }
    return found;
}

class RulesProgram : public test_support::InstalledProgramTest {
protected:
    Recorded record(const std::string& name, std::vector<std::string> options,
                    const std::vector<std::string>& env = {}, int frames = kFrames) {
        return InstalledProgramTest::record(name, std::move(options), env, frames);
    }
};

// The demo game with `--rules own` plays the program's rules, with `--rules CLASSIC` (any case) the classic
// ones, as it does without the option: games whose frames part from the first. Each replay, played without
// the option or with the other one, plays its own game again frame by frame.
TEST_F(RulesProgram, TheOptionChoosesTheRulesAndEachReplayKeepsItsOwn) {
    const std::vector<std::string> demo = {"--map", map(fixture::kDemoMapName), "--ums"};
    auto                           with = [&demo](const char* rules) {
        std::vector<std::string> options = demo;
        options.insert(options.end(), {"--rules", rules});
        return options;
    };
    const Recorded own      = record("own", with("own"));
    const Recorded classic  = record("classic", with("CLASSIC"));
    const Recorded unchosen = record("unchosen", demo);
    EXPECT_EQ(own.rules, "own rules, flags word 0x060, no mod content");
    EXPECT_EQ(classic.rules, "classic rules, flags word 0x060, no mod content");
    EXPECT_EQ(unchosen.rules, "own rules, flags word 0x060, no mod content");
    EXPECT_EQ(test_support::read_text(unchosen.hashes), test_support::read_text(own.hashes))
        << "rules nobody chose are the program's own";
    EXPECT_NE(test_support::read_text(own.hashes).substr(0, 40),
              test_support::read_text(classic.hashes).substr(0, 40))
        << "the two rules play the same first frame";

    const struct {
        const Recorded*          game;
        const char*              name;
        std::vector<std::string> options;
        const char*              rules;
    } plays[] = {
        {&own, "own played", {}, "own rules as recorded, flags word 0x060, no mod content"},
        {&own,
         "own played with --rules classic",
         {"--rules", "classic"},
         "own rules as recorded, flags word 0x060, no mod content"},
        // The classic game's replay has the classic form, which carries no rules: the classic rules, word 0.
        {&classic, "classic played", {}, "classic rules as recorded, flags word 0x000, no mod content"},
        {&classic,
         "classic played with the program's rules asked for",
         {"--rules", "own"},
         "classic rules as recorded, flags word 0x000, no mod content"},
    };
    for (const auto& p : plays) {
        SCOPED_TRACE(p.name);
        const Recorded played = play(*p.game, p.name, p.options);
        EXPECT_EQ(played.rules, p.rules);
        EXPECT_EQ(test_support::read_text(played.hashes), test_support::read_text(p.game->hashes))
            << "the replay's frames are not the recorded game's";
    }
}

// Computer levels chosen put a game asked to play the classic rules under the program's own, with the
// levels bit, and the levels act: the computer players' log names the level of the seat.
TEST_F(RulesProgram, ChosenLevelsPlayUnderTheProgramsRulesAndAct) {
    const Recorded game =
        record("levels", {"--map", map(fixture::kDemoMapName), "--rules", "classic", "--ai-levels", "vv"});
    EXPECT_EQ(game.rules, "own rules, flags word 0x064, no mod content");
    const std::string ai = log("vantrell_ai.log");
    EXPECT_NE(ai.find("with levels"), std::string::npos) << ai;
    EXPECT_NE(ai.find(": Cheater: vision, "), std::string::npos) << ai;
    const Recorded played = play(game, "levels played");
    EXPECT_EQ(played.rules, "own rules as recorded, flags word 0x064, no mod content");
    EXPECT_EQ(test_support::read_text(played.hashes), test_support::read_text(game.hashes));
}

// The path budget's environment is read once, when the game starts: a game recorded with
// VANTRELL_PATH_BUDGET=117 on a map of 1,024 tiles a side and played without it, or the other way round,
// searches its paths as it was recorded.
TEST_F(RulesProgram, ThePathBudgetOfTheEnvironmentTravelsWithTheReplay) {
    const std::vector<std::string> large = {"--map", map(fixture::kSixtyFourMapName), "--computers", "2"};
    const Recorded budget = record("budget", large, {"VANTRELL_PATH_BUDGET=117"}, kLargeFrames);
    // A map of this size makes the game extended, whose replay is of the program's form and names its rules.
    EXPECT_EQ(budget.rules, "own rules, flags word 0x061, no mod content");
    const Recorded plain = record("plain", large, {"VANTRELL_PATH_BUDGET=117 "}, kLargeFrames);
    EXPECT_EQ(plain.rules, "own rules, flags word 0x060, no mod content") << "\"117 \" is not \"117\"";

    const Recorded budget_played = play(budget, "budget played");
    EXPECT_EQ(budget_played.rules, "own rules as recorded, flags word 0x061, no mod content");
    EXPECT_EQ(test_support::read_text(budget_played.hashes), test_support::read_text(budget.hashes));
    const Recorded plain_played = play(plain, "plain played", {}, {"VANTRELL_PATH_BUDGET=117"});
    EXPECT_EQ(plain_played.rules, "own rules as recorded, flags word 0x060, no mod content");
    EXPECT_EQ(test_support::read_text(plain_played.hashes), test_support::read_text(plain.hashes));
}

// The state dump names the tables the game was set up with: the demo game under the classic rules has the
// classic table set, under the program's rules the largest unit table and the tables that follow it.
TEST_F(RulesProgram, TheStateDumpNamesTheTablesEachRulesSetUp) {
    const struct {
        const char*                        rules;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"classic",
         {{"units", "1700"},
          {"sprites", "2500"},
          {"images", "5000"},
          {"bullets", "100"},
          {"thingies", "500"},
          {"order_nodes", "2000"},
          {"path_records", "1024"},
          {"unit_id_bits", "11"},
          {"ai_unit_pool", "1000"},
          {"ai_town_pool", "100"},
          {"position_mask", "0xffff"}}},
        {"own",
         {{"units", "262144"},
          {"sprites", "385506"},
          {"images", "771012"},
          {"bullets", "15421"},
          {"thingies", "77102"},
          {"order_nodes", "308405"},
          {"path_records", "262144"},
          {"unit_id_bits", "24"},
          {"ai_unit_pool", "262144"},
          {"ai_town_pool", "15421"},
          {"position_mask", "0xffff"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        const std::string folder = tmp_.path() + c.rules + "-dump/";
        ASSERT_TRUE(plat::create_directories(folder));
        const Finished f = run({"--map", map(fixture::kDemoMapName), "--ums", "--rules", c.rules, "--seed",
                                "3", "--record", "20", "--sync-dump", "10," + folder});
        ASSERT_EQ(f.code, 0) << f.out << f.err;
        const std::map<std::string, std::string> found =
            capacities_of(test_support::read_text(folder + "live" + kDumpCapacitiesSuffix));
        for (const auto& [name, value] : c.expected) {
            EXPECT_EQ(found.count(name) != 0 ? found.at(name) : "(none)", value) << name;
        }
    }
}

// A game of the program's rules saved at frame 120 loads in another run of the program, which asks for no
// rules: the save brings its own, the loaded state is the one saved, and every frame after it hashes as the
// game that was never saved.
TEST_F(RulesProgram, AnOwnRulesSaveLoadsInAnotherRunAndGoesOnWithTheUnsavedHashes) {
    const Recorded game =
        record("saved", {"--map", map(fixture::kDemoMapName), "--ums", "--rules", "own"}, {}, 240);
    ASSERT_EQ(game.rules, "own rules, flags word 0x060, no mod content");
    // The replay played back with one save frame added to its SAVE chunk saves the game there, into the
    // temporary folder.
    std::string   saving       = test_support::read_text(game.replay);
    const uint8_t save_chunk[] = {'S', 'A', 'V', 'E', 1, 0, 0, 0, 1,   0, 0, 0,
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
    const std::string save = temp + made[0];

    const std::string loaded_hashes = tmp_.path() + "loaded.hashes";
    const Finished    loaded = run({"--load", save, "--record", "240", "--state-hashes", loaded_hashes});
    ASSERT_EQ(loaded.code, 0) << loaded.out << loaded.err;
    EXPECT_EQ(rules_line(log("vantrell_startup.log")),
              "own rules as recorded, flags word 0x060, no mod content");
    EXPECT_NE(log("vantrell_save.log").find("loaded at frame 120: the state is the game saved\n"),
              std::string::npos)
        << log("vantrell_save.log");
    const std::vector<std::string> unsaved = test_support::text_lines(test_support::read_text(game.hashes));
    ASSERT_EQ(unsaved.size(), 240u);
    EXPECT_EQ(test_support::text_lines(test_support::read_text(loaded_hashes)),
              std::vector<std::string>(unsaved.begin() + 120, unsaved.end()));
}

}  // namespace
