// Waiting for a program a test started as a child. A loaded machine (the sanitizer build, shards side by
// side, a software GPU) can slow a child's game to a few frames a second, so no wall-clock limit tells a slow
// child from a hung one. The program writes a progress line every second it runs, so the wait gives up only
// on a child whose output has not grown for a while: a hang guard, never a time bound.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "tests/support/process_signal.h"

namespace test_support {

// How long a child may stay silent before it counts as hung.
inline constexpr int kChildSilenceSeconds = 180;

struct ChildWait {
    int  status = 0;
    bool ended  = false;  // exited or was killed by a signal of its own
    bool held   = false;  // stopped (waited for with `stops`)
    bool hung   = false;  // silent past the limit: killed and reaped by the wait
};

// The total size of the child's output files: it grows while the child makes progress.
inline uint64_t child_output_size(const std::vector<std::string>& files) {
    uint64_t total = 0;
    for (const std::string& f : files) {
        struct stat st {};
        if (::stat(f.c_str(), &st) == 0) {
            total += static_cast<uint64_t>(st.st_size);
        }
    }
    return total;
}

// SilenceWatch: says when the child's output files have stopped growing for `silence_seconds`; loops that
// watch a running child (capturing its window until something shows) end on it instead of on a clock.
class SilenceWatch {
public:
    explicit SilenceWatch(std::vector<std::string> files, int silence_seconds = kChildSilenceSeconds)
        : files_(std::move(files)), limit_(silence_seconds), size_(child_output_size(files_)) {}

    bool silent() {
        const uint64_t now = child_output_size(files_);
        if (now != size_) {
            size_  = now;
            grown_ = std::chrono::steady_clock::now();
            return false;
        }
        return std::chrono::steady_clock::now() - grown_ > std::chrono::seconds(limit_);
    }

private:
    std::vector<std::string>              files_;
    int                                   limit_;
    uint64_t                              size_;
    std::chrono::steady_clock::time_point grown_ = std::chrono::steady_clock::now();
};

// wait_child: until the child ends (or, with `stops`, stops on a signal: it is left stopped for the caller),
// or its output files have not grown for `silence_seconds`, in which case it is killed and reaped.
inline ChildWait wait_child(pid_t pid, const std::vector<std::string>& output_files, bool stops = false,
                            int silence_seconds = kChildSilenceSeconds) {
    ChildWait    result;
    SilenceWatch watch(output_files, silence_seconds);
    for (;;) {
        const pid_t got = ::waitpid(pid, &result.status, WNOHANG | (stops ? WUNTRACED : 0));
        if (got == pid) {
            result.held  = WIFSTOPPED(result.status);
            result.ended = !result.held;
            return result;
        }
        if (got < 0) {
            result.ended = true;  // not our child any more: nothing to wait for
            return result;
        }
        if (watch.silent()) {
            test_support::signal_child(pid, SIGKILL);
            ::waitpid(pid, &result.status, 0);
            result.hung = true;
            return result;
        }
        plat::sleep_ms(50);
    }
}

// The child's exit code once it ended by itself; -1 when it was killed by a signal or for its silence.
inline int child_exit_code(pid_t pid, const std::vector<std::string>& output_files,
                           int silence_seconds = kChildSilenceSeconds) {
    const ChildWait w = wait_child(pid, output_files, false, silence_seconds);
    return !w.hung && w.ended && WIFEXITED(w.status) ? WEXITSTATUS(w.status) : -1;
}

}  // namespace test_support
