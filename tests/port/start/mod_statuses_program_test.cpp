// The program with the demo mod on the demo's fight map, as tools/run-demo starts a game with `--mod
// demo-mod`: its fighters' shots mire what they hit, so the game differs from the classic one, and with the
// rewind self-test on, every frame a rewind over mired units plays again is the same again: the statuses on
// units are part of what snapshots take.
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
        EXPECT_EQ(
            run_program(name,
                        mod + " --map " + in_quotes(map) + " --ums --seed 3 --record 960," +
                            in_quotes(tmp_ / (name + ".rep")),
                        "VANTRELL_STATE_HASHES=" + in_quotes(tmp_ / (name + ".hashes")) + " " + environment,
                        &out),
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

}  // namespace
