// The program with the relief mod, as `tools/run-demo --mod weir-relief` plays it: the demo game in which
// the mod's director gives the weaker computer two of its toughest armed kind every ten seconds, a few
// rounds a game, plays to its end by the melee rule, another game than the classic one, and its replay
// played back by another process gives every checkpoint's state hash and the same end again.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <regex>
#include <string>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// A seed whose reinforced game ends soon (at frame 13,549, won by player 2; the classic game ends at 7,566,
// the mod's without its rounds at 7,814, both won by player 3), so that the games and the replay take well
// under a minute under the sanitizers; run-demo's cap.
constexpr int kSeed      = 10;
constexpr int kFrameCap  = 30000;
constexpr int kNoEndSeen = -1;

class ModReliefProgram : public test_support::ModProgramStage {
protected:
    // game: the demo game of the seed, recorded under `name`; its output.
    std::string game(const std::string& name, const std::string& mod,
                     const std::function<void(const std::string&)>& prepare = nullptr) {
        const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        std::string       out;
        EXPECT_EQ(run_program(name,
                              mod + " --map " + in_quotes(map) + " --ums --seed " + std::to_string(kSeed) +
                                  " --record " + std::to_string(kFrameCap) + "," +
                                  in_quotes(tmp_ / (name + ".rep")),
                              "", &out, prepare),
                  0)
            << out;
        return out;
    }
    // end_frame: the frame at which the output says the game ended by its rules, else kNoEndSeen.
    static int end_frame(const std::string& out) {
        std::smatch      end;
        const std::regex line("the game ended at frame ([0-9]+) ");
        return std::regex_search(out, end, line) ? std::stoi(end[1].str()) : kNoEndSeen;
    }
    // outcome: the two computers' lines of the end (the watcher's says where it watched).
    static std::string outcome(const std::string& out) {
        const size_t at = out.find("\nplayer 2 (");
        if (at == std::string::npos) {
            return std::string();
        }
        const size_t end = out.find('\n', out.find("\nplayer 3 (", at) + 1);
        return end == std::string::npos ? std::string() : out.substr(at + 1, end - at);
    }
};

TEST_F(ModReliefProgram, TheReinforcedDemoGameEndsAnotherGameThanTheClassicAndItsReplayGivesEveryHash) {
    // Three games at once, each a process of its own: the classic game, the relief game and the same mod
    // with its director's rounds set to none, which plays under the program's own rules as the relief game
    // does: that the relief game is another game than both is the units the director made.
    auto classic_game = std::async(std::launch::async, [this] { return game("classic", ""); });
    auto idle_game    = std::async(std::launch::async, [this] {
        return game("idle", "--mod weir-relief", [](const std::string& mods) {
            const std::string script = mods + "weir-relief/data/scripts/relief.lua";
            std::string       text   = read_text(script);
            const std::string rounds = "local most_rounds = 6\n";
            const size_t      at     = text.find(rounds);
            ASSERT_NE(at, std::string::npos) << text;
            text.replace(at, rounds.size(), "local most_rounds = 0\n");
            ASSERT_TRUE(plat::write_file_atomic(script, text));
        });
    });
    // The relief game here, and its replay while the others still play.
    const std::string relief = game("relief", "--mod weir-relief");
    std::string       replayed;
    EXPECT_EQ(run_program("replayed", "--mod weir-relief --replay " + in_quotes(tmp_ / "relief.rep"), "",
                          &replayed),
              0)
        << replayed;
    const std::string classic = classic_game.get();
    const std::string idle    = idle_game.get();
    ASSERT_NE(end_frame(classic), kNoEndSeen) << classic;
    ASSERT_NE(end_frame(idle), kNoEndSeen) << idle;

    EXPECT_NE(
        mods_log("relief").find("mods: weir-relief's data: 0 units, 0 weapons, 0 flingy, 0 sprites, 0 "
                                "images, 0 orders, 0 techs, 0 upgrades, 0 sounds, 0 portraits, 1 scripts, "
                                "0 races, 0 edits\n"),
        std::string::npos)
        << mods_log("relief");
    // The director's script runs without an error line in the mods log.
    EXPECT_EQ(mods_log("relief").find("scripts: "), std::string::npos) << mods_log("relief");
    const int relief_end = end_frame(relief);
    ASSERT_NE(relief_end, kNoEndSeen) << relief;
    const std::regex won("player [23] \\([A-Za-z]+, computer\\): victory, [1-9][0-9]* units\n");
    const std::regex lost("player [23] \\([A-Za-z]+, computer\\): defeat, 0 units\n");
    EXPECT_TRUE(std::regex_search(outcome(relief), won)) << relief;
    EXPECT_TRUE(std::regex_search(outcome(relief), lost)) << relief;
    for (const std::string* other : {&classic, &idle}) {
        EXPECT_NE(end_frame(*other), relief_end) << *other;
        EXPECT_NE(outcome(*other), outcome(relief)) << *other;
    }

    // Another process played the replay with the mod: every checkpoint the game wrote (one each 24 frames)
    // hashes alike, and the game ends as it did.
    std::smatch      verdict;
    const std::regex every("replay check: ([0-9]+) of \\1 frames' state hashes equal\n");
    ASSERT_TRUE(std::regex_search(replayed, verdict, every)) << replayed;
    EXPECT_EQ(std::stoi(verdict[1].str()), relief_end / 24) << replayed;
    EXPECT_EQ(end_frame(replayed), relief_end) << replayed;
    EXPECT_EQ(outcome(replayed), outcome(relief)) << replayed;
}

}  // namespace
