// The room server as a child of the test: `vantrell --room` with the key "k" and a data folder of the
// test's, on a loopback port, asking for a password given in its environment, its output in a file; another
// version text starts the test program with its switch.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"

namespace test_support {

struct RoomChildOptions {
    std::string folder   = {};  // the room's data folder, ending in '/'
    std::string out      = {};  // where its standard output and error go
    uint16_t    port     = 0;   // the LAN port
    uint16_t    web_port = 0;   // 0: the room's own
    std::string password = {};
    std::string game     = {};  // where the room's own copies of a live match find the game; empty: not set
    std::string bind     = "127.0.0.1";  // the loopback address it listens and answers on
    std::string version  = {};           // the version text it announces and admits; empty: the program's own
};

// The child's process id (0 in the child never returns: it runs the room or ends with 127).
inline pid_t start_room_child(const RoomChildOptions& o) {
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    const int fd = ::open(o.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::setenv("VANTRELL_LAN_PORT", std::to_string(o.port).c_str(), 1);
    if (o.web_port != 0) {
        ::setenv("VANTRELL_LAN_WEB_PORT", std::to_string(o.web_port).c_str(), 1);
    }
    ::setenv("VANTRELL_LAN_BIND", o.bind.c_str(), 1);
    ::setenv("VANTRELL_ROOM_PASSWORD", o.password.c_str(), 1);
    ::unsetenv("VANTRELL_ROOM_KEY");
    if (!o.game.empty()) {
        ::setenv("VANTRELL_GAME", o.game.c_str(), 1);
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Another version is a switch of the test program only.
    if (!o.version.empty()) {
        ::setenv("VANTRELL_TEST_ROOM_VERSION", o.version.c_str(), 1);
    }
    std::vector<std::string> args = {o.version.empty() ? VANTRELL_PROGRAM : VANTRELL_SWITCHED_PROGRAM,
                                     "--data",
                                     o.folder,
                                     "--room",
                                     "--room-key",
                                     "k"};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace test_support
