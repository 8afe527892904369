// Runs a part of a test in a fresh copy of the test program, for code whose state is fixed once per process
// (a decision made on first use, a storage opened once per run). The copy runs the same test alone, and of
// its run_in_child calls only the one it was started for does its body; the others are skipped there.
// Because the copy is a new process, nothing any earlier test did in this one can leak into it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test_support {

// A text that the test program and its copies share: unique to the outer run, the same in every copy.
inline std::string run_id() {
    if (const char* id = std::getenv("VANTRELL_TEST_RUN_ID")) {
        return id;
    }
    const std::string id = std::to_string(::getpid());
    ::setenv("VANTRELL_TEST_RUN_ID", id.c_str(), 1);
    return id;
}

// The tests started in this process so far, counted from the first call on: a gtest listener, appended then
// (gtest owns it from there), sees each start.
inline uint64_t test_starts() {
    struct Starts : ::testing::EmptyTestEventListener {
        void     OnTestStart(const ::testing::TestInfo&) override { ++count; }
        uint64_t count = 0;
    };
    static Starts* starts = [] {
        auto* listener = new Starts;
        ::testing::UnitTest::GetInstance()->listeners().Append(listener);
        return listener;
    }();
    return starts->count;
}

// run_in_child_for_code: as run_in_child, but the copy's exit code is given back for the test to judge (a
// body that ends the process on purpose); -1 when the copy did not exit normally. In the copy itself it
// gives nothing.
inline std::optional<int> run_in_child_for_code(const std::function<void()>& body) {
    static std::string current;
    static uint64_t    current_start = 0;
    static int         calls         = 0;
    const auto*        info          = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string  test          = std::string(info->test_suite_name()) + "." + info->name();
    // The copy runs the test once from its start, so each run of it here counts its calls from 0 again:
    // the same test run twice in a row (--gtest_repeat) is a new run, not more calls of the last one.
    const uint64_t start = test_starts();
    if (test != current || start != current_start) {
        current       = test;
        current_start = start;
        calls         = 0;
    }
    const std::string mark = test + "#" + std::to_string(calls++);
    if (const char* wanted = std::getenv("VANTRELL_TEST_CHILD")) {
        if (mark == wanted) {
            body();
        }
        return std::nullopt;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return -1;
    }
    if (pid == 0) {
        ::setenv("VANTRELL_TEST_CHILD", mark.c_str(), 1);
        const std::string filter = "--gtest_filter=" + test;
        char*             argv[] = {const_cast<char*>("test"), const_cast<char*>(filter.c_str()), nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "waitpid failed for " << mark;
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void run_in_child(const std::function<void()>& body) {
    const std::optional<int> code = run_in_child_for_code(body);
    EXPECT_TRUE(!code || *code == 0) << "the checks of the copy failed (see above)";
}

}  // namespace test_support
