// The program with the readout mod: the demo game plays with the mod's readout.json read at its set-up and
// nothing told about it; a readout.json that does not read is told in the mods log with the byte of its
// fault, and the game still plays with the classic panel.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

class ModReadoutProgram : public test_support::ModProgramStage {
protected:
    std::string game(const std::string& name, const char* readout_json) {
        const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        std::string       out;
        EXPECT_EQ(run_program(name,
                              "--mod readout-mod --map " + in_quotes(map) + " --ums --seed 3 --record 480," +
                                  in_quotes(tmp_ / (name + ".rep")),
                              "", &out,
                              [readout_json](const std::string& mods) {
                                  if (readout_json != nullptr) {
                                      ASSERT_TRUE(plat::write_file_atomic(
                                          mods + "readout-mod/data/readout.json", std::string(readout_json)));
                                  }
                              }),
                  0)
            << out;
        return out;
    }
};

TEST_F(ModReadoutProgram, TheModsReadoutLoadsSilentlyAndABadOneIsToldWithItsPlace) {
    auto bad = std::async(std::launch::async, [this] { return game("bad", "{\"readout\": {,}}"); });
    const std::string good = game("good", nullptr);
    bad.get();
    const std::string good_log = mods_log("good");
    EXPECT_NE(good_log.find("mods: readout-mod's data: "), std::string::npos) << good_log;
    EXPECT_EQ(good_log.find("readout: "), std::string::npos)
        << "the fixture's file has no fault: " << good_log;
    EXPECT_EQ(good_log.find("scripts: "), std::string::npos) << good_log;
    const std::string bad_log = mods_log("bad");
    EXPECT_NE(bad_log.find("readout: readout.json does not read: "), std::string::npos) << bad_log;
    EXPECT_NE(bad_log.find(" at byte 13"), std::string::npos) << bad_log;
}

}  // namespace
