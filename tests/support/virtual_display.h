// A virtual X server (Xvfb) for tests that need real windows, stopped when the object goes. The display
// number is one this process holds a lock of its own on (a file in /tmp under flock, let go with the server
// or the process) and whose socket file is absent. The server does not pick a number itself (-displayfd
// alone), nor does it keep a lock file here: a server in a network namespace of its own finds every
// number's abstract socket free there, and its start on a number another server holds removes that server's
// socket file, through which a program in another namespace (a copy across a veth pair) connects.
// -displayfd still tells when the server accepts connections.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/file.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/process_signal.h"

namespace test_support {

struct VirtualDisplay {
    pid_t pid     = -1;
    int   number  = -1;
    int   lock_fd = -1;  // our lock of the display number (take_number)

    VirtualDisplay()                                 = default;
    VirtualDisplay(const VirtualDisplay&)            = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // start: true once the server listens; depth 24, as the window tests and the capture tools expect. A
    // server that ends before it names a display (another's server came to the number first) is
    // started again on another; the wait for one that runs is a hang guard, as a loaded machine starts it
    // slowly.
    bool start(const char* screen = "1024x768x24") {
        for (int attempt = 0; attempt < 20; ++attempt) {
            bool ended = false;
            if (start_once(screen, &ended)) {
                return true;
            }
            if (!ended) {
                return false;
            }
        }
        return false;
    }
    std::string name() const { return ":" + std::to_string(number); }
    void        stop() {
               if (pid > 0) {
                   test_support::signal_child(pid, SIGTERM);
                   ::waitpid(pid, nullptr, 0);
                   pid = -1;
        }
               release_number();
    }
    ~VirtualDisplay() { stop(); }

private:
    static constexpr uint64_t kStalledMs      = 60000;
    static constexpr uint64_t kLongestStartMs = 600000;

    // take_number: a display number from 20 on whose socket file is absent and whose lock of ours this
    // process now holds, tried from a place it takes from its id and moved on at every call, so that
    // processes started side by side seldom meet; -1 when none is free.
    int take_number() {
        constexpr int kFirst = 20;
        constexpr int kCount = 1000;
        static int    next   = static_cast<int>(::getpid() % kCount);
        release_number();
        for (int tried = 0; tried < kCount; ++tried) {
            const int         number = kFirst + (next++ % kCount);
            const std::string lock   = "/tmp/.vantrell-test-display-" + std::to_string(number) + ".lock";
            const int         fd     = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) {
                continue;
            }
            // The socket file is looked for under the lock, so that no other test's server can make it
            // between the look and the start.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
                plat::path_exists("/tmp/.X11-unix/X" + std::to_string(number))) {
                ::close(fd);
                continue;
            }
            lock_fd = fd;
            return number;
        }
        return -1;
    }
    void release_number() {
        if (lock_fd >= 0) {
            ::close(lock_fd);
            lock_fd = -1;
        }
    }

    // The process's user and system time in clock ticks (fields 14 and 15 of its stat line); -1 when gone.
    static long processor_ticks(pid_t of) {
        const std::vector<std::string> fields = process_stat_fields(of);
        return fields.size() < 13 ? -1 : std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
    }

    bool start_once(const char* screen, bool* ended) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return false;
        }
        const int taken = take_number();
        if (taken < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        const std::string display = ":" + std::to_string(taken);
        pid                       = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen,
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return false;
        }
        std::string said;
        // A server still working (its processor time moving) is waited for, however loaded the machine; one
        // that stalls for a minute, or takes ten, is given up.
        const uint64_t started  = plat::tick_count_ms();
        uint64_t       progress = started;
        long           worked   = processor_ticks(pid);
        while (said.find('\n') == std::string::npos) {
            const uint64_t now = plat::tick_count_ms();
            if (now - progress > kStalledMs || now - started > kLongestStartMs) {
                break;
            }
            pollfd wait{fds[0], POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) {
                const long ticks = processor_ticks(pid);
                if (ticks != worked) {
                    worked   = ticks;
                    progress = plat::tick_count_ms();
                }
                continue;
            }
            char    buffer[32];
            ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                *ended = true;  // the server ended without a display
                break;
            }
            said.append(buffer, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (said.empty() || said.find('\n') == std::string::npos) {
            int status = 0;
            // A server that cannot be run at all (exit 127: not installed) is not tried again.
            if (*ended && pid > 0 && ::waitpid(pid, &status, 0) == pid) {
                pid    = -1;
                *ended = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
            }
            stop();
            return false;
        }
        number = std::atoi(said.c_str());
        return true;
    }
};

}  // namespace test_support
