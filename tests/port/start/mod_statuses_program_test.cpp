// The program with the demo mod on the demo's fight map, as tools/run-demo starts a game with `--mod
// demo-mod`: its fighters' shots mire what they hit, so the game differs from the classic one, and with the
// rewind self-test on, every frame a rewind over mired units plays again is the same again: the statuses on
// units are part of what snapshots take.
// A mod whose attack order strikes with an effect block plays another fight than the same mod without the
// block, and the program's replay of it gives every hash.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

class ModStatusesProgram : public test_support::ModProgramStage {
protected:
    std::string fight(const std::string& name, const std::string& mod, const std::string& environment) {
        const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoFightMapName);
        std::string       out;
        EXPECT_EQ(run_program(name,
                              mod + " --map " + in_quotes(map) + " --ums --seed 3 --record 960," +
                                  in_quotes(tmp_ / (name + ".rep")) + " --state-hashes " +
                                  in_quotes(tmp_ / (name + ".hashes")),
                              environment, &out),
                  0)
            << out;
        return out;
    }
};

TEST_F(ModStatusesProgram, TheMiredFightDiffersFromTheClassicOneAndItsSnapshotsComeBackByteForByte) {
    fight("classic", "", "VANTRELL_SNAPTEST=480,240");
    fight("mired", "--mod demo-mod", "VANTRELL_SNAPTEST=480,240");
    ASSERT_FALSE(hashes("classic").empty());
    ASSERT_FALSE(hashes("mired").empty());
    EXPECT_NE(hashes("mired"), hashes("classic"));
    // Every frame the rewinds played again hashes as the first time and every snapshot frame holds the same
    // bytes: the statuses on units among them, and the creep the fight's swarm buildings spread (its
    // replaced tiles and random source once came back from no snapshot).
    for (const char* name : {"classic", "mired"}) {
        const std::string report = read_text(tmp_ / (std::string(name) + "/snaptest.txt"));
        EXPECT_NE(report.find("rewinds 2, frames played again 240\n"), std::string::npos) << report;
        EXPECT_NE(report.find("frames whose hash differed 0\n"), std::string::npos) << report;
        EXPECT_NE(report.find("snapshot frames compared whole 2, differed 0\n"), std::string::npos) << report;
        EXPECT_TRUE(report.ends_with("\nexact\n")) << report;
    }
}

TEST_F(ModStatusesProgram, AnAttackOrderWithADamageBlockPlaysAnotherFightWhoseReplayAndRewindsGiveItAgain) {
    // Each strike waits a quarter of a second before its run ends, so that runs are in flight at every
    // snapshot.
    const char* const kStruck =
        R"({"edit": 10, "blocks": [{"do": "damage", "amount": 3}, {"do": "wait", "seconds": 0.25}]})";
    // A mod of one row: the classic attack order strikes with an effect block in place of its weapon's shot;
    // the same mod without the block plays the classic fight.
    const struct {
        const char* name;
        const char* order;
    } mods[] = {
        {"plain", R"({"edit": 10})"},
        {"struck", kStruck},
        {"struck-replay", kStruck},
        {"struck-rewound", kStruck},
    };
    for (const auto& m : mods) {
        const std::string mod = tmp_ / (std::string(m.name) + "/mods/demo-struck/");
        ASSERT_TRUE(plat::create_directories(mod + "data"));
        ASSERT_TRUE(plat::write_file_atomic(
            mod + "mod.json", R"({"id": "demo-struck", "name": "Demo Struck", "data": "data"})"));
        ASSERT_TRUE(plat::write_file_atomic(
            mod + "data/types.json", std::string(R"({"orders": {"struck_attack": )") + m.order + "}}"));
    }
    fight("plain", "--mod demo-struck", "");
    fight("struck", "--mod demo-struck", "");
    ASSERT_FALSE(hashes("plain").empty());
    ASSERT_EQ(hashes("struck").size(), hashes("plain").size());
    EXPECT_NE(hashes("struck"), hashes("plain"));
    std::string out;
    EXPECT_EQ(run_program("struck-replay",
                          "--mod demo-struck --replay " + in_quotes(tmp_ / "struck.rep") +
                              " --state-hashes " + in_quotes(tmp_ / "struck-replay.hashes"),
                          "", &out),
              0)
        << out;
    EXPECT_EQ(hashes("struck-replay"), hashes("struck"))
        << "the replay's frames are not the recorded fight's";

    // Rewinds over runs in flight play every snapshot frame again with the same bytes: the runs are game
    // state.
    fight("struck-rewound", "--mod demo-struck", "VANTRELL_SNAPTEST=480,240");
    const std::string report = read_text(tmp_ / "struck-rewound/snaptest.txt");
    EXPECT_NE(report.find("rewinds 2, frames played again 240\n"), std::string::npos) << report;
    EXPECT_NE(report.find("frames whose hash differed 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("snapshot frames compared whole 2, differed 0\n"), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with("\nexact\n")) << report;
}

}  // namespace
