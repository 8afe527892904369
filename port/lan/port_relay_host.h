// The relay that a copy creating a LAN game without a room hosts itself: it listens on the LAN port, hands
// the first frame of every new connection to its relay (a connection that sends none within 10 s is
// closed), ticks the relay, and once the game is made answers discovery for it, rebuilding the answer every
// 500 ms and falling silent when the game is closed for joining or its slots are all taken. The copy
// itself connects to 127.0.0.1 at lan_port() like any other player. Call pass() from the copy's own loop,
// after net_poll; nothing in it waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/lan/port_relay.h"

// Hands the first frame of each fresh connection to the relay and closes those that sent none within 10 s;
// both leave the list. For every host of a relay, the room's own as well as a copy's.
void relay_pass_first_frames(PortRelayGame& relay, std::vector<int32_t>& fresh);

class PortRelayHost {
public:
    PortRelayHost() = default;
    ~PortRelayHost();
    PortRelayHost(const PortRelayHost&)            = delete;
    PortRelayHost& operator=(const PortRelayHost&) = delete;

    // Opens the LAN listener and makes the relay; false (and nothing open) when the port cannot be had.
    bool start(uint32_t game_number, const std::string& password);
    void pass();
    void pass_at(uint64_t now_ms);
    // Destroys the relay, stops listening and stops answering discovery.
    void stop();

    bool                 running() const { return running_; }
    PortRelayGame&       relay() { return relay_; }
    const PortRelayGame& relay() const { return relay_; }

private:
    void answer(uint64_t now_ms);

    bool                 running_ = false;
    PortRelayGame        relay_;
    std::vector<int32_t> fresh_;  // accepted, no first frame yet
    uint64_t             last_answer_ms_ = 0;
    bool                 answering_      = false;
};
