// The link layer: every TCP link of the program, over one process-wide table of connections named by ids
// that grow from 1 and are never given twice in a process. Nothing here blocks but net_connect and
// net_wait; what arrives and what is queued are buffered per connection, and framed connections are cut
// into frames: a 32-bit little-endian length L (the payload's size plus 1), a type byte, L - 1 payload bytes.
// An unknown id is never an error: the call does nothing and answers false, -1 or 0. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint64_t kLinkAcceptedFrameLimit = 0x10000;  // a framed accepted connection
// Outgoing, or raised: 64 MiB and room for a frame's head, so that a room's map file of the full 64 MiB
// still reaches a copy with its name and length before it.
inline constexpr uint64_t kLinkLargeFrameHead  = 0x1000;
inline constexpr uint64_t kLinkLargeFrameLimit = 0x4000000 + kLinkLargeFrameHead;
inline constexpr size_t   kLinkMaxConnections  = 512;  // accepting refuses beyond this
inline constexpr uint16_t kLinkDefaultPort     = 6112;

// Listener kinds: framed (the LAN listener, the loopback listener) or raw bytes (a web server).
inline constexpr int32_t kListenFramed = 0;
inline constexpr int32_t kListenRaw    = 1;

bool    net_startup();
bool    net_listen_lan();
int32_t net_listen(uint16_t port, int32_t kind);
// Takes a free loopback port of the system's choosing and says which in port.
int32_t net_listen_loopback(uint16_t& port, int32_t kind = kListenFramed);
void    net_close_listener(int32_t listener);
int32_t net_accept_lan();
int32_t net_accept(int32_t listener);
// Blocks up to timeout_ms; the address is IPv4 in network byte order.
int32_t net_connect(uint32_t address, uint16_t port, int32_t timeout_ms);

void        net_send_frame(int32_t id, uint8_t type, const uint8_t* payload, size_t n);
inline void net_send_frame(int32_t id, uint8_t type, const std::vector<uint8_t>& payload) {
    net_send_frame(id, type, payload.data(), payload.size());
}
// The next complete frame. A length of 0 or above the connection's frame limit breaks the connection;
// a broken connection still yields the complete frames it holds.
bool net_read_frame(int32_t id, uint8_t& type, std::vector<uint8_t>& payload);
// The cut itself, over received bytes: a whole frame (and how many bytes it took), not yet whole, or a
// length the limit refuses.
enum class PortFrameCut { incomplete, frame, refused };
PortFrameCut link_cut_frame(const uint8_t* bytes, size_t size, uint64_t frame_limit, uint8_t& type,
                            std::vector<uint8_t>& payload, size_t& used);
void         net_send_raw(int32_t id, const uint8_t* bytes, size_t n);
bool         net_take_raw(int32_t id, std::vector<uint8_t>& out);

bool     net_is_open(int32_t id);
bool     net_opened_within(int32_t id, uint32_t ms);
uint32_t net_peer_address(int32_t id);
size_t   net_unsent_bytes(int32_t id);
void     net_allow_large_frames(int32_t id);
// Returns at once: what is still queued goes out over later net_poll passes, then the id disappears.
void net_close(int32_t id);
// One pass of sending, receiving and removal over the whole table, then discovery.
void net_poll();
void net_wait(int32_t ms);
void net_shutdown();
void net_stop_lan_listen();
void net_name_loopback_peer(int32_t id, uint32_t address);

// VANTRELL_LAN_PORT by its leading digits when from 2 to 65535, else 6112.
uint16_t    lan_port();
uint32_t    lan_local_address();
std::string host_name();
bool        parse_ipv4(const char* text, uint32_t& address);
std::string format_ipv4(uint32_t address);
bool        is_loopback_address(uint32_t address);

// The bind address of the listeners: VANTRELL_LAN_BIND when it is a dotted address, else 0.0.0.0.
uint32_t lan_bind_address();
// Where a program on this machine reaches those listeners (IPv4 in network byte order, as net_connect
// takes it): the bind address, or the loopback when they listen on every address (a listener bound to one
// address is not on the loopback).
uint32_t lan_own_listener_address();
// How many connections the table holds (closing ones included).
size_t net_connection_count();
