// The program as a child with the fixture's mods: a synthetic classic install written once a test, and each
// run in a hidden window with a data folder of its own that holds the fixture's mods folder. What a run
// writes (its output, replays, hashes files) lies in the test's temporary folder under the run's name.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"

namespace test_support {

class ModProgramStage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system((std::string(VANTRELL_FIXTURE_TOOL) + " classic " + in_quotes(install_) +
                               " > /dev/null")
                                  .c_str()),
                  0);
    }

    static std::string read_text(const std::string& path) {
        std::vector<uint8_t> bytes;
        if (!plat::read_file(path, bytes, nullptr)) {
            return std::string();
        }
        return std::string(bytes.begin(), bytes.end());
    }
    static std::string in_quotes(const std::string& text) { return "'" + text + "'"; }
    // script_lines: the scripts' lines of a mods log, in order.
    static std::vector<std::string> script_lines(const std::string& log) {
        std::vector<std::string> lines;
        for (size_t at = log.find("scripts: "); at != std::string::npos; at = log.find("\nscripts: ", at)) {
            at += log[at] == '\n' ? 1 : 0;
            lines.push_back(log.substr(at, log.find('\n', at) - at));
        }
        return lines;
    }

    // run_program: the program with these options and environment words (NAME=VALUE, shell-quoted where
    // needed); its exit code, its output in `out`.
    // `prepare`, when given, changes the mods folder (its path, ending in "/") before the program starts.
    int run_program(const std::string& name, const std::string& options, const std::string& environment,
                    std::string* out, const std::function<void(const std::string&)>& prepare = nullptr) {
        const std::string data = tmp_ / (name + "/");
        EXPECT_TRUE(plat::create_directories(data));
        EXPECT_EQ(std::system((std::string(VANTRELL_FIXTURE_TOOL) + " mods " + in_quotes(data + "mods") +
                               " > /dev/null")
                                  .c_str()),
                  0);
        if (prepare) {
            prepare(data + "mods/");
        }
        const std::string output = tmp_ / (name + ".out");
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u VANTRELL_GAME VANTRELL_WINDOW=hidden " + environment + " " +
            in_quotes(VANTRELL_PROGRAM) + " --data " + in_quotes(data) +
            " --install classic --install-folder " + in_quotes(install_ + "/") + " " + options + " > " +
            in_quotes(output) + " 2>&1";
        const int code = std::system(command.c_str());
        *out           = read_text(output);
        return code;
    }
    std::string mods_log(const std::string& name) const {
        return read_text(tmp_ / (name + "/vantrell_mods.log"));
    }
    std::string hashes(const std::string& name) const { return read_text(tmp_ / (name + ".hashes")); }

    TempFolder  tmp_;
    std::string install_ = tmp_ / "install";
};

}  // namespace test_support
