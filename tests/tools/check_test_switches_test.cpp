// tools/check-test-switches, which the test command runs beside check-stubs: a *_for_test function in a
// header of the program, or a test-only variable the program no longer reads coming back into its code,
// fails with the file and line; the same names in tests/, in a source file's own body or as a longer name
// pass. The last test runs it on this tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs the switch checker as a child process, first over small trees written to a temporary folder
// and then over the real one. The table of cases gives each tree's files, the exit code and the
// texts expected; run_tool turns a root into a ToolRun, which the tests compare with them. A
// passing run has to be silent as well, not just end with code 0.
struct ToolRun {
    int         code = -1;
    std::string out;
};

// An empty root leaves the argument out altogether instead of passing '' to the tool, which then
// picks its own tree. A root that is given must hold no single quote. Code -1 means that no pipe
// could be opened or that the command did not exit normally.
ToolRun run_tool(const std::string& root) {
    const std::string command = "'" + std::string(VANTRELL_SOURCE_DIR) + "/tools/check-test-switches' " +
                                (root.empty() ? std::string() : "'" + root + "'") + " 2>&1";
    ToolRun run;
    FILE*   pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, got);
    }
    // Comes after the loop has read everything, since closing the pipe early could kill a tool
    // that is still writing.
    const int status = ::pclose(pipe);
    run.code         = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(CheckTestSwitches, FailsOnAFunctionForTestsInAHeaderAndOnAGoneSwitch) {
    // Unlike the stub cases, these trees have no default files: the tool sees exactly what is
    // listed.
    struct Case {
        const char*                        name;
        std::map<std::string, std::string> files;
        int                                code;
        std::vector<std::string>           said;
    };
    // "clean" collects near misses: a header under tests/, a function in a .cpp file, and
    // VANTRELL_STATE_HASHES_KEPT, which merely begins with a switch's name. In the failing cases
    // both .h and .hpp count as headers, and so do both endings, _for_test and _for_tests. A gone
    // switch is faulted even inside a comment, as in engine/units/tables.cpp:1.
    const Case cases[] = {
        {"clean",
         {{"port/replay/seek.h", "#pragma once\nvoid reset_seeks();\n"},
          {"tests/support/seek_support.h", "#pragma once\nvoid reset_seeks_for_test();\n"},
          {"engine/base/hash.cpp", "static void keep_for_tests_only() {}\nvoid spin_for_testing();\n"},
          {"port/start/hashes.cpp", "const char* name = \"VANTRELL_STATE_HASHES_KEPT\";\n"}},
         0,
         {}},
        {"for_test_in_headers",
         {{"engine/base/hash.h", "#pragma once\n\nvoid reset_hash_for_test();\n"},
          {"platform/clock.hpp", "#pragma once\nint now();\nvoid set_now_for_tests(int now);\n"}},
         1,
         {"engine/base/hash.h:3: reset_hash_for_test: a function for tests in a header of the program",
          "platform/clock.hpp:3: set_now_for_tests: a function for tests in a header of the program"}},
        {"gone_switch_back",
         {{"port/start/hashes.cpp",
           "#include <cstdlib>\n\nconst char* p = std::getenv(\"VANTRELL_STATE_HASHES\");\n"}},
         1,
         {"port/start/hashes.cpp:3: VANTRELL_STATE_HASHES: a switch only tests use, which the program no "
          "longer "
          "reads (the option --state-hashes FILE took its place)"}},
        {"gone_switch_of_the_test_program",
         {{"tests/support/left_out.cpp", "const char* v = \"VANTRELL_TEST_UNREGISTERED_MINERALS\";\n"},
          {"engine/units/tables.cpp", "// VANTRELL_TEST_UNREGISTERED_MINERALS leaves the minerals out\n"}},
         1,
         {"engine/units/tables.cpp:1: VANTRELL_TEST_UNREGISTERED_MINERALS: a switch only tests use"}},
        {"seeks_read_again",
         {{"port/replay/seek.cpp",
           "#include <cstdlib>\nconst char* s = std::getenv(\"VANTRELL_REPLAY_SEEKS\");\n"}},
         1,
         {"port/replay/seek.cpp:2: VANTRELL_REPLAY_SEEKS: a switch only tests use"}},
    };
    test_support::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own root, so files from an earlier case cannot cause a fault in a
        // later one.
        const fs::path root = fs::path(folder.path()) / c.name;
        for (const auto& [path, text] : c.files) {
            fs::create_directories((root / path).parent_path());
            std::ofstream(root / path, std::ios::binary) << text;
        }
        const ToolRun run = run_tool(root.string());
        EXPECT_EQ(run.code, c.code) << run.out;
        for (const std::string& text : c.said) {
            EXPECT_NE(run.out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << run.out;
        }
        // Any output on success, even a warning that leaves the code at 0, fails the case.
        if (c.code == 0) {
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST(CheckTestSwitchesOnTheTree, TheProgramHoldsNoTestSwitch) {
    const ToolRun run = run_tool("");
    EXPECT_EQ(run.code, 0) << run.out;
}

}  // namespace
