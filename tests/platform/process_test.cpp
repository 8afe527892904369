// Running a program for its output, and finding a program on PATH: arguments reach it as given, with no
// shell between, and an end by a signal is no answer.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"

#include "tests/support/stranger_group.h"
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

namespace {

std::string read_all(const std::string& path) {
    std::ifstream      in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls for the file to hold a whole line; false when the deadline passes first.
bool wait_for_line(const std::string& path, uint64_t deadline_ms = 20000) {
    const uint64_t until = plat::tick_count_ms() + deadline_ms;
    while (plat::tick_count_ms() < until) {
        const std::string text = read_all(path);
        if (!text.empty() && text.back() == '\n') {
            return true;
        }
        plat::sleep_ms(5);
    }
    return false;
}

bool reaped(int32_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(StartProcessGroup, TheChildHasItsOwnGroupNullInputNoInheritedDescriptorsAndOnlyItsGivenEnvironment) {
    const std::string sh = plat::find_program_on_path("sh");
    ASSERT_FALSE(sh.empty());
    const test_support::TempFolder folder;
    const std::string              report = folder / "report";
    // A descriptor this process leaves open across exec, as a socket or a log opened without O_CLOEXEC is.
    const int leaked = ::open(sh.c_str(), O_RDONLY);
    ASSERT_GT(leaked, 2);
    ::setenv("VANTRELL_PARENT_ONLY", "kept here", 1);
    // An ignored SIGPIPE here must not stay ignored in the child.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    const std::string odd = "a; rm -rf /nowhere $(id) `id` | b";
    const std::string script =
        "{ read -r stat < /proc/$$/stat; set -- $stat; echo \"pgrp $5 pid $$\";"
        " echo \"input $(readlink /proc/$$/fd/0)\";"
        " [ -e /proc/$$/fd/" +
        std::to_string(leaked) +
        " ] && echo leaked;"
        " echo \"given $VANTRELL_GIVEN\"; echo \"parent ${VANTRELL_PARENT_ONLY:-none}\";"
        " grep SigIgn /proc/$$/status; echo \"odd $ODD\"; } > \"$REPORT\".part;"
        " mv \"$REPORT\".part \"$REPORT\"; echo >> \"$REPORT\"";
    int           error = -1;
    const int32_t pid   = plat::start_process_group(
          {sh, "-c", script}, {"VANTRELL_GIVEN=yes", "REPORT=" + report, "ODD=" + odd}, error);
    ::sigaction(SIGPIPE, &before, nullptr);
    ::unsetenv("VANTRELL_PARENT_ONLY");
    ::close(leaked);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(error, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(wait_for_line(report));
    const std::string text = read_all(report);
    EXPECT_NE(text.find("pgrp " + std::to_string(pid) + " pid " + std::to_string(pid) + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("input /dev/null\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("leaked"), std::string::npos) << text;
    EXPECT_NE(text.find("given yes\n"), std::string::npos) << text;
    EXPECT_NE(text.find("parent none\n"), std::string::npos) << text;
    EXPECT_NE(text.find("odd " + odd + "\n"), std::string::npos) << text;
    const size_t at = text.find("SigIgn:");
    ASSERT_NE(at, std::string::npos) << text;
    const unsigned long long ignored = std::strtoull(text.c_str() + at + 7, nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0U) << text;
}

TEST(ExitCodeOfWaitStatus, AnExitGivesItsStatusASignalAsAShellTellsItAndNoStatusMinusOne) {
    const std::string sh = plat::find_program_on_path("sh");
    ASSERT_FALSE(sh.empty());
    const struct {
        const char* script;
        int         code;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -KILL $$", 128 + SIGKILL},
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const auto& c : cases) {
        int           error = 0;
        const int32_t pid   = plat::start_process_group({sh, "-c", c.script}, {}, error);
        ASSERT_GT(pid, 0) << c.script;
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid) << c.script;
        EXPECT_EQ(plat::exit_code_of_wait_status(status), c.code) << c.script;
    }
    // The status a child reaped elsewhere is kept as.
    EXPECT_EQ(plat::exit_code_of_wait_status(-1), -1);
}

TEST(StartProcessGroup, AProgramThatCannotStartGivesNoChildAndTheReason) {
    const struct {
        std::vector<std::string> args;
        int                      error;
    } cases[] = {{{"/no/such/program"}, ENOENT}, {{}, EINVAL}};
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(plat::start_process_group(c.args, {}, error), 0);
        EXPECT_EQ(error, c.error);
    }
}

TEST(EndProcessGroups, TheLeaderIsReapedAndWhatItStartedEndsWhetherItObeysSigtermOrNot) {
    const std::string sh = plat::find_program_on_path("sh");
    ASSERT_FALSE(sh.empty());
    const struct {
        const char* name;
        const char* trap;  // what the leader does on SIGTERM
        uint64_t    grace_ms;
        uint64_t    most_ms;  // the end takes no longer than this
    } cases[] = {
        // One that ends on SIGTERM is not kept waiting for the grace.
        {"obeys", "trap 'exit 0' TERM", 60000, 30000},
        // One that ignores it is killed with its group after the grace.
        {"ignores", "trap '' TERM", 200, 30000},
    };
    for (const auto& c : cases) {
        const test_support::TempFolder folder;
        const std::string              ready = folder / "ready";
        // The grandchild ignores SIGTERM too: only the group's SIGKILL, or its own end, can stop it.
        const std::string script = std::string(c.trap) +
                                   "; ( trap '' TERM; exec sleep 1000 ) & echo $! > \"$READY\".part;"
                                   " mv \"$READY\".part \"$READY\"; while :; do wait; done";
        int           error = 0;
        const int32_t pid   = plat::start_process_group({sh, "-c", script}, {"READY=" + ready}, error);
        ASSERT_GT(pid, 0) << c.name;
        ASSERT_TRUE(wait_for_line(ready)) << c.name;
        const auto     grandchild = static_cast<uint32_t>(std::stoul(read_all(ready)));
        const uint64_t start      = plat::tick_count_ms();
        plat::end_process_groups({0, pid}, c.grace_ms);
        EXPECT_LT(plat::tick_count_ms() - start, c.most_ms) << c.name;
        EXPECT_TRUE(reaped(pid)) << c.name;
        // Not this process's child: its reparented zombie goes when its new parent reaps it.
        EXPECT_TRUE(plat::wait_for_process_exit(grandchild, 20000)) << c.name;
    }
}

// An id this process no longer holds as a child (reaped by some other waitpid) may be the id of another
// process, and of the group it leads, by the time it is used: the calls given such an id leave that
// process and its group alone.
TEST(ProcessIds, AnIdReapedElsewhereAndTakenByAnotherGroupLeaderIsLeftAlone) {
    const struct {
        const char*                      name;
        std::function<bool(int32_t pid)> call;  // true when the call gave what it should
    } cases[] = {
        {"ending its group",
         [](int32_t pid) {
             plat::end_process_groups({pid}, 100);
             return true;
         }},
        {"asking whether it runs", [](int32_t pid) { return plat::process_is_running(pid); }},
        {"signalling it or its group",
         [](int32_t pid) {
             errno             = 0;
             const bool leader = plat::signal_child(pid, SIGTERM) == -1 && errno == ESRCH;
             errno             = 0;
             return leader && plat::signal_child(-pid, SIGTERM) == -1 && errno == ESRCH;
         }},
        // Not a child of this process: nothing of it is this process's to wait for.
        {"reaping it if it ended", [](int32_t pid) { return plat::reap_ended_child(pid); }},
    };
    for (const auto& c : cases) {
        const test_support::StrangerGroup stranger;
        ASSERT_TRUE(stranger.started()) << c.name;
        EXPECT_TRUE(c.call(stranger.leader())) << c.name;
        EXPECT_TRUE(stranger.untouched()) << c.name;
    }
}

// Asking whether a child runs, or waiting for it to end, never reaps it: its owner, who may still mean to
// signal it by id, reaps it and reads its status.
TEST(ProcessIds, AnEndedChildIsLeftToItsOwnerToReap) {
    const std::string sh = plat::find_program_on_path("sh");
    ASSERT_FALSE(sh.empty());
    const struct {
        const char*                       name;
        std::function<bool(uint32_t pid)> ended;
    } cases[] = {
        {"asking whether it runs", [](uint32_t pid) { return !plat::process_is_running(pid); }},
        {"waiting for it to end", [](uint32_t pid) { return plat::wait_for_process_exit(pid, 20000); }},
    };
    for (const auto& c : cases) {
        const uint32_t pid = plat::start_process({sh, "-c", "exit 7"});
        ASSERT_GT(pid, 0u) << c.name;
        const uint64_t until = plat::tick_count_ms() + 20000;
        while (!c.ended(pid) && plat::tick_count_ms() < until) {
            plat::sleep_ms(5);
        }
        ASSERT_FALSE(plat::process_is_running(pid)) << c.name;
        int status = 0;
        ASSERT_EQ(::waitpid(static_cast<pid_t>(pid), &status, WNOHANG), static_cast<pid_t>(pid)) << c.name;
        EXPECT_EQ(plat::exit_code_of_wait_status(status), 7) << c.name;
    }
    // The owner's own call reaps it once it ended, and only then.
    const uint32_t pid = plat::start_process({sh, "-c", "exec sleep 1000"});
    ASSERT_GT(pid, 0u);
    EXPECT_FALSE(plat::reap_ended_child(pid));
    EXPECT_EQ(plat::signal_child(static_cast<int32_t>(pid), SIGKILL),
              0);  // still this process's unreaped child
    const uint64_t until = plat::tick_count_ms() + 20000;
    while (!plat::reap_ended_child(pid) && plat::tick_count_ms() < until) {
        plat::sleep_ms(5);
    }
    EXPECT_TRUE(reaped(static_cast<int32_t>(pid)));
    EXPECT_EQ(plat::signal_child(static_cast<int32_t>(pid), SIGKILL), -1)
        << "reaped: its id may be another's";
}

}  // namespace
