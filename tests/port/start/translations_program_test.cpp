// The program with the fixture's translated demo mod and mode: a replay of a mode game gives the same state
// hashes played back under English and under German (translations are shown, never simulated), and under
// German the mods' log names the German mod and mode.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

class TranslationsProgram : public test_support::ModProgramStage {
protected:
    std::string map() const {
        return in_quotes(plat::classic_to_native(install_ + "/" + fixture::kDemoMapName));
    }
    std::string hashes_option(const std::string& name) const {
        return " --state-hashes " + in_quotes(tmp_ / (name + ".hashes"));
    }
};

TEST_F(TranslationsProgram, AModeGamesReplayGivesTheSameHashesInEveryLanguage) {
    std::string out;
    ASSERT_EQ(run_program("game",
                          "--mod demo-mod --map " + map() +
                              " --ums --seed 3 --mode demo-mode --mode-seed 7 --record 720," +
                              in_quotes(tmp_ / "mode.rep") + hashes_option("game"),
                          "VANTRELL_LANGUAGE=enUS", &out),
              0)
        << out;
    ASSERT_FALSE(hashes("game").empty());
    for (const char* language : {"enUS", "deDE", "frFR"}) {
        const std::string name = std::string("replay-") + language;
        ASSERT_EQ(
            run_program(name, "--mod demo-mod --replay " + in_quotes(tmp_ / "mode.rep") + hashes_option(name),
                        std::string("VANTRELL_LANGUAGE=") + language, &out),
            0)
            << out;
        EXPECT_EQ(hashes(name), hashes("game")) << language;
    }
    const std::string german = mods_log("replay-deDE");
    EXPECT_NE(german.find("mods: Demo-Mod, from "), std::string::npos) << german;
    EXPECT_NE(german.find("mods: Demo-Modus, from "), std::string::npos) << german;
    EXPECT_NE(german.find("listed as Bewachtes Spiel (BS)"), std::string::npos) << german;
    const std::string english = mods_log("replay-enUS");
    EXPECT_NE(english.find("mods: Demo Mod, from "), std::string::npos) << english;
    EXPECT_NE(english.find("listed as Guarded Game (GG)"), std::string::npos) << english;
}

}  // namespace
