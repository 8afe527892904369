// The rewind self-test: its setting, and the program itself rewinding the demo game and its replay, exact,
// and finding a table that was left unregistered.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/replay/port_snaptest.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// Checks the reader of the self-test's setting in this process, then runs the whole program as a
// child through the shell and judges it by its exit code and the report files in its data folder.
// SetUp first writes a fixture install, which the runs use. One test records a demo game and then
// plays that recording, so its second run depends on the first; the other starts a switched
// program that must report a difference. Each run has a data folder of its own, which keeps the
// reports apart.
TEST(SnaptestSetting, ReadsEveryBackAndTheDumpFrameOrKeepsTheDefaults) {
    struct Case {
        const char* text;
        bool        on;
        uint32_t    every;
        uint32_t    back;
        uint32_t    dump;
    };
    // Any text that is not empty turns the test on, even "x". The first two numbers are taken or
    // refused as a pair: "600,1200" goes back further than its interval, so both fall back to 1200
    // and 600. The dump frame is judged apart from them, so "600,1200,90" still gives 90.
    const Case cases[] = {
        {nullptr, false, 1200, 600, 0},       {"", false, 1200, 600, 0},
        {"1200,600", true, 1200, 600, 0},     {"480,240", true, 480, 240, 0},
        {"600,1200", true, 1200, 600, 0},     {"600,600", true, 1200, 600, 0},
        {"0,100", true, 1200, 600, 0},        {"5", true, 1200, 600, 0},
        {"480,240,300", true, 480, 240, 300}, {"x", true, 1200, 600, 0},
        {"480,-2", true, 1200, 600, 0},       {"480,240,", true, 480, 240, 0},
        {"600,1200,90", true, 1200, 600, 90},
    };
    for (const Case& c : cases) {
        // Made afresh for each case, so no value can carry over from the case before.
        SnaptestSettings settings;
        EXPECT_EQ(read_snaptest_setting(c.text, &settings), c.on) << (c.text ? c.text : "(none)");
        EXPECT_EQ(settings.every, c.every) << (c.text ? c.text : "(none)");
        EXPECT_EQ(settings.back, c.back) << (c.text ? c.text : "(none)");
        EXPECT_EQ(settings.dump_frame, c.dump) << (c.text ? c.text : "(none)");
    }
}

std::string text_of(const std::string& path) {
    std::vector<uint8_t> bytes;
    // The result of the read is not checked here; callers notice a missing report when its text
    // fails to match.
    plat::read_file(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

class SnaptestProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string write =
            std::string("'") + VANTRELL_FIXTURE_TOOL + "' classic '" + install_ + "' > /dev/null";
        // A fatal failure in SetUp keeps the test body from running without an install.
        ASSERT_EQ(std::system(write.c_str()), 0) << write;
    }

    // The program, headless, with the self-test's setting and its own data folder; `game` is the rest of
    // its command line. The exit code; what it said goes to `said`.
    int run(const std::string& data, const std::string& env, const std::string& game, std::string* said,
            const char* program = VANTRELL_PROGRAM) {
        plat::create_directories(data);
        const std::string out = tmp_ / "out.txt";
        // The -u options clear settings inherited from the caller's environment. The text in env
        // comes after them, so a VANTRELL_SNAPTEST given there takes effect. Paths stand in single
        // quotes because a shell reads the line.
        const std::string line =
            "env -u VANTRELL_GAME -u VANTRELL_TEST_STARTUP -u DISPLAY -u WAYLAND_DISPLAY -u "
            "VANTRELL_SNAPTEST "
            "-u VANTRELL_SNAPPROBE VANTRELL_QUIET=1 VANTRELL_WINDOW=hidden ASAN_OPTIONS=detect_leaks=0 " +
            env + " '" + program + "' --data '" + data + "' --install classic --install-folder '" + install_ +
            "/' " + game + " > '" + out + "' 2>&1";
        const int status = std::system(line.c_str());
        *said            = text_of(out);
        // A program ended by a signal gives -1, which cannot be mistaken for the exit code 0 the
        // tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string demo_game(uint32_t frames, const std::string& replay) const {
        // The seed is fixed rather than left to chance. The frame count, the comma and the quoted
        // path reach the program as one argument, such as 6000,path.
        return "--map '" + plat::classic_to_native(install_ + "/" + fixture::kDemoMapName) +
               "' --ums --seed 4 --record " + std::to_string(frames) + ",'" + replay + "'";
    }

    // Must stay declared before install_, whose initialiser uses it; members are built in the
    // order of their declaration.
    test_support::TempFolder tmp_;
    std::string              install_ = tmp_ / "install";
};

// The report's counts: rewinds and frames played again.
void expect_rewinds(const std::string& report, uint32_t at_least) {
    std::smatch found;
    // The groups are read only after a match. They point into the report's text, so that string
    // must outlive them.
    ASSERT_TRUE(
        std::regex_search(report, found, std::regex("rewinds ([0-9]+), frames played again ([0-9]+)")))
        << report;
    EXPECT_GE(std::stoul(found[1]), at_least) << report;
    // The 600 is the distance back that both tests set, so at least 2 rewinds means at least 1200
    // frames played again.
    EXPECT_GE(std::stoul(found[2]), at_least * 600) << report;
}

TEST_F(SnaptestProgram, TheDemoGameAndItsReplayRewindExactly) {
    const std::string replay = tmp_ / "demo.rep";
    std::string       said;
    const std::string game_data = tmp_ / "game/";
    // 6000 frames leave room for several rewinds at an interval of 1200, and the same run records
    // the replay used below.
    ASSERT_EQ(run(game_data, "VANTRELL_SNAPTEST=1200,600", demo_game(6000, replay), &said), 0) << said;
    const std::string game = text_of(game_data + "snaptest.txt");
    ASSERT_TRUE(game.starts_with("snaptest: back 600 frames every 1200, snapshots every 120\n")) << game;
    EXPECT_TRUE(game.ends_with("\nexact\n")) << game;
    EXPECT_NE(game.find("frames whose hash differed 0\n"), std::string::npos) << game;
    EXPECT_NE(game.find(", differed 0\n"), std::string::npos) << game;
    expect_rewinds(game, 2);
    // The dump frame's sections were compared once, at the default frame.
    EXPECT_TRUE(text_of(game_data + "snapdiff.txt").starts_with("snapdiff: frame 720, ")) << said;
    // An exact run leaves no state dump; the test of the unregistered table expects one.
    EXPECT_FALSE(plat::file_exists(game_data + "snapstate.txt"));
    ASSERT_TRUE(plat::file_exists(replay)) << said;

    const std::string replay_data = tmp_ / "replay/";
    ASSERT_EQ(run(replay_data, "VANTRELL_SNAPTEST=1200,600", "--replay '" + replay + "'", &said), 0) << said;
    const std::string played = text_of(replay_data + "snaptest.txt");
    EXPECT_TRUE(played.ends_with("\nexact\n")) << played;
    expect_rewinds(played, 2);
}

TEST_F(SnaptestProgram, ATableLeftUnregisteredDiffersAndIsNamed) {
    const std::string data = tmp_ / "data/";
    std::string       said;
    // The program the tests start, with its switch that leaves the minerals out of the game state.
    ASSERT_EQ(run(data, "VANTRELL_SNAPTEST=1200,600 VANTRELL_TEST_UNREGISTERED_MINERALS=1",
                  demo_game(2400, tmp_ / "left-out.rep"), &said, VANTRELL_SWITCHED_PROGRAM),
              0)
        << said;
    // The run exits with 0 even though the states differ, so the verdict has to be read from the
    // report.
    const std::string report = text_of(data + "snaptest.txt");
    EXPECT_TRUE(report.ends_with("\nDIFFERS\n")) << report;
    // The first differing frame follows the rewind from 1200 to 600 at once, with the players' domain.
    std::smatch hash;
    // The count must begin with 1 to 9, so a report of 0 differing frames does not match.
    ASSERT_TRUE(std::regex_search(report, hash,
                                  std::regex("frames whose hash differed [1-9][0-9]* \\(first at "
                                             "([0-9]+), domains (0x[0-9a-f]+)\\)")))
        << report;
    // The rewind lands on 600, so 601 is the first frame played again and the first whose hash can
    // differ.
    EXPECT_EQ(std::stoul(hash[1]), 601u) << report;
    // Only this bit is tested, since other domains may differ as well. Base 16 lets stoul accept
    // the 0x prefix.
    EXPECT_NE(std::stoul(hash[2], nullptr, 16) & 0x4u, 0u) << report;
    std::smatch snap;
    ASSERT_TRUE(
        std::regex_search(report, snap,
                          std::regex("differed [1-9][0-9]* \\(first at ([0-9]+), region ([0-9]+) \\(([0-9]+) "
                                     "bytes\\) \\+0x[0-9A-F]+\\)")))
        << report;
    const std::string state = text_of(data + "snapstate.txt");
    // The frame is taken from the report's own first differing snapshot, so the two files must
    // name the same one.
    ASSERT_TRUE(state.starts_with("snapstate: frame " + snap[1].str() +
                                  ", its snapshot against the pass after a rewind (rva, bytes)\n"))
        << state;
    // The differing bytes: their place and what the snapshot held against what the game holds now.
    EXPECT_TRUE(
        std::regex_search(state, std::regex("(region [0-9]+ \\+0x[0-9A-F]+ [0-9]+|0x[0-9A-F]{8} [0-9]+)"
                                            "\n? was( [0-9A-F]{2})+ now( [0-9A-F]{2})+\n")))
        << state;
}

}  // namespace
