// A virtual X server (Xvfb) for tests that need real windows, stopped when the object goes. The server
// picks its own free display number and reports it through -displayfd once it accepts connections, so that
// tests started side by side never take each other's display.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/process_signal.h"

namespace test_support {

struct VirtualDisplay {
    pid_t pid    = -1;
    int   number = -1;

    // start: true once the server listens; depth 24, as the window tests and the capture tools expect. A
    // server that ends before it names a display (two servers taking the same free number at once) is
    // started again; the wait for one that runs is a hang guard, as a loaded machine starts it slowly.
    bool start(const char* screen = "1024x768x24") {
        for (int attempt = 0; attempt < 5; ++attempt) {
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
    }
    ~VirtualDisplay() { stop(); }

private:
    static constexpr uint64_t kStalledMs      = 60000;
    static constexpr uint64_t kLongestStartMs = 600000;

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
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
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
