// The copies of the program the room runs on its own machine, and the games it asks browsers to run: a
// hidden host copy for every live match, a hidden seat for a page that plays or watches by stream, and a
// tab game for a page that plays in its browser. Each started copy is a child process of the room with a
// fresh token in its environment alone, its own data folder under lan/, and a process group of its own,
// which the room ends by its id and reaps. Everything here is the room loop's thread's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PortRoomMatch;

// How long an ended child is given to go after SIGTERM before SIGKILL.
inline constexpr uint64_t kRoomChildTermMs = 2000;
// A tab game's page is asked again at most this often until the tab game is in.
inline constexpr uint64_t kRoomTabAgainMs = 10000;
// The variable that carries a child's token; only the child's own environment ever holds it.
inline constexpr const char* kRoomChildTokenVariable = "VANTRELL_CHILD_TOKEN";

// A child process the room started: its id, which is also its process group's; 0 for none (never started,
// or closed after it ended or was ended).
struct PortRoomChild {
    int32_t pid    = 0;
    bool    ended  = false;  // reaped already: the handle only waits to be closed
    int32_t status = 0;      // waitpid's status once ended; -1 for one another waitpid reaped
};

// Whether the child still runs: false for none, and once it has ended (then it is reaped at once).
bool room_child_running(PortRoomChild& child);
// The ended child's exit code, 128 and the signal's number for one a signal ended, -1 for one reaped
// elsewhere or still running.
int32_t room_child_exit_code(const PortRoomChild& child);
// Ends the child's process group (SIGTERM, SIGKILL after kRoomChildTermMs) and reaps it; the handle is
// closed whether it still ran or had ended.
void room_child_end(PortRoomChild& child);

// A page's hidden seat or tab game, in the room's list in the order of starting.
struct PortSeatProcess {
    PortRoomChild process;  // none for a tab game and after the process was stopped
    bool          tab       = false;
    bool          active    = false;  // a tab game in use; hidden seats run through their process
    uint64_t      lastTabAt = 0;
    std::string   token;
    std::string   name;
    int32_t       pageDevice = 0;
    int32_t       seatDevice = 0;  // 0 until its hello
    uint64_t      startedAt  = 0;
    std::string   stats;
    int32_t       watchMatch  = 0;  // 0 plays, a match number watches it, -1 the Big Screen
    int32_t       followMatch = 0;
    uint64_t      followAt    = 0;
};

// Whether the record runs: a process handle, or a tab game's active mark.
bool seat_process_running(const PortSeatProcess& record);

// The argv of a started copy: the program, its data folder, the room's port where this machine reaches it
// (lan_own_listener_address), its name
// and its role ("--lan-copy" or "--lan-stream") with the number followed by ":env". The name is one
// argument as it stands: no shell reads it.
std::vector<std::string> room_child_arguments(const std::string& program, const std::string& folder,
                                              uint16_t port, const std::string& name, const char* role,
                                              int64_t number);
// The envp of a started copy: room_child_environment's, without any token the room's own environment may
// hold, and with exactly one entry for this token.
std::vector<std::string> room_child_envp(const std::vector<std::string>& room_environment,
                                         std::string_view                token);

// The program the room starts its copies from: its own file (/proc/self/exe), or the one a test put in
// its place (empty: the room's own again).
std::string room_child_program();
void        room_set_child_program(const std::string& path);

// A match that goes live gets its host copy: nothing while it holds one, or when the room setting
// "copies" is exactly "Off".
void room_start_host_copy(uint32_t match);
// Ends the match's host copy, or closes the handle of one that has ended.
void room_stop_host_copy(PortRoomMatch& match);
// A page's hidden seat: watch 0 plays, a match number watches it, -1 watches the Big Screen. A page's tab
// game, or an equal playing seat, stays and nothing starts; another seat of the page is ended first.
void room_start_hidden_seat(uint32_t page, int32_t watch);
// A page's tab game: made (replacing a hidden seat) when it has none, and the page asked to open it at
// most every kRoomTabAgainMs until the tab game is in.
void room_open_tab_game(uint32_t page);
// Ends a hidden seat's process or a tab game's use; the record stays until the room's pass removes it.
void room_end_seat_process(PortSeatProcess& record);
// Every host copy and seat process, at the room's stop: each ended and reaped.
void room_end_children();
