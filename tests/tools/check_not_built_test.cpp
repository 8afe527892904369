// tools/check-not-built, which the test command runs over the demo's and an eight-computer game's list of
// what they could not do: a line naming a subsystem the table marks built, or one the table lacks, fails
// with its file and line; lines of unbuilt subsystems and other lines pass; a log or a table it cannot read
// ends with code 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int         code = -1;
    std::string out;
};

ToolRun run_check(const std::string& arguments) {
    const std::string command =
        "'" + std::string(VANTRELL_SOURCE_DIR) + "/tools/check-not-built' " + arguments + " 2>&1";
    ToolRun run;
    FILE*   pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    run.code         = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The made-up subsystems: 1 built, 2 not.
constexpr char kTable[] =
    "# Services\n\n| subsystem | short name | built |\n|---|---|---|\n| 1 | gears | yes |\n| 2 | trays | no "
    "|\n";

TEST(CheckNotBuilt, FailsOnALineOfABuiltOrUnknownSubsystem) {
    test_support::TempFolder folder;
    const fs::path           root = fs::path(folder.path()) / "tree";
    fs::create_directories(root / "engine" / "svc");
    std::ofstream(root / "engine" / "svc" / "README.md") << kTable;
    struct Case {
        const char*              name;
        const char*              log;
        int                      code;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"unbuilt_only", "the trays' lids: not built yet (subsystem 2)\nsome other line\n\n", 0, {}},
        {"empty", "", 0, {}},
        {"built",
         "the trays' lids: not built yet (subsystem 2)\nthe gears' teeth: not built yet (subsystem 1)\n",
         1,
         {":2: \"the gears' teeth\" stands in for subsystem 1 (gears), which is built",
          "check-not-built: 1 line of built subsystems"}},
        {"unknown",
         "the bells: not built yet (subsystem 31)\n",
         1,
         {":1: \"the bells\" names subsystem 31, which the table of engine/svc/README.md does not have"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path log = fs::path(folder.path()) / (std::string(c.name) + ".log");
        std::ofstream(log, std::ios::binary) << c.log;
        const ToolRun run = run_check("--root '" + root.string() + "' '" + log.string() + "'");
        EXPECT_EQ(run.code, c.code) << run.out;
        for (const std::string& said : c.said) {
            // A line's fault begins with the log's path and the line's number.
            const std::string text = said[0] == ':' ? log.string() + said : said;
            EXPECT_NE(run.out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << run.out;
        }
        if (c.code == 0) {
            EXPECT_EQ(run.out, "") << run.out;
        }
    }
}

TEST(CheckNotBuilt, EndsWithTwoForALogOrATableItCannotRead) {
    test_support::TempFolder folder;
    const fs::path           log = fs::path(folder.path()) / "run.log";
    std::ofstream(log) << "the trays' lids: not built yet (subsystem 2)\n";
    const ToolRun missing_log = run_check("'" + (fs::path(folder.path()) / "absent.log").string() + "'");
    EXPECT_EQ(missing_log.code, 2) << missing_log.out;
    EXPECT_NE(missing_log.out.find("cannot read"), std::string::npos) << missing_log.out;
    const ToolRun no_table =
        run_check("--root '" + (fs::path(folder.path()) / "no-tree").string() + "' '" + log.string() + "'");
    EXPECT_EQ(no_table.code, 2) << no_table.out;
    EXPECT_NE(no_table.out.find("cannot read the table of subsystems"), std::string::npos) << no_table.out;
    const ToolRun nothing = run_check("");
    EXPECT_EQ(nothing.code, 2) << nothing.out;
}

}  // namespace
