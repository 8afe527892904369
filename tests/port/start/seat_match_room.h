// A room played by a test for copies of the program started with --join: a loopback listener that welcomes
// each copy whose hello names one of its seats, sends the creating copy (the first seat) the map file and
// its create launch once every seat is in, and each other seat its join launch once the match's relay (a
// real one, beside it) has the game, with the game's name and statistics as the creating copy gave them.
// It hears the copies' messages, their results and their feed blocks. One pass at a time, so that a test
// can run it in its own loop or on a thread of its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/lan/port_relay.h"

namespace seat_match {

// One copy as the room sees it: its name, its connection, what it said.
struct RoomSeat {
    explicit RoomSeat(std::string n) : name(std::move(n)) {}
    std::string              name;
    int32_t                  connection = -1;
    bool                     launched   = false;
    std::string              result;
    std::vector<std::string> heard;
    // The feed blocks of its record, in the order they came.
    std::vector<std::vector<uint8_t>> feed;
};

// What the room plays: its match number, the relay's game and token, the map, and each seat's launch
// members after the room's own (seat i's at i).
struct RoomMatchScript {
    uint32_t                 match = 7;
    uint32_t                 game  = 0;
    std::string              token;
    std::string              map_name;
    std::string              map_file;
    std::vector<std::string> seat_names;
    std::vector<std::string> launch_members;
};

class ScriptedRoom {
public:
    explicit ScriptedRoom(RoomMatchScript script);
    ~ScriptedRoom();
    ScriptedRoom(const ScriptedRoom&)            = delete;
    ScriptedRoom& operator=(const ScriptedRoom&) = delete;

    // Whether both listeners are open (the room's and the relay's).
    bool     listening() const { return listener_ >= 0 && relay_in_ >= 0; }
    uint16_t port() const { return room_port_; }
    // While held, the seats are welcomed and heard but nobody is launched: a seat that has more to settle
    // with the room first (a stream seat's browser) is launched once the test lets go.
    void hold_launches(bool held) { held_ = held; }

    // One pass: new connections, hellos, the relay's tick, every seat's frames, and the launches due.
    void pass();
    // Passes until every seat sent its result or `seconds` have gone; whether every seat did.
    bool play_until_results(int seconds);
    bool every_result() const;

    const std::vector<RoomSeat>& seats() const { return seats_; }
    const PortRelayGame&         relay() const { return relay_; }
    // Whether a seat told the room how far its game got.
    static bool status_reported(const RoomSeat& seat);
    // The latest frame a seat told the room its game had reached; 0 before any.
    static uint32_t status_frame(const RoomSeat& seat);

private:
    void        send(const RoomSeat& seat, const std::string& text) const;
    std::string launch(const char* role, const std::string& members) const;

    RoomMatchScript       script_;
    std::vector<RoomSeat> seats_;
    std::vector<int32_t>  strangers_;
    PortRelayGame         relay_;
    uint16_t              room_port_  = 0;
    uint16_t              relay_port_ = 0;
    int32_t               listener_   = -1;
    int32_t               relay_in_   = -1;
    bool                  held_       = false;
};

// The program started with these arguments (after its path) as a copy with no window and no sound, its
// output and errors in `out`, running on beside the test; its process id.
pid_t start_hidden_copy(const std::vector<std::string>& arguments, const std::string& out);
// start_paced_copy: as start_hidden_copy, but its window is a background one that nobody sees either, so
// that its game keeps its speed's pace (a hidden copy's runs as fast as the machine allows): a match of
// such copies lasts as long on the clock as its game's timer says.
pid_t start_paced_copy(const std::vector<std::string>& arguments, const std::string& out);

// A JSON string of the text, every control byte escaped.
std::string json_text(const std::string& text);

}  // namespace seat_match
