// The program with a mod, as tools/run-demo starts it: `--mod demo-mod` logs the success line, plays the demo
// game with other per-frame state hashes than the classic one, and its replay played back with the same
// `--mod` gives every hash again; `--mod broken-mod` and `--mod broken-script-mod` (a script that does not
// compile) log why they do not load and play the classic game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"

namespace {

constexpr int kFrames = 2000;

std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!plat::read_file(path, bytes, nullptr)) {
        return std::string();
    }
    return std::string(bytes.begin(), bytes.end());
}

std::string in_quotes(const std::string& text) {
    return "'" + text + "'";
}

class ModProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system((std::string(VANTRELL_FIXTURE_TOOL) + " classic " + in_quotes(install_) +
                               " > /dev/null")
                                  .c_str()),
                  0);
    }

    // run: the program in a hidden window with its own data folder (the fixture's mods in it) and these
    // options; its output, or the empty text when it ended with a fault.
    std::string run(const std::string& name, const std::string& options, const std::string& hashes) {
        const std::string data = tmp_ / (name + "/");
        EXPECT_TRUE(plat::create_directories(data));
        EXPECT_EQ(std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + in_quotes(data + "mods") +
                               " > /dev/null")
                                  .c_str()),
                  0);
        const std::string out = tmp_ / (name + ".out");
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u VANTRELL_GAME VANTRELL_WINDOW=hidden " + hashes + " " +
            in_quotes(VANTRELL_PROGRAM) + " --data " + in_quotes(data) +
            " --install classic --install-folder " + in_quotes(install_ + "/") + " " + options + " > " +
            in_quotes(out) + " 2>&1";
        const int code = std::system(command.c_str());
        EXPECT_EQ(code, 0) << name << ":\n" << read_text(out);
        return read_text(out);
    }
    std::string game(const std::string& name, const std::string& mod) {
        const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        return run(name,
                   mod + " --map " + in_quotes(map) + " --ums --seed 3 --record " + std::to_string(kFrames) +
                       "," + in_quotes(tmp_ / (name + ".rep")),
                   "VANTRELL_STATE_HASHES=" + in_quotes(tmp_ / (name + ".hashes")));
    }
    std::string mods_log(const std::string& name) const {
        return read_text(tmp_ / (name + "/vantrell_mods.log"));
    }
    std::string hashes(const std::string& name) const { return read_text(tmp_ / (name + ".hashes")); }

    test_support::TempFolder tmp_;
    std::string              install_ = tmp_ / "install";
};

TEST_F(ModProgram, TheDemoModChangesTheGameItsReplayAgreesAndABrokenModLeavesItClassic) {
    game("classic", "");
    ASSERT_FALSE(hashes("classic").empty());

    game("demo", "--mod demo-mod");
    EXPECT_NE(
        mods_log("demo").find("mods: demo-mod's data: 1 units, 0 weapons, 0 flingy, 0 sprites, 1 images, "
                              "0 orders, 1 techs, 0 upgrades, 0 sounds, 0 portraits, 3 scripts, 0 races, "
                              "1 edits\n"),
        std::string::npos)
        << mods_log("demo");
    ASSERT_FALSE(hashes("demo").empty());
    EXPECT_NE(hashes("demo"), hashes("classic"));
    const std::string replayed = run("demo",
                                     "--mod demo-mod --replay " + in_quotes(tmp_ / "demo.rep") +
                                         " --state-hashes " + in_quotes(tmp_ / "demo.hashes"),
                                     "");
    const std::string all      = std::to_string(kFrames) + " of " + std::to_string(kFrames);
    EXPECT_NE(replayed.find("replay check: " + all + " frames' state hashes equal"), std::string::npos)
        << replayed;

    game("broken", "--mod broken-mod");
    EXPECT_NE(
        mods_log("broken").find("mods: broken-mod's data does not load: in Broken Base, which it depends "
                                "on: types.json does not read: "),
        std::string::npos)
        << mods_log("broken");
    EXPECT_EQ(hashes("broken"), hashes("classic"));

    // A mod whose script does not compile: the warning names the file and the line, and the game is classic.
    game("broken-script", "--mod broken-script-mod");
    EXPECT_NE(
        mods_log("broken-script").find("mods: broken-script-mod's data does not load: scripts/x.lua:7: "),
        std::string::npos)
        << mods_log("broken-script");
    EXPECT_EQ(hashes("broken-script"), hashes("classic"));
}

}  // namespace
