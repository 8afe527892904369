// What tests need to check our output against real outside tools (ImageMagick, unzip, sha1sum): a
// command's whole output and a file's whole contents, each a test failure when it cannot be had; and the
// rule for a tool that is missing altogether.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace test_support {

// The bytes a shell command writes to its standard output. A command that cannot start, or that exits with
// anything but 0, fails the test: a missing tool must not pass for an empty result.
inline std::vector<uint8_t> command_output(const std::string& command) {
    std::vector<uint8_t> out;
    FILE*                p = popen(command.c_str(), "r");
    if (p == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    uint8_t buf[65536];
    size_t  n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        out.insert(out.end(), buf, buf + n);
    }
    EXPECT_EQ(pclose(p), 0) << command;
    return out;
}

// A whole file; a file that cannot be read fails the test.
inline std::vector<uint8_t> read_all(const std::string& path) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(plat::read_file(path, out)) << path;
    return out;
}

// Whether every outside tool must be there: under the test command (which sets VANTRELL_REQUIRE_TOOLS for
// ctest and the whole-program runs) and in CI, tools/install-deps has installed them, so a missing one is a
// broken install and must fail rather than skip.
inline bool outside_tools_required() {
    const char* required = std::getenv("VANTRELL_REQUIRE_TOOLS");
    const char* ci       = std::getenv("CI");
    return (required != nullptr && *required != '\0' && std::string(required) != "0") ||
           (ci != nullptr && *ci != '\0' && std::string(ci) != "false");
}

// Whether Debian's python3 is there and imports the module (websockets, aiortc): the scripts a test runs
// as a browser page or a peer need it.
inline bool have_python_module(const std::string& module) {
    return ::access("/usr/bin/python3", X_OK) == 0 &&
           std::system(("/usr/bin/python3 -c 'import " + module + "' > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace test_support

// Ends the test when an outside tool it needs is missing: a failure where the tools must be there, a skip
// naming the reason for someone running one test by hand without the tool.
#define SKIP_OR_FAIL_WITHOUT_TOOL(reason)                                                         \
    do {                                                                                          \
        if (test_support::outside_tools_required()) {                                             \
            FAIL() << (reason) << " (tools/install-deps installs it)";                            \
        }                                                                                         \
        GTEST_SKIP() << (reason) << "; tools/install-deps installs it, and under tools/test-all " \
                     << "or in CI this is a failure";                                             \
    } while (false)
