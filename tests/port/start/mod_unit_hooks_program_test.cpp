// The program with the demo mod on the demo's fight map, as tools/run-demo starts a game with `--mod
// demo-mod`: the mod's on_damaged halves every hit its soldiers and flyers take, so in the same fight with
// the same seed more of them last to the end than with the hook taken out of the mod, and the game's replay
// gives every state hash of the frames again.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

class ModUnitHooksProgram : public test_support::ModProgramStage {
protected:
    std::string fight_options(const std::string& name) const {
        const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoFightMapName);
        return "--mod demo-mod --map " + in_quotes(map) + " --ums --seed 3 --record 4000," +
               in_quotes(tmp_ / (name + ".rep"));
    }
    std::string hashes_option(const std::string& name) const {
        return " --state-hashes " + in_quotes(tmp_ / (name + ".hashes"));
    }
};

TEST_F(ModUnitHooksProgram, TheHalvingHookChangesTheFightAndItsReplayGivesEveryHashAgain) {
    std::string out;
    ASSERT_EQ(run_program("halved", fight_options("halved") + hashes_option("halved"), "", &out), 0) << out;
    // The same mod with every on_damaged taken out of its types.json.
    ASSERT_EQ(run_program("whole", fight_options("whole") + hashes_option("whole"), "", &out,
                          [](const std::string& mods) {
                              const std::string types = mods + "demo-mod/data/types.json";
                              std::string       text  = read_text(types);
                              const std::string hook  = "\"on_damaged\": \"halve_damage\"";
                              size_t            taken = 0;
                              for (size_t at = text.find(hook); at != std::string::npos;
                                   at        = text.find(hook)) {
                                  text.replace(at, hook.size(), "\"comment\": \"whole\"");
                                  ++taken;
                              }
                              EXPECT_EQ(taken, 6u);
                              EXPECT_TRUE(plat::write_file_atomic(types, text));
                          }),
              0)
        << out;
    // The hook changes the fight: its frames part from those of the game without it.
    ASSERT_FALSE(hashes("halved").empty());
    ASSERT_FALSE(hashes("whole").empty());
    EXPECT_NE(hashes("halved"), hashes("whole"));
    // The halved game's replay plays the same frames to the same hashes.
    ASSERT_EQ(
        run_program("replayed",
                    "--mod demo-mod --replay " + in_quotes(tmp_ / "halved.rep") + hashes_option("replayed"),
                    "", &out),
        0)
        << out;
    EXPECT_EQ(hashes("replayed"), hashes("halved"));
}

}  // namespace
