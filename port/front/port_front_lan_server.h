// The room server of this machine as the multiplayer screen keeps it: a second process of this program
// started with --room, watched until it ends, found again through its lan_room.json after this copy or the
// screen was closed, and joined by this copy as its console (a seat that carries the room's key, which the
// room welcomes as its admin). The only channels to it are its environment at the start, its exit code, its
// lan_room.json and the room connection. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A console that lost its room tries again no sooner than this.
inline constexpr uint64_t kLanConsoleRetryMs = 500;
// lan_room.json is a pid and a key: anything longer is not the room's.
inline constexpr size_t kLanRoomFileMost = 255;

// The room server process of this copy: none while pid is 0. The pidfd names this very process, so that a
// pid reused after the room ended is never taken for it; only the parent can read its exit code.
struct LanServerProcess {
    int32_t pid    = 0;
    int     pidfd  = -1;
    bool    parent = false;
};

// Starts the room server, takes back one that runs, or does nothing while this copy's runs.
void lan_start_room_server();
// Asks the room to stop now, or after its last match; only when this copy is its console.
void lan_stop_room_server(bool after);
// True while the server process runs; its end is reported once (the log, and the toast of exit code 2).
bool lan_server_running();
bool lan_server_state();
// Takes back a room server that runs from an earlier copy: its lan_room.json names a process of this very
// program that still runs.
bool lan_take_back_server();
// Once per run the take-back, then the console connection kept up while the server runs.
void lan_console_upkeep();
// n random bytes of the system's source as lower-case hex; empty when the source fails.
std::string lan_random_hex(size_t n);

// The argv and envp a room server is started with: the program, --room and, when given, --data and the
// folder; this process's environment without any key or password of its own, with the room's key and,
// when not empty, its password.
std::vector<std::string> lan_server_arguments(const std::string& program, const std::string& data_option);
std::vector<std::string> lan_server_environment(const std::vector<std::string>& environment,
                                                const std::string& key, const std::string& password);

// The program started as the room server: this program's own file, or the one a test put in its place
// (empty: this program again). A take-back compares the room's image with it.
std::string lan_server_program();
void        lan_set_server_program(const std::string& path);
// The process record let go without ending the process (tests, and a screen reset).
void lan_server_forget();
