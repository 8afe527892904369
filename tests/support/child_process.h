// Runs a part of a test in a fresh copy of the test program, for code whose state is fixed once per process
// (a decision made on first use, a storage opened once per run). The copy runs the same test alone, and of
// its run_in_child calls only the one it was started for does its body; the others are skipped there.
// Because the copy is a new process, nothing any earlier test did in this one can leak into it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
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

inline void run_in_child(const std::function<void()>& body) {
    static std::string current;
    static int         calls = 0;
    const auto*        info  = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string  test  = std::string(info->test_suite_name()) + "." + info->name();
    if (test != current) {
        current = test;
        calls   = 0;
    }
    const std::string mark = test + "#" + std::to_string(calls++);
    if (const char* wanted = std::getenv("VANTRELL_TEST_CHILD")) {
        if (mark == wanted) {
            body();
        }
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        ::setenv("VANTRELL_TEST_CHILD", mark.c_str(), 1);
        const std::string filter = "--gtest_filter=" + test;
        char*             argv[] = {const_cast<char*>("test"), const_cast<char*>(filter.c_str()), nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the checks of " << mark << " failed (see above)";
}

}  // namespace test_support
