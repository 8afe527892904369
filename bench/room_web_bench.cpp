// The room's web server answering a page for a published block of 100 KiB, one request after another on a
// kept-alive connection in the room's own thread (the goal: at least 2,000 requests a second), beside the
// reference of the same answer written by hand to a plain loopback socket and read back.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/sockets.h"
#include "port/lan/port_link.h"
#include "port/room/port_room_web.h"

namespace {

constexpr size_t kBlock = 100 * 1024;

// Binding to port 0 lets the system choose a free port. The probe is closed before the number is
// returned, so that the server can bind it.
uint16_t free_port() {
    plat::Socket probe = plat::socket_open_tcp();
    plat::socket_bind(probe, 0, 0);
    const uint16_t port = plat::socket_local_port(probe);
    plat::socket_close(probe);
    return port;
}

// Connects while the socket still blocks, so the result is known on return, and only then makes it
// non-blocking, which drain relies on. The listener need not have accepted yet. Gives -1 on
// failure.
int connect_to(uint16_t port) {
    const int   fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family      = AF_INET;
    a.sin_port        = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Reads what is there; how many bytes came.
size_t drain(int fd, std::vector<char>& buffer) {
    size_t total = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        // Nothing waiting (-1 with EAGAIN), an error and a closed connection all end the read
        // alike. On a blocking socket the call would wait here instead, so fd must be
        // non-blocking.
        if (n <= 0) {
            return total;
        }
        total += static_cast<size_t>(n);
    }
}

// Client and server share this one thread in both halves of the pair, so each loop has to
// alternate between moving the server on and reading the client's end.
void BM_RoomWebPublishedBlock(benchmark::State& state) {
    ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
    const uint16_t web = free_port();
    ::setenv("VANTRELL_LAN_WEB_PORT", std::to_string(web).c_str(), 1);
    net_startup();
    web_reset(false);
    if (!web_start()) {
        state.SkipWithError("the web port cannot be had");
        return;
    }
    web_publish_bytes("/block.bin", "application/octet-stream", std::vector<uint8_t>(kBlock, 'b'));
    const int page = connect_to(web);
    // The reference: a listener of the benchmark's own and the connection it accepts.
    const int   listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family      = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    // getsockname reads this as the room available and writes back the length used. It fills in
    // the port the system chose at bind, which the next connect needs.
    socklen_t size = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    const int plain    = connect_to(ntohs(a.sin_port));
    // The flags apply to the accepted socket, not the listener. It must not block: a send of the
    // whole answer could wait for a reader that is this same thread.
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (page < 0 || plain < 0 || accepted < 0) {
        state.SkipWithError("cannot connect on loopback");
        return;
    }
    const std::string request = "GET /block.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Both loops stop after answer.size() bytes, so this head must be exactly as long as the one
    // the web server sends. Here it is 130 bytes, which makes an answer of 102,530.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(kBlock) +
                             "\r\nAccept-Ranges: bytes\r\nCache-Control: no-cache\r\n\r\n";
    const std::string        answer = head + std::string(kBlock, 'b');
    // At 1 MiB it is larger than a whole answer, so one recv can take everything that is waiting.
    std::vector<char>        buffer(1 << 20);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                ::send(page, request.data(), request.size(), MSG_NOSIGNAL);
                // The answer arrives in pieces as the polls let the server write; got adds them up
                // until the head and the block are both in.
                for (size_t got = 0; got < answer.size();) {
                    net_poll();
                    web_poll();
                    got += drain(page, buffer);
                }
            },
            [&] {
                ::send(plain, request.data(), request.size(), MSG_NOSIGNAL);
                size_t asked = 0;
                while (asked < request.size()) {
                    const ssize_t n = ::recv(accepted, buffer.data(), buffer.size(), 0);
                    // recv gives -1 while nothing has come, which as a size_t would be a huge
                    // count, so only positive results are added.
                    asked += n > 0 ? static_cast<size_t>(n) : 0;
                }
                size_t sent = 0;
                for (size_t got = 0; got < answer.size();) {
                    // Each send takes only what fits in the socket's buffer, so sent remembers
                    // where to go on, and reading after every send makes space for the next.
                    if (sent < answer.size()) {
                        const ssize_t n =
                            ::send(accepted, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                        sent += n > 0 ? static_cast<size_t>(n) : 0;
                    }
                    got += drain(plain, buffer);
                }
            });
    }
    state.SetItemsProcessed(state.iterations());
    // Counts only the server's half of each pair: 1,000 requests in 0.25 s give 4,000 a second,
    // and the goal of 2,000 means 0.5 ms a request.
    if (times.ours > 0) {
        state.counters["requests_per_s"] = static_cast<double>(state.iterations()) / times.ours;
    }
    bench_support::report_speed(state, times, "plain_socket");
    ::close(page);
    ::close(plain);
    ::close(accepted);
    ::close(listener);
    // Undone in the reverse order of the start: the web server first, then the link layer beneath
    // it.
    web_reset(false);
    net_shutdown();
    ::unsetenv("VANTRELL_LAN_WEB_PORT");
}
BENCHMARK(BM_RoomWebPublishedBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
