// Signalling the processes a test started, and only those. A process id is free for the system to give to
// another process once its own process has ended and been reaped, and a machine running many test programs
// side by side starts thousands of processes a minute: an id kept past its child's reaping can name another
// test's program or X server by the time it is signalled, and tests run as root in CI may signal anything.
// A child of this process is signalled only while it is still one (alive, or ended and not yet reaped,
// which keeps its id from being given away); a process this one did not start (a room server a program
// started) is named by its id and its start time together, read when the test learns of it.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"

namespace test_support {

// signal_child: the platform's, which signals a child (or its group) only while it is one not reaped yet.
using plat::signal_child;

// A process known by its id and the time it started (in clock ticks since boot), which together name one
// process for as long as the machine runs.
struct ProcessMark {
    pid_t    pid     = 0;
    uint64_t started = 0;
};

// process_stat_fields: the fields of a process's stat line after its name, from the state (field 3 of
// proc(5), at [0]) on; empty when there is no such process. The name in parentheses may hold spaces, so the
// fields are counted from its closing one.
inline std::vector<std::string> process_stat_fields(pid_t pid) {
    if (pid <= 0) {
        return {};
    }
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE*        f    = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        return {};
    }
    char       line[1024] = {};
    const bool read       = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* p = read ? std::strrchr(line, ')') : nullptr;
    if (p == nullptr) {
        return {};
    }
    std::vector<std::string> fields;
    for (const char* c = p + 1; *c != '\0' && *c != '\n';) {
        while (*c == ' ') {
            ++c;
        }
        const char* start = c;
        while (*c != '\0' && *c != ' ' && *c != '\n') {
            ++c;
        }
        if (c != start) {
            fields.emplace_back(start, c);
        }
    }
    return fields;
}

namespace process_signal_detail {

// The state letter and start time (field 22) of a process; false when there is no such process.
inline bool read_stat(pid_t pid, char* state, uint64_t* started) {
    const std::vector<std::string> fields = process_stat_fields(pid);
    if (fields.size() < 20 || fields[0].empty()) {
        return false;
    }
    *state   = fields[0][0];
    *started = std::strtoull(fields[19].c_str(), nullptr, 10);
    return true;
}

}  // namespace process_signal_detail

// mark_process: the process that has the id now; an empty mark when there is none.
inline ProcessMark mark_process(pid_t pid) {
    char     state   = 0;
    uint64_t started = 0;
    return process_signal_detail::read_stat(pid, &state, &started) ? ProcessMark{pid, started}
                                                                   : ProcessMark{};
}

// is_running: the marked process still runs (not ended, whether or not reaped).
inline bool is_running(const ProcessMark& mark) {
    char     state   = 0;
    uint64_t started = 0;
    return mark.pid > 0 && process_signal_detail::read_stat(mark.pid, &state, &started) &&
           started == mark.started && state != 'Z' && state != 'X';
}

// signal_marked: as kill(2) on the marked process while it is the one that has its id; -1 with ESRCH when
// it is gone or the id is another's.
inline int signal_marked(const ProcessMark& mark, int signal_number) {
    char     state   = 0;
    uint64_t started = 0;
    if (mark.pid <= 0 || !process_signal_detail::read_stat(mark.pid, &state, &started) ||
        started != mark.started) {
        errno = ESRCH;
        return -1;
    }
    return ::kill(mark.pid, signal_number);
}

// signal_marked_group: as kill(2) on the process group the marked process leads. The group outlives its
// leader while it has members, and its id is not given to another process while it does; once the leader
// is gone a process of the same id is another's, and a group it leads is not the marked one's.
inline int signal_marked_group(const ProcessMark& mark, int signal_number) {
    char     state   = 0;
    uint64_t started = 0;
    if (mark.pid <= 0 ||
        (process_signal_detail::read_stat(mark.pid, &state, &started) && started != mark.started)) {
        errno = ESRCH;
        return -1;
    }
    return ::kill(-mark.pid, signal_number);
}

}  // namespace test_support
