// The program with a mod's tileset on the demo map with a patch of reeds, as a player starts it: two mods
// alike but for the reeds' group, walkable in one and not in the other, play two games that go otherwise,
// and the replay of the game among reeds that stop walkers, played back by another process with the same
// `--mod`, gives every state hash again.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "platform/files.h"
#include "tests/support/mod_program_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

constexpr int kFrames = 600;

class ModTilesetProgram : public test_support::ModProgramStage {
protected:
    // run: the program with the mod "reeds" in its mods folder, whose tileset makes the reeds' group walkable
    // or not; its output.
    std::string run(const std::string& name, bool walkable, const std::string& options) {
        const auto reeds_mod = [walkable](const std::string& mods) {
            const std::string folder = mods + "reeds/";
            ASSERT_TRUE(plat::create_directories(folder + "data"));
            ASSERT_TRUE(plat::write_file_atomic(
                folder + "mod.json",
                R"({"id": "reeds", "name": "Reed Test", "version": "1.0", "data": "data"})"));
            ASSERT_TRUE(plat::write_file_atomic(folder + "data/types.json",
                                                std::string(R"({"tilesets": {"fenmoor": {"groups": {")") +
                                                    std::to_string(fixture::kDemoReedGroup) +
                                                    R"(": {"walkable": )" + (walkable ? "true" : "false") +
                                                    "}}}}}"));
        };
        std::string out;
        const int   code = run_program(
              name, "--mod reeds " + options + " --state-hashes " + in_quotes(tmp_ / (name + ".hashes")), "",
              &out, reeds_mod);
        EXPECT_EQ(code, 0) << name << ":\n" << out;
        EXPECT_NE(mods_log(name).find("mods: tileset fenmoor: 0 colours, flags of 1 group and 0 megatiles, "
                                      "0 pictures\n"),
                  std::string::npos)
            << mods_log(name);
        return out;
    }
    void game(const std::string& name, bool walkable) {
        run(name, walkable,
            "--map " + in_quotes(map_) + " --ums --seed 5 --record " + std::to_string(kFrames) + "," +
                in_quotes(tmp_ / (name + ".rep")));
    }

    std::string map_ = tmp_ / "reeds.kxm";
};

TEST_F(ModTilesetProgram, ReedsMadeNotWalkablePlayAnotherGameWhoseReplayGivesEveryHashAgain) {
    std::string error;
    ASSERT_TRUE(fixture::write_map_archive(map_, fixture::demo_reed_scenario(), {}, &error)) << error;
    game("walkable", true);
    game("blocking", false);
    const std::string walkable = hashes("walkable");
    const std::string blocking = hashes("blocking");
    ASSERT_GE(std::count(walkable.begin(), walkable.end(), '\n'), kFrames / 2);
    ASSERT_GE(std::count(blocking.begin(), blocking.end(), '\n'), kFrames / 2);
    EXPECT_NE(blocking, walkable);

    const std::string replayed = run("replayed", false, "--replay " + in_quotes(tmp_ / "blocking.rep"));
    EXPECT_TRUE(std::regex_search(
        replayed, std::regex("replay check: ([1-9][0-9]*) of \\1 frames' state hashes equal\n")))
        << replayed;
    EXPECT_EQ(hashes("replayed"), blocking);
}

}  // namespace
