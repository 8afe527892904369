// The room server: the program started with --room, a process of its own with no window and no engine,
// that holds one LAN room. It listens on the LAN port for game copies, the host's console and (through the
// page server) browser pages, and runs its devices and matches from one loop on one thread until it is told
// to stop (the console, SIGTERM or SIGINT), its console has been gone a minute, or, asked to stop after the
// last match, no match is starting or live. Everything here is the main thread's.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "port/lan/port_relay.h"
#include "port/room/port_room_admission.h"
#include "port/room/port_room_children.h"
#include "port/room/port_room_connections.h"
#include "port/room/port_room_files.h"
#include "port/room/port_room_matches.h"

// The room server's exit codes.
inline constexpr int      kRoomStopped    = 0;
inline constexpr int      kRoomNoSockets  = 1;
inline constexpr int      kRoomPortTaken  = 2;
inline constexpr int      kRoomLogEntries = 400;
inline constexpr uint32_t kRoomWaitMs     = 5;
inline constexpr uint64_t kRoomPushMs     = 150;   // after a change
inline constexpr uint64_t kRoomSecondMs   = 1000;  // the push without one, the load, the discovery answer
inline constexpr uint64_t kRoomPingMs     = 2000;
inline constexpr uint64_t kConsoleGoneMs  = 60000;

struct PortRoomLogEntry {
    uint64_t              time = 0;  // steady milliseconds
    std::string           kind;
    std::string           text;
    std::vector<uint32_t> devices;
};

// The processor's and memory's load, from the system's counters.
struct PortRoomLoad {
    double   busy_percent = 0;
    double   memory_total = 0;  // MiB
    double   memory_used  = 0;  // MiB
    bool     have_reading = false;
    uint64_t idle         = 0;  // of the last reading, in the counters' ticks
    uint64_t all          = 0;
};

struct PortRoom {
    std::string  name, machine, key, password, address;
    uint16_t     port      = 0;
    uint16_t     page_port = 0;
    RoomSettings settings;

    std::map<uint32_t, PortRoomDevice> devices;
    uint32_t                           next_device = 1;
    std::map<uint32_t, PortRoomMatch>  matches;
    uint32_t                           next_match = 1;  // never reused, also after a drop
    std::vector<PortRoomPending>       pending;         // accepted, their first frame not yet there
    std::deque<PortRoomLogEntry>       log;
    std::vector<PortSeatProcess>       seat_processes;  // in the order of starting

    bool     open            = true;
    bool     stop            = false;
    bool     stop_after_last = false;
    bool     console_was_in  = false;
    uint64_t console_left_at = 0;  // 0 while a console is in
    bool     changed         = false;
    uint64_t started_at = 0, last_ping = 0, last_push = 0, last_second = 0;
    uint64_t pushes = 0;  // full-room pushes made, for whoever watches the room's pace

    PortRoomLoad load;
    bool         claimed = false;  // lan_room.json written by this process
};

// The one room of the process.
PortRoom& the_room();

// The whole run: start, the loop until a stop, the stop. Its value is the process's exit code.
int room_main();
// The stages of room_main: the start's steps (-1 when the room runs, else the exit code), one pass of the
// loop (false when the loop is to end), and the stop's steps (the exit code).
int  room_start();
bool room_pass();
int  room_stop();

void room_poll_devices();
// The match half of a tick: every match in ascending number.
void room_poll_matches();

// The device leaves the room (nothing when it is gone already): a player's leave goes into the room log
// with the reason, the console's absence is noted when it was the last one in, its connection is closed,
// and it is removed at the end of the tick.
void room_device_leaves(PortRoomDevice& device, std::string_view reason);
// A match ends with the reason: a starting or live one is "ended" (its result kept when it has one
// already), its relay closed or, while copies still play in it, told to end and given a grace; whoever
// plays it is back in the room, in no match.
void room_end_match(PortRoomMatch& match, std::string_view reason);

// Appends an entry to the room log (and its text to the room's channel); the room is marked changed.
void room_log(std::string_view kind, std::string_view text, const std::vector<uint32_t>& devices = {});
// The device or the match, or null when there is none (a device that is gone counts as none).
PortRoomDevice* room_device(uint32_t number);
PortRoomMatch*  room_match(uint32_t number);
// A new device with the next number, as a link or a page connection from that peer (IPv4, network order).
PortRoomDevice& room_make_device(int32_t connection, bool web, uint32_t address);
// Sends one message to a device: a frame of type 32, or a page's WebSocket text.
void room_device_send(const PortRoomDevice& device, std::string_view text);

// The machine's host name, or "this machine" when it has none.
std::string room_machine_name();
// The room's name: the option, else the setting "name", else the machine's name and "'s room".
std::string room_name_of(std::string_view option, const RoomSettings& settings, std::string_view machine);

// Steady milliseconds as the room reads them; a test may put a clock of its own in place (null: the
// system's).
uint64_t room_now_ms();
void     room_set_clock(uint64_t (*clock)());

// The room's random generator, seeded once from the system on first use.
std::mt19937& room_random();

// Updates the load from /proc/stat and /proc/meminfo.
void room_measure_load();
// The same from the two files' texts, for the room and for tests.
void room_load_from(PortRoomLoad& load, std::string_view stat, std::string_view meminfo);

// Whether the full-room push is due now.
bool room_push_due(const PortRoom& room, uint64_t now);

// Clears the room for a new run in this process (tests).
void room_reset();
