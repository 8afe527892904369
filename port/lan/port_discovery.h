// LAN discovery: a finder sends the 4-byte query "VQLQ" over UDP on the LAN port minus 1 to the broadcast
// address, to 127.0.0.1 and to every address of VANTRELL_LAN_HOSTS; a room or a copy hosting its own game
// answers "VQLA" and its answer text. The sockets are polled and waited on by the link layer (net_poll,
// net_wait); answers wait in one process-wide list until a finder takes them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/base/port_version.h"

inline constexpr const char* kLanVersion    = kProgramVersionText;
inline constexpr uint16_t    kLanSimulation = 24;

struct PortDiscoveryAnswer {
    uint32_t             sender = 0;  // IPv4, network byte order
    std::vector<uint8_t> body;        // the bytes after "VQLA"
};

void                             discovery_query();
void                             discovery_set_answer(const std::vector<uint8_t>& bytes);
std::vector<PortDiscoveryAnswer> discovery_take_answers();

// A game hosted by a copy without a room: the kind 1 body of its answer.
struct PortLanGameAnswer {
    uint32_t    game_number = 0;
    uint16_t    port        = 0;
    uint8_t     players_in  = 0;
    uint8_t     players     = 0;
    uint32_t    mode        = 0;
    std::string name;
    std::string statistics;
    std::string version;
    uint16_t    simulation = 0;
};
std::vector<uint8_t> discovery_game_body(const PortLanGameAnswer& game);
// False for a body that is not format 2 and kind 1, that runs short, or whose game number is 0.
bool read_discovery_game(const std::vector<uint8_t>& body, PortLanGameAnswer& game);

// The games heard on the LAN, one per game number, as a joiner lists them.
class PortLanGameList {
public:
    struct Entry {
        uint32_t          address = 0;
        PortLanGameAnswer game;
        uint64_t          heard_ms = 0;
    };
    // Keeps each kind 1 answer (a later one replaces an earlier one of its game number); forgets entries
    // not heard for more than 4000 ms.
    void take(const std::vector<PortDiscoveryAnswer>& answers, uint64_t now_ms);
    // Only the games of this version and simulation, in order of their game numbers.
    std::vector<Entry> offered() const;
    const Entry*       find(uint32_t game_number) const;

private:
    std::map<uint32_t, Entry> entries_;
};

// The link layer's side of the discovery sockets.
void             discovery_open_answer_socket(uint32_t address, uint16_t port);
void             discovery_close_answer_socket();
void             discovery_poll();
std::vector<int> discovery_sockets();
void             discovery_shutdown();
