// The rooms that answer on the LAN, as the screens that show rooms list them: every room heard is remembered
// by its address and port, asked again every 500 ms while something lists, forgotten 5 s after its last
// answer, and judged against this copy (version and simulation, mod, game data) with a title, a reason and a
// fix that a player can read. Joining one is seat_connect with its address and port.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/base/port_json.h"
#include "port/lan/port_discovery.h"

inline constexpr uint64_t kRoomsQueryEveryMs  = 500;
inline constexpr uint64_t kRoomsForgetAfterMs = 5000;

struct PortFoundRoom {
    std::string address;  // dotted IPv4, as the room answered from
    int32_t     port = 0;
    PortJson    document{};  // the room's discovery summary
    bool        can_join = false;
    std::string title;  // translated; "Plays here" when it can be joined
    std::string text;   // why not, translated; empty when it can be joined
    std::string fix;    // what to do about it, translated; empty when it can be joined
};

// This copy as a room is judged against it.
struct PortRoomsJudge {
    std::string mod_label;    // active_mod_label
    std::string fingerprint;  // game_data_fingerprint
};

// The remembered rooms and the time of the last query; the process keeps one (list_found_rooms), and
// tests make their own to drive it with their own answers and times.
class PortRoomsFound {
public:
    // Remembers each room answer (format 2, kind 2, JSON up to its NUL) as heard at now_ms; other answers
    // are skipped.
    void take(const std::vector<PortDiscoveryAnswer>& answers, uint64_t now_ms);
    // Whether a query is due at now_ms (the first one always is); notes the time when it is.
    bool query_due(uint64_t now_ms);
    // Forgets the rooms not heard for more than 5000 ms and judges the others, in key order.
    std::vector<PortFoundRoom> list(uint64_t now_ms, const PortRoomsJudge& judge);

private:
    struct Heard {
        PortJson    document{};
        uint64_t    heard_ms = 0;
        int32_t     port     = 0;
        std::string version;  // the members the verdict reads, taken once from the document
        bool        sim_matches = false;
        std::string mod;
        std::string fingerprint;
    };
    std::map<std::string, Heard> heard_;  // by "address:port"
    uint64_t                     queried_ms_ = 0;
    bool                         queried_    = false;
};

// One call per frame of a screen that shows rooms: polls the link layer, takes the answers, queries when due
// and gives the rooms heard within the last 5 s, judged against this copy. No call, no query.
std::vector<PortFoundRoom> list_found_rooms();

// The finder's clock in milliseconds (nullptr: the steady clock), for tests that move time themselves.
void set_found_rooms_clock(uint64_t (*clock)());
