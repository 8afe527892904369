// Running a program for its output, and finding a program on PATH: arguments reach it as given, with no
// shell between, and an end by a signal is no answer.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

TEST(RunForOutput, ArgumentsArriveAsGivenAndTheStatusAndOutputComeBack) {
    const std::string sh = plat::find_program_on_path("sh");
    ASSERT_FALSE(sh.empty());
    const struct {
        std::vector<std::string> args;
        bool                     ran;
        int                      code;
        std::string              output;
        size_t                   most;
    } cases[] = {
        // A shell's characters inside an argument stay text.
        {{sh, "-c", "printf '%s' \"$1\"", "x", "a; rm -rf /nowhere $(id) `id` | b"},
         true,
         0,
         "a; rm -rf /nowhere $(id) `id` | b",
         65536},
        {{sh, "-c", "printf 'keep'; exit 3"}, true, 3, "keep", 65536},
        // More than asked for is read and dropped, so the program is never stuck writing.
        {{sh, "-c", "yes | head -c 300000"}, true, 0, "y\ny\n", 4},
        {{sh, "-c", "kill -TERM $$"}, false, -1, "", 65536},
        {{"/no/such/program"}, false, -1, "", 65536},
        {{}, false, -1, "", 65536},
    };
    for (const auto& c : cases) {
        std::string output = "left over";
        int         code   = 99;
        EXPECT_EQ(plat::run_for_output(c.args, output, code, c.most), c.ran) << c.output;
        if (c.ran) {
            EXPECT_EQ(code, c.code) << c.output;
            EXPECT_EQ(output, c.output);
        } else {
            EXPECT_EQ(code, -1);
        }
    }
}

TEST(FindProgramOnPath, OnlyExecutableFilesCount) {
    EXPECT_FALSE(plat::find_program_on_path("sh").empty());
    EXPECT_EQ(plat::find_program_on_path("no-such-program-here"), "");
    EXPECT_EQ(plat::find_program_on_path(""), "");
    const test_support::TempFolder folder;
    const std::string              plain = folder / "plain";
    std::ofstream(plain) << "#!/bin/sh\n";
    ::chmod(plain.c_str(), 0644);
    EXPECT_EQ(plat::find_program_on_path(plain), "");  // there, but not executable
    ::chmod(plain.c_str(), 0755);
    EXPECT_EQ(plat::find_program_on_path(plain), plain);
    EXPECT_EQ(plat::find_program_on_path("/bin"), "");  // a folder
    const std::string sh = plat::find_program_on_path("sh");
    EXPECT_EQ(plat::find_program_on_path(sh), sh);
}

}  // namespace
