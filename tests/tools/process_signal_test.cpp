// The tests' signals reach only the processes the tests started: a child once reaped, or a process whose id
// has gone to another, is left alone.
#include "tests/support/process_signal.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// A child that waits for a signal; ended by the caller.
pid_t waiting_child() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    return pid;
}

TEST(ProcessSignal, AChildIsSignalledUntilItIsReapedAndNeverAfter) {
    const pid_t child = waiting_child();
    ASSERT_GT(child, 0);
    EXPECT_EQ(test_support::signal_child(child, 0), 0);
    ASSERT_EQ(test_support::signal_child(child, SIGTERM), 0);
    // Ended but not reaped: its id is still its own, and a second signal is harmless.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(test_support::signal_child(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    errno = 0;
    EXPECT_EQ(test_support::signal_child(child, SIGKILL), -1);
    EXPECT_EQ(errno, ESRCH);
    // This process itself, its parent and nothing at all are nobody's child here.
    for (const pid_t other : {::getpid(), ::getppid(), pid_t{0}, pid_t{-1}}) {
        EXPECT_EQ(test_support::signal_child(other, 0), -1) << other;
    }
}

TEST(ProcessSignal, AGroupIsSignalledThroughTheChildThatLeadsIt) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::setpgid(child, child);  // either side may set it first
    ASSERT_EQ(test_support::signal_child(-child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(test_support::signal_child(-child, SIGKILL), -1);
}

TEST(ProcessSignal, AMarkNamesOneProcessAndNotAnotherOfItsId) {
    const pid_t child = waiting_child();
    ASSERT_GT(child, 0);
    const test_support::ProcessMark mark = test_support::mark_process(child);
    EXPECT_EQ(mark.pid, child);
    EXPECT_GT(mark.started, 0u);
    EXPECT_TRUE(test_support::is_running(mark));
    EXPECT_EQ(test_support::signal_marked(mark, 0), 0);

    // The same id with another start time is another process: neither signalled nor said to run.
    test_support::ProcessMark other = mark;
    other.started += 1;
    EXPECT_FALSE(test_support::is_running(other));
    EXPECT_EQ(test_support::signal_marked(other, SIGKILL), -1);
    EXPECT_EQ(test_support::signal_marked_group(other, SIGKILL), -1);
    EXPECT_TRUE(test_support::is_running(mark)) << "the refused signals reached the child";

    ASSERT_EQ(test_support::signal_marked(mark, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(test_support::is_running(mark)) << "an ended child not yet reaped no longer runs";
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(test_support::is_running(mark));
    EXPECT_EQ(test_support::signal_marked(mark, SIGKILL), -1);
    const test_support::ProcessMark now = test_support::mark_process(child);
    EXPECT_TRUE(now.pid == 0 || now.started != mark.started) << "a process that has the id now is another";
    EXPECT_EQ(test_support::mark_process(0).pid, 0);
}

TEST(ProcessSignal, StatFieldsStartAtTheStateWhateverTheName) {
    // This process's own line: the state is R (running: it is reading its own file) and field 4 the
    // parent's id.
    const std::vector<std::string> fields = test_support::process_stat_fields(::getpid());
    ASSERT_GE(fields.size(), 20u);
    EXPECT_EQ(fields[0], "R");
    EXPECT_EQ(fields[1], std::to_string(::getppid()));
    EXPECT_TRUE(test_support::process_stat_fields(-5).empty());
}

}  // namespace
