// The per-frame state hashes of three short games against the digests kept in the tree
// (kept_state_hashes.txt beside this file): the demo, the demo with the fixture's demo mod, both played by
// the program itself as a child as a user starts them, and the eight computers of the large map played in
// this process. Any change of the game's logic changes a frame's state and so the digest: one that was not
// meant fails here. A change that is meant renews the digests it changes, with the reason in its message.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_run_report.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_casc.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// A few hundred frames: the computers have built, trained and sent their first units by then, and the
// demo mod's script has run its first turns.
constexpr uint32_t kFrames = 300;

struct KeptGame {
    uint32_t    frames = 0;
    std::string md5;
};

// The kept file: "name frames md5" a line; '#' starts a comment line.
std::map<std::string, KeptGame> read_kept() {
    const std::string    path = std::string(VANTRELL_SOURCE_DIR) + "/tests/port/start/kept_state_hashes.txt";
    std::vector<uint8_t> bytes;
    std::string          error;
    EXPECT_TRUE(plat::read_file(path, bytes, &error)) << path << ": " << error;
    std::istringstream              text(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, KeptGame> kept;
    std::string                     line;
    while (std::getline(text, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string        name;
        KeptGame           game;
        fields >> name >> game.frames >> game.md5;
        EXPECT_FALSE(fields.fail()) << "a kept line that is not \"name frames md5\": " << line;
        kept[name] = game;
    }
    return kept;
}

std::string md5_text(const std::vector<uint8_t>& bytes) {
    const auto  digest = fixture::md5_of(bytes.data(), bytes.size());
    std::string text;
    char        hex[3];
    for (const uint8_t b : digest) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += hex;
    }
    return text;
}

size_t line_count(const std::vector<uint8_t>& bytes) {
    size_t lines = 0;
    for (const uint8_t b : bytes) {
        lines += b == '\n' ? 1 : 0;
    }
    return lines;
}

class KeptHashes : public ::testing::Test {
protected:
    // The program's game: hidden, ended at kFrames by --record, every frame's hash in a file.
    std::vector<uint8_t> program_hashes(const std::string& name, const std::string& more) {
        const std::string install = tmp_ / "program-install";
        const std::string data    = tmp_ / (name + "-data/");
        if (!plat::file_exists(install + "/" + fixture::kDemoMapName)) {
            const std::string write_install =
                std::string("'") + VANTRELL_FIXTURE_TOOL + "' classic '" + install + "' > /dev/null";
            EXPECT_EQ(std::system(write_install.c_str()), 0) << write_install;
        }
        plat::create_directories(data);
        const std::string write_mods =
            std::string("'") + VANTRELL_FIXTURE_TOOL + "' mods '" + data + "mods' > /dev/null";
        EXPECT_EQ(std::system(write_mods.c_str()), 0) << write_mods;
        const std::string hashes = tmp_ / (name + ".hashes");
        const std::string output = tmp_ / (name + ".out");
        const std::string line =
            "env -u VANTRELL_GAME -u VANTRELL_TEST_STARTUP -u DISPLAY -u WAYLAND_DISPLAY VANTRELL_QUIET=1 "
            "VANTRELL_WINDOW=hidden '" +
            std::string(VANTRELL_PROGRAM) + "' --state-hashes '" + hashes + "' --data '" + data +
            "' --install classic --install-folder '" + install + "/' --map '" +
            plat::classic_to_native(install + "/" + fixture::kDemoMapName) + "' --ums --seed 3 " + more +
            " --record " + std::to_string(kFrames) + ",'" + (tmp_ / (name + ".rep")) + "' > '" + output +
            "' 2>&1";
        const int            status = std::system(line.c_str());
        std::vector<uint8_t> said;
        plat::read_file(output, said);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << line << "\n"
                                                                   << std::string(said.begin(), said.end());
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(plat::read_file(hashes, bytes)) << "no hashes file: " << line;
        return bytes;
    }

    // The eight computers of the large map by its own settings, every slot a computer.
    std::vector<uint8_t> eight_computers_hashes() {
        const std::string  install = tmp_ / "install";
        std::string        error;
        DemoInstallSession session;
        EXPECT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
        EXPECT_TRUE(session.open(install, &error)) << error;
        DemoGameOptions options;
        options.map               = plat::classic_to_native(install + "/" + fixture::kEightMapName);
        options.watcher           = false;
        options.seed              = 3;
        options.frame_cap         = kFrames;
        options.hash_frames       = true;
        const DemoGameResult game = play_demo_game(options);
        EXPECT_TRUE(game.ready) << game.error;
        const std::string path = tmp_ / "eight.hashes";
        EXPECT_TRUE(write_state_hashes(path, game.hashes, &error)) << error;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(plat::read_file(path, bytes));
        return bytes;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
};

TEST_F(KeptHashes, ShortGamesGiveTheStateHashesKeptInTheTree) {
    const std::map<std::string, KeptGame> kept = read_kept();
    struct Game {
        const char*                           name;
        std::function<std::vector<uint8_t>()> play;
    };
    const Game games[] = {
        {"demo", [this] { return program_hashes("demo", ""); }},
        {"demo-mod", [this] { return program_hashes("demo-mod", "--mod demo-mod"); }},
        {"eight-computers", [this] { return eight_computers_hashes(); }},
    };
    for (const Game& g : games) {
        SCOPED_TRACE(g.name);
        const auto at = kept.find(g.name);
        ASSERT_NE(at, kept.end()) << "no kept digest for " << g.name;
        const std::vector<uint8_t> hashes = g.play();
        EXPECT_EQ(line_count(hashes), at->second.frames) << "the game played another number of frames";
        EXPECT_EQ(md5_text(hashes), at->second.md5)
            << "the state hashes of " << g.name
            << " are not the kept ones: the game's logic (or the hash's form) changed; a change meant so "
               "renews kept_state_hashes.txt";
    }
}

}  // namespace
