// The mod page's example is a mod that works: docs/mods.md shows every file of docs/mods/fen-tweaks/ as it
// is, and the files written from the page alone, put in a data folder's mods, load through the program's
// own mod loader and change the demo game as the page says.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace {

constexpr const char* kExample = "docs/mods/fen-tweaks/";

using test_support::read_text;

// The page's shown files: a line "`docs/mods/fen-tweaks/PATH`:" and, after a blank line, a fenced block,
// by the path inside the mod's folder.
std::map<std::string, std::string> shown_files(const std::string& page) {
    std::map<std::string, std::string> files;
    const std::regex                   heading("^`" + std::string(kExample) + "([^`]+)`:$");
    std::vector<std::string>           lines;
    size_t                             at = 0;
    while (at <= page.size()) {
        const size_t end = page.find('\n', at);
        lines.push_back(page.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        if (!std::regex_match(lines[i], m, heading) || i + 2 >= lines.size() || !lines[i + 1].empty() ||
            lines[i + 2].rfind("```", 0) != 0) {
            continue;
        }
        std::string body;
        size_t      j = i + 3;
        for (; j < lines.size() && lines[j] != "```"; ++j) {
            body += lines[j] + "\n";
        }
        EXPECT_LT(j, lines.size()) << "the block of " << m[1] << " has no end";
        files[m[1]] = body;
    }
    return files;
}

// The files of a folder and its subfolders, by their paths inside it.
void list_files(const std::string& root, const std::string& inside, std::map<std::string, std::string>& out) {
    for (const plat::DirEntry& e : plat::list_directory(root + inside)) {
        if (e.name == "." || e.name == "..") {
            continue;
        }
        if (e.is_directory) {
            list_files(root, inside + e.name + "/", out);
        } else {
            out[inside + e.name] = read_text(root + inside + e.name);
        }
    }
}

TEST(ModsPage, TheExampleShownIsTheExampleFolderWhole) {
    const std::string                        source = std::string(VANTRELL_SOURCE_DIR) + "/";
    const std::map<std::string, std::string> shown  = shown_files(read_text(source + "docs/mods.md"));
    std::map<std::string, std::string>       kept;
    list_files(source + kExample, "", kept);
    ASSERT_FALSE(kept.empty()) << "no example folder at " << kExample;
    for (const auto& [path, text] : kept) {
        const auto it = shown.find(path);
        ASSERT_NE(it, shown.end()) << "docs/mods.md does not show " << path;
        EXPECT_EQ(it->second, text) << path << " is not as docs/mods.md shows it";
    }
    EXPECT_EQ(shown.size(), kept.size()) << "docs/mods.md shows a file the example folder does not have";
}

// The example written from the page: the program lists it, loads its data (a new unit, an edited row, a
// script) and its script's game rule decides the demo game at three minutes, long before the computers
// would.
TEST(ModsPage, TheExampleWrittenFromThePageLoadsAndItsScriptDecidesTheGame) {
    test_support::TempFolder tmp;
    const std::string        install = tmp / "install";
    const std::string        data    = tmp / "data/";
    ASSERT_EQ(
        std::system((std::string(VANTRELL_FIXTURE_TOOL) + " classic '" + install + "' > /dev/null").c_str()),
        0);
    const std::map<std::string, std::string> shown =
        shown_files(read_text(std::string(VANTRELL_SOURCE_DIR) + "/docs/mods.md"));
    ASSERT_EQ(shown.count("mod.json"), 1u);
    for (const auto& [path, text] : shown) {
        const std::string file = data + "mods/fen-tweaks/" + path;
        ASSERT_TRUE(plat::create_directories(file.substr(0, file.rfind('/'))));
        ASSERT_TRUE(plat::write_file_atomic(file, text));
    }
    const std::string out = tmp / "out.txt";
    const std::string command =
        "env -u VANTRELL_GAME -u DISPLAY -u WAYLAND_DISPLAY -u VANTRELL_STATE_HASHES "
        "VANTRELL_WINDOW=hidden VANTRELL_QUIET=1 '" +
        std::string(VANTRELL_PROGRAM) + "' --data '" + data + "' --install classic --install-folder '" +
        install + "/' --mod fentweaks --map '" + install +
        "/maps/demo/(2)Fen Crossing.kxm' --ums --seed 3 --record '30000," + (tmp / "game.rep") + "' > '" +
        out + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text(out);
    const std::string logged = read_text(data + "vantrell_mods.log");
    EXPECT_NE(logged.find("mods: Fen Tweaks, from " + data + "mods/fen-tweaks/"), std::string::npos)
        << logged;
    EXPECT_NE(
        logged.find("mods: fentweaks's data: 1 units, 0 weapons, 0 flingy, 0 sprites, 0 images, 0 orders, "
                    "0 techs, 0 upgrades, 0 sounds, 0 portraits, 1 scripts, 0 races, 1 edits\n"),
        std::string::npos)
        << logged;
    // The rule's tick comes every five seconds from three minutes on; the victory it declares ends the game
    // within the few seconds the game takes to end one.
    const std::string said = read_text(out);
    std::smatch       m;
    ASSERT_TRUE(std::regex_search(said, m, std::regex("the game ended at frame ([0-9]+)"))) << said;
    const int frame = std::stoi(m[1]);
    EXPECT_GE(frame, 4320) << said;
    EXPECT_LE(frame, 4320 + 10 * 24) << said;
    EXPECT_NE(said.find("victory"), std::string::npos) << said;
}

}  // namespace
