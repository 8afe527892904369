// What tests need to check our output against real outside tools (ImageMagick, unzip, sha1sum): a
// command's whole output and a file's whole contents, each a test failure when it cannot be had.
#pragma once

#include <cstdint>
#include <cstdio>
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

}  // namespace test_support
