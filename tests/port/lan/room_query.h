// A finder's query as a test asks it: "VQLQ" sent straight to each address on the discovery port (the LAN
// port minus 1) from a socket of the test's, without the broadcast the program's finder adds, so that it
// reaches only the rooms the test started.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/sockets.h"
#include "port/lan/port_discovery.h"

namespace lan_test {

// The answers heard until one came from each address or `limit_ms` passed, the query sent again every
// 250 ms; `between` runs between reads (a room in this process passes its loop there).
inline std::vector<PortDiscoveryAnswer> ask_rooms(const std::vector<uint32_t>& addresses, uint16_t lan_port,
                                                  uint64_t                     limit_ms,
                                                  const std::function<void()>& between = {}) {
    std::vector<PortDiscoveryAnswer> answers;
    const plat::Socket               s = plat::socket_open_udp();
    if (s == plat::kNoSocket || !plat::socket_bind(s, 0, 0)) {
        plat::socket_close(s);
        return answers;
    }
    const auto heard = [&](uint32_t address) {
        return std::any_of(answers.begin(), answers.end(),
                           [&](const PortDiscoveryAnswer& a) { return a.sender == address; });
    };
    const uint64_t until   = plat::tick_count_ms() + limit_ms;
    uint64_t       next_at = 0;
    while (!std::all_of(addresses.begin(), addresses.end(), heard) && plat::tick_count_ms() < until) {
        if (plat::tick_count_ms() >= next_at) {
            next_at = plat::tick_count_ms() + 250;
            for (const uint32_t address : addresses) {
                if (!heard(address)) {
                    plat::socket_send_to(s, "VQLQ", 4, address, static_cast<uint16_t>(lan_port - 1));
                }
            }
        }
        if (between) {
            between();
        }
        plat::socket_wait({s}, {}, 20);
        uint8_t  buffer[2048];
        uint32_t from = 0;
        uint16_t port = 0;
        for (long n = plat::socket_receive_from(s, buffer, sizeof buffer, from, port);
             n > 4 && static_cast<size_t>(n) <= sizeof buffer;
             n = plat::socket_receive_from(s, buffer, sizeof buffer, from, port)) {
            if (std::memcmp(buffer, "VQLA", 4) == 0 && !heard(from)) {
                answers.push_back({from, std::vector<uint8_t>(buffer + 4, buffer + n)});
            }
        }
    }
    plat::socket_close(s);
    return answers;
}

}  // namespace lan_test
