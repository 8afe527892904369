// The parser against our conformance table: one file per construct in tests/luau/parse/, each beside the
// dump of the tree it must give. Files whose first line is "-- lua51" are in the syntax the classic
// language shares with Luau, and luac5.1 must accept them too (the oracle test).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/luau/parse_support.h"
#include "tests/support/build_paths.h"

namespace {

struct ConformanceFile {
    std::string name;
    std::string source;
    std::string dump;
    bool        classic = false;
};

std::string read_text(const std::filesystem::path& path) {
    std::ifstream     in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<ConformanceFile> conformance_files() {
    std::filesystem::path        folder = std::filesystem::path(VANTRELL_SOURCE_DIR) / "tests/luau/parse";
    std::vector<ConformanceFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".luau") {
            continue;
        }
        ConformanceFile file;
        file.name                  = entry.path().stem().string();
        file.source                = read_text(entry.path());
        std::filesystem::path dump = entry.path();
        dump.replace_extension(".dump");
        file.dump    = std::filesystem::exists(dump) ? read_text(dump) : "";
        file.classic = file.source.rfind("-- lua51\n", 0) == 0;
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

TEST(LuauConformance, EveryFileParsesToItsStoredDump) {
    std::vector<ConformanceFile> files = conformance_files();
    ASSERT_GE(files.size(), 40u);
    // For whoever adds a construct: VANTRELL_LUAU_DUMP_OUT=FOLDER writes the trees as they are, to read
    // through before they become the stored dumps.
    const char* out = std::getenv("VANTRELL_LUAU_DUMP_OUT");
    for (const ConformanceFile& file : files) {
        luau_test::Parsed parsed = luau_test::parse_text(file.source);
        EXPECT_TRUE(parsed.ok) << file.name << ": line " << parsed.line << ": " << parsed.message;
        if (out != nullptr && *out != '\0') {
            std::ofstream(std::filesystem::path(out) / (file.name + ".dump"), std::ios::binary)
                << parsed.dump;
        }
        EXPECT_FALSE(file.dump.empty()) << file.name << " has no stored dump";
        EXPECT_EQ(parsed.dump, file.dump) << file.name;
    }
}

// Every prefix of every conformance file either parses or gives one clean error: the parser's error paths
// are run at every place a script can end early (the sanitizers catch what a plain run would not).
TEST(LuauConformance, EveryPrefixParsesOrFailsCleanly) {
    for (const ConformanceFile& file : conformance_files()) {
        for (size_t length = 0; length <= file.source.size(); ++length) {
            luau_test::Parsed parsed = luau_test::parse_text(std::string_view(file.source).substr(0, length));
            if (!parsed.ok) {
                ASSERT_FALSE(parsed.message.empty()) << file.name << " cut at " << length;
                ASSERT_GE(parsed.line, 1u) << file.name << " cut at " << length;
            }
        }
    }
}

}  // namespace
