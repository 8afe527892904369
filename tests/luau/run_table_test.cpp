// The VM against our conformance table: one script per feature in tests/luau/run/, each beside the output it
// must print (an error that ends the script is its last line, "FILE:LINE: message"). The scripts run in
// process and through the command-line runner; those whose first line is "-- oracle: lua5.1" are in the
// language the classic Lua shares with Luau, print only texts, booleans and whole numbers and walk no pairs
// order, so lua5.1 must print the same (the oracle test).
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/luau/vm_support.h"
#include "tests/support/build_paths.h"

namespace {

struct RunFile {
    std::string name;  // the file's name, as the scripts' messages show it
    std::string source;
    std::string expected;
    bool        oracle = false;
};

std::string read_text(const std::filesystem::path& path) {
    std::ifstream     in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path run_folder() {
    return std::filesystem::path(VANTRELL_SOURCE_DIR) / "tests/luau/run";
}

std::vector<RunFile> run_files() {
    std::vector<RunFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(run_folder())) {
        if (entry.path().extension() != ".luau") {
            continue;
        }
        RunFile file;
        file.name                 = entry.path().filename().string();
        file.source               = read_text(entry.path());
        std::filesystem::path out = entry.path();
        out.replace_extension(".out");
        file.expected = std::filesystem::exists(out) ? read_text(out) : "";
        file.oracle   = file.source.rfind("-- oracle: lua5.1\n", 0) == 0;
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

struct ChildRun {
    std::string output;
    int         exitCode = -1;
};

// Runs a command in the table's folder, standard error joined to standard output.
ChildRun run_in_folder(const std::string& command) {
    std::string full = "cd '" + run_folder().string() + "' && " + command + " 2>&1";
    ChildRun    run;
    FILE*       pipe = popen(full.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char   buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, n);
    }
    int status   = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(LuauRunTable, EveryScriptPrintsItsStoredOutput) {
    std::vector<RunFile> files = run_files();
    ASSERT_GE(files.size(), 10u);
    for (const RunFile& file : files) {
        luau_test::ScriptState state;
        luau_test::Outcome     outcome = state.run(file.source, file.name);
        std::string            printed = outcome.output + (outcome.ok ? "" : outcome.error + "\n");
        EXPECT_FALSE(file.expected.empty()) << file.name << " has no stored output";
        EXPECT_EQ(printed, file.expected) << file.name;
    }
}

TEST(LuauRunTable, TheRunnerPrintsTheSameAndFailsOnlyOnAnError) {
    for (const RunFile& file : run_files()) {
        ChildRun run = run_in_folder(std::string("'") + VANTRELL_LUAU_RUNNER + "' " + file.name);
        EXPECT_EQ(run.output, file.expected) << file.name;
        luau_test::ScriptState state;
        bool                   fails = !state.run(file.source, file.name).ok;
        EXPECT_EQ(run.exitCode, fails ? 1 : 0) << file.name;
    }
}

TEST(LuauRunTable, OracleRowsPrintTheSameInTheClassicLua) {
    if (!std::filesystem::exists("/usr/bin/lua5.1")) {
        if (std::getenv("VANTRELL_REQUIRE_TOOLS") != nullptr) {
            FAIL() << "lua5.1 is not installed (tools/install-deps installs it)";
        }
        GTEST_SKIP() << "lua5.1 is not installed";
    }
    int oracles = 0;
    for (const RunFile& file : run_files()) {
        if (!file.oracle) {
            continue;
        }
        ++oracles;
        ChildRun run = run_in_folder("/usr/bin/lua5.1 " + file.name);
        EXPECT_EQ(run.exitCode, 0) << file.name << ": " << run.output;
        EXPECT_EQ(run.output, file.expected) << file.name;
    }
    EXPECT_GE(oracles, 3);
}

TEST(LuauRunTable, TheRunnerRefusesBadArgumentsAndMissingFiles) {
    struct Case {
        std::string arguments;
        int         exitCode;
        std::string output;
    };
    const Case cases[] = {
        {"", 2, "usage: vantrell-luau [--budget N] [--memory N] FILE...\n"},
        {"--budget", 2, "vantrell-luau: --budget takes a whole number of steps\n"},
        {"--memory -5 strings.luau", 2, "vantrell-luau: --memory takes a whole number of bytes\n"},
        {"no-such-file.luau", 1, "no-such-file.luau: cannot open the file\n"},
        {"--budget 3 closures.luau", 1, "closures.luau:5: ran past its budget of steps\n"},
        {"--memory 2000 strings.luau", 1, "strings.luau: not enough memory\n"},
    };
    for (const Case& c : cases) {
        ChildRun run = run_in_folder(std::string("'") + VANTRELL_LUAU_RUNNER + "' " + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
}

}  // namespace
