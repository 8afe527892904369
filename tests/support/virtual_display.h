// A virtual X server (Xvfb) for tests that need real windows: a free display number is found, the server
// started on it and stopped when the object goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/clock.h"
#include "platform/files.h"

namespace test_support {

struct VirtualDisplay {
    pid_t pid    = -1;
    int   number = -1;

    // start: true once the server listens; depth 24, as the window tests and the capture tools expect.
    bool start(const char* screen = "1024x768x24") {
        for (int n = 180; n < 230; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
            if (plat::file_exists(lock) || plat::file_exists(sock)) {
                continue;
            }
            const std::string display = ":" + std::to_string(n);
            pid                       = ::fork();
            if (pid == 0) {
                ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                         static_cast<char*>(nullptr));
                ::_exit(127);
            }
            for (int wait = 0; wait < 100; ++wait) {
                if (::access(sock.c_str(), F_OK) == 0) {
                    number = n;
                    return true;
                }
                int status = 0;
                if (::waitpid(pid, &status, WNOHANG) == pid) {
                    pid = -1;
                    break;
                }
                plat::sleep_ms(30);
            }
            stop();
        }
        return false;
    }
    std::string name() const { return ":" + std::to_string(number); }
    void        stop() {
               if (pid > 0) {
                   ::kill(pid, SIGTERM);
                   ::waitpid(pid, nullptr, 0);
                   pid = -1;
        }
    }
    ~VirtualDisplay() { stop(); }
};

}  // namespace test_support
