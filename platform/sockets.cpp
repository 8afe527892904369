/*
 * Wraps the POSIX IPv4 calls without state of its own: the caller owns each descriptor and closes
 * it. A client opens, starts connecting and then finishes; a listener binds, listens and accepts.
 * Failures return kNoSocket, false, 0 or a negative count, and errno must be read through
 * socket_would_block before another call changes it.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

namespace {

bool make_non_blocking(Socket s) {
    const int flags = ::fcntl(s, F_GETFL, 0);
    return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

void set_no_delay(Socket s) {
    int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The address is stored as given, already in network order; only the port is swapped, so 80
// becomes the bytes 0x00 0x50.
sockaddr_in address_of(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family      = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port        = htons(port);
    return a;
}

}  // namespace

Socket socket_open_tcp() {
    Socket s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return kNoSocket;
    }
    if (!make_non_blocking(s)) {
        ::close(s);
        return kNoSocket;
    }
    set_no_delay(s);
    return s;
}

Socket socket_open_udp() {
    Socket s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return kNoSocket;
    }
    int on = 1;
    // Without SO_BROADCAST the kernel refuses sends to a broadcast address.
    if (!make_non_blocking(s) || ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        ::close(s);
        return kNoSocket;
    }
    return s;
}

void socket_close(Socket s) {
    if (s != kNoSocket) {
        ::close(s);
    }
}

bool socket_bind(Socket s, uint32_t address, uint16_t port) {
    int       type   = 0;
    socklen_t length = sizeof type;
    // The type is asked of the socket itself, so that UDP skips SO_REUSEADDR, which on Linux lets
    // two sockets that set it share a port.
    if (::getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM) {
        int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in a = address_of(address, port);
    return ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool socket_listen(Socket s, int backlog) {
    return ::listen(s, backlog) == 0;
}

Socket socket_accept(Socket listener, uint32_t& peer_address, uint16_t& peer_port) {
    sockaddr_in a{};
    socklen_t   length = sizeof a;
    // On Linux an accepted socket does not inherit O_NONBLOCK from its listener, so the flags are
    // given here.
    Socket s = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (s < 0) {
        return kNoSocket;
    }
    set_no_delay(s);
    peer_address = a.sin_addr.s_addr;
    peer_port    = ntohs(a.sin_port);
    return s;
}

bool socket_connect_start(Socket s, uint32_t address, uint16_t port) {
    sockaddr_in a = address_of(address, port);
    // EINPROGRESS is the usual answer of a non-blocking connect and counts as started;
    // socket_connect_finish learns the outcome.
    return ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno == EINPROGRESS ||
           errno == EAGAIN;
}

bool socket_connect_finish(Socket s, int ms) {
    pollfd p{s, POLLOUT, 0};
    // A negative ms becomes 0, an immediate check, because poll would wait for ever on it. A
    // timeout returns false just as a failure does.
    if (::poll(&p, 1, ms < 0 ? 0 : ms) <= 0 || (p.revents & (POLLERR | POLLNVAL)) != 0) {
        return false;
    }
    // Becoming writable only means the attempt ended; SO_ERROR tells whether it succeeded.
    int       error  = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool socket_connect_udp(Socket s, uint32_t address, uint16_t port) {
    sockaddr_in a = address_of(address, port);
    return ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// Tells which port the kernel chose after a bind to port 0; 0 when the query fails.
uint16_t socket_local_port(Socket s) {
    sockaddr_in a{};
    socklen_t   length = sizeof a;
    return ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0 ? ntohs(a.sin_port) : 0;
}

uint32_t socket_local_address(Socket s) {
    sockaddr_in a{};
    socklen_t   length = sizeof a;
    return ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0 ? a.sin_addr.s_addr : 0;
}

long socket_send(Socket s, const void* bytes, size_t n) {
    return ::send(s, bytes, n, MSG_NOSIGNAL);
}

long socket_receive(Socket s, void* bytes, size_t n) {
    return ::recv(s, bytes, n, 0);
}

long socket_send_to(Socket s, const void* bytes, size_t n, uint32_t address, uint16_t port) {
    sockaddr_in a = address_of(address, port);
    return ::sendto(s, bytes, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

long socket_receive_from(Socket s, void* bytes, size_t n, uint32_t& address, uint16_t& port) {
    sockaddr_in a{};
    socklen_t   length = sizeof a;
    // With MSG_TRUNC a 1500-byte datagram read into 1000 bytes returns 1500, so compare the result
    // with n before using it as a length.
    long        got    = ::recvfrom(s, bytes, n, MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &length);
    address            = a.sin_addr.s_addr;
    port               = ntohs(a.sin_port);
    return got;
}

bool socket_would_block() {
    // EINTR counts as "not now" too, since the call can simply be repeated.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS || errno == EINTR;
}

// Which sockets became ready is not reported, so callers try them afterwards. A socket in both
// lists gets two entries.
void socket_wait(const std::vector<Socket>& read, const std::vector<Socket>& write, int ms) {
    std::vector<pollfd> sockets;
    sockets.reserve(read.size() + write.size());
    for (Socket s : read) {
        sockets.push_back({s, POLLIN, 0});
    }
    for (Socket s : write) {
        sockets.push_back({s, POLLOUT, 0});
    }
    ::poll(sockets.data(), sockets.size(), ms < 0 ? 0 : ms);
}

}  // namespace plat
