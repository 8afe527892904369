// TCP and UDP sockets over POSIX in place of Winsock: every socket is non-blocking, TCP ones carry no
// Nagle delay, and a send to a closed peer is an error rather than a signal. Addresses are IPv4 in network
// byte order, ports in host order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

using Socket                      = int;
inline constexpr Socket kNoSocket = -1;

// A TCP socket, non-blocking, TCP_NODELAY on; kNoSocket when it cannot be made.
Socket socket_open_tcp();
// A UDP socket, non-blocking, with broadcast allowed; kNoSocket when it cannot be made.
Socket socket_open_udp();
void   socket_close(Socket s);

// Binds (a TCP socket with the address reusable at once, so a restarted listener gets its port back).
bool socket_bind(Socket s, uint32_t address, uint16_t port);
bool socket_listen(Socket s, int backlog);
// The next pending connection, made non-blocking with TCP_NODELAY; kNoSocket when none is pending.
Socket socket_accept(Socket listener, uint32_t& peer_address, uint16_t& peer_port);
// Starts connecting; false when the connection failed at once (not merely in progress).
bool socket_connect_start(Socket s, uint32_t address, uint16_t port);
// Waits up to ms for a started connection; true when it stands without a pending error.
bool socket_connect_finish(Socket s, int ms);
// For UDP: fixes the peer without sending anything.
bool     socket_connect_udp(Socket s, uint32_t address, uint16_t port);
uint16_t socket_local_port(Socket s);
uint32_t socket_local_address(Socket s);

// The number of bytes moved; 0 on an orderly close (receive only); negative on an error, when
// socket_would_block() tells whether the error only means "not now".
long socket_send(Socket s, const void* bytes, size_t n);
long socket_receive(Socket s, void* bytes, size_t n);
long socket_send_to(Socket s, const void* bytes, size_t n, uint32_t address, uint16_t port);
// A datagram; its whole length is returned even when it did not fit (the rest is lost).
long socket_receive_from(Socket s, void* bytes, size_t n, uint32_t& address, uint16_t& port);
bool socket_would_block();

// Sleeps until one of the sockets is readable (or, for the second list, writable) or ms passed.
void socket_wait(const std::vector<Socket>& read, const std::vector<Socket>& write, int ms);

}  // namespace plat
