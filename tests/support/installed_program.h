// The program as a child on the demo install, hidden, for tests of what its command line starts: the
// install written once for a suite, a data folder of each test's own, the child's output kept in files,
// and games recorded and played back with every frame's state hash and the rules their start decided.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace test_support {

struct ProgramFinished {
    int         code = -1;
    std::string out;
    std::string err;
};

// The text's lines, each without its line feed; a last line without one is left out.
inline std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t                   at = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', at)) {
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The rules line of the start-up log ("own rules, flags word 0x064, no mod content"), empty when none.
inline std::string rules_line(const std::string& log) {
    const std::string step = "game rules";
    const size_t      at   = log.rfind(step);
    if (at == std::string::npos) {
        return {};
    }
    size_t from = log.find_first_not_of(' ', at + step.size());
    if (from != std::string::npos && log[from] == ':') {
        from = log.find_first_not_of(' ', from + 1);
    }
    const size_t end = log.find_first_of("\r\n", from);
    return log.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

class InstalledProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared_                 = new TempFolder();
        const std::string write = std::string("'") + VANTRELL_FIXTURE_TOOL + "' classic '" + shared_->path() +
                                  "install' > /dev/null";
        ASSERT_EQ(std::system(write.c_str()), 0) << write;
    }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }

    static std::string map(const char* classic_name) {
        return plat::classic_to_native(shared_->path() + "install/" + classic_name);
    }

    // The program with the install and a data folder of this test's, its output kept in files; `env` is
    // set in the child alone ("NAME=value"), and VANTRELL_PATH_BUDGET is unset unless it names it.
    ProgramFinished run(const std::vector<std::string>& more, const std::vector<std::string>& env = {}) {
        std::vector<std::string> args = {VANTRELL_PROGRAM,
                                         "--data",
                                         data(),
                                         "--install",
                                         "classic",
                                         "--install-folder",
                                         shared_->path() + "install/"};
        args.insert(args.end(), more.begin(), more.end());
        const std::string        out   = tmp_.path() + "out.txt";
        const std::string        err   = tmp_.path() + "err.txt";
        std::vector<std::string> pairs = env;
        const pid_t              pid   = ::fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::setenv("VANTRELL_WINDOW", "hidden", 1);
            ::unsetenv("VANTRELL_PATH_BUDGET");
            for (std::string& pair : pairs) {
                ::putenv(pair.data());
            }
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
    }

    std::string data() const { return tmp_.path() + "data/"; }
    std::string log(const char* name) const { return read_text(data() + name); }

    // One recorded game: its replay, its frames' hashes, the rules its start decided and what it printed.
    struct Recorded {
        std::string replay;
        std::string hashes;
        std::string rules;
        std::string out;
    };
    // The game of the options with seed 3 recorded to `frames` (or its end).
    Recorded record(const std::string& name, std::vector<std::string> options,
                    const std::vector<std::string>& env, int frames) {
        Recorded r{tmp_.path() + name + ".rep", tmp_.path() + name + ".hashes", {}, {}};
        options.insert(options.end(), {"--seed", "3", "--record", std::to_string(frames) + "," + r.replay,
                                       "--state-hashes", r.hashes});
        const ProgramFinished f = run(options, env);
        EXPECT_EQ(f.code, 0) << name << ": " << f.out << f.err;
        r.rules = rules_line(log("vantrell_startup.log"));
        r.out   = f.out;
        EXPECT_FALSE(read_text(r.hashes).empty()) << name << ": " << f.out << f.err;
        return r;
    }

    // The replay played back under the given options and environment: every frame's hash, and the rules
    // its start took.
    Recorded play(const Recorded& recorded, const std::string& name, std::vector<std::string> options = {},
                  const std::vector<std::string>& env = {}) {
        Recorded p{recorded.replay, tmp_.path() + name + ".hashes", {}, {}};
        options.insert(options.end(), {"--replay", recorded.replay, "--state-hashes", p.hashes});
        const ProgramFinished f = run(options, env);
        EXPECT_EQ(f.code, 0) << name << ": " << f.out << f.err;
        EXPECT_EQ(f.out.find("differ"), std::string::npos) << name << ": " << f.out;
        p.rules = rules_line(log("vantrell_startup.log"));
        p.out   = f.out;
        return p;
    }

    static inline TempFolder* shared_ = nullptr;
    TempFolder                tmp_;
};

}  // namespace test_support
