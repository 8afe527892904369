// What the link tests share: polling the link layer until something holds, and a connected pair of
// framed endpoints in this process over 127.0.0.1.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/sockets.h"
#include "port/lan/port_link.h"

namespace lan_test {

// Polls until the condition holds or two seconds pass; whether it held.
inline bool poll_until(const std::function<bool()>& done, int32_t ms = 2000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        net_poll();
        net_wait(1);
    }
    return true;
}

struct Frame {
    uint8_t              type = 0;
    std::vector<uint8_t> payload;
};

// Waits for the next frame on the connection; a frame of type 0 with an empty payload when none came.
inline Frame next_frame(int32_t id, int32_t ms = 2000) {
    Frame f;
    poll_until([&] { return net_read_frame(id, f.type, f.payload); }, ms);
    return f;
}

// A TCP port nothing listens on now, for a test's own VANTRELL_LAN_PORT.
// A port no one holds now, for a program the test starts to listen on. It is drawn below the range the
// system hands out itself (to outgoing connections and to binds of port 0): a port of that range, free when
// drawn, was seen given to another test's connection before the program bound it. Free for TCP and UDP
// both, since a game port carries discovery too.
inline uint16_t free_port() {
    int low = 32768;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d", &low) != 1) {
            low = 32768;
        }
        std::fclose(f);
    }
    const int                    first = 10000;
    const int                    count = low > first + 1000 ? low - first : 22768;
    static std::atomic<uint32_t> drawn{
        static_cast<uint32_t>(::getpid()) * 2654435761u ^
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const uint32_t draw = drawn.fetch_add(0x9E3779B9u) * 2246822519u;
        const uint16_t port = static_cast<uint16_t>(first + (draw >> 8) % static_cast<uint32_t>(count));
        plat::Socket   tcp  = plat::socket_open_tcp();
        plat::Socket   udp  = plat::socket_open_udp();
        const bool     free = plat::socket_bind(tcp, 0, port) && plat::socket_bind(udp, 0, port);
        plat::socket_close(tcp);
        plat::socket_close(udp);
        if (free) {
            return port;
        }
    }
    ADD_FAILURE() << "no free port below " << low;
    return 0;
}

inline uint32_t loopback() {
    uint32_t a = 0;
    parse_ipv4("127.0.0.1", a);
    return a;
}

// An outgoing connection and the accepted one at the other end, on a loopback listener of its own.
struct LinkPair {
    int32_t listener = -1;
    int32_t outgoing = -1;
    int32_t accepted = -1;
    explicit LinkPair(int32_t kind = kListenFramed) {
        uint16_t port = 0;
        // The system picks the port as it binds: closing and binding again would let a parallel test take it.
        listener = net_listen_loopback(port, kind);
        EXPECT_GE(listener, 0);
        outgoing = net_connect(loopback(), port, 2000);
        EXPECT_GE(outgoing, 0);
        EXPECT_TRUE(poll_until([&] { return (accepted = net_accept(listener)) >= 0; }));
    }
    ~LinkPair() {
        net_close(outgoing);
        net_close(accepted);
        net_close_listener(listener);
        poll_until([&] { return net_unsent_bytes(outgoing) == 0 && net_unsent_bytes(accepted) == 0; }, 500);
    }
    LinkPair(const LinkPair&)            = delete;
    LinkPair& operator=(const LinkPair&) = delete;
};

}  // namespace lan_test
