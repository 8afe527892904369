/*
 * Moves bytes between TCP sockets and per-connection buffers kept in a process-wide table. Sending
 * appends to a connection's outgoing buffer and tries the socket at once; net_poll retries what
 * was left over and is the only place that reads from the sockets, so net_read_frame and
 * net_take_raw see nothing new until it runs. Sockets enter the table by accepting or by
 * net_connect. They leave it through net_close, at once or in a later net_poll, or through
 * net_shutdown.
 */
#include "port/lan/port_link.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/clock.h"
#include "platform/sockets.h"
#include "port/lan/port_discovery.h"

namespace {

struct PortLinkConnection {
    plat::Socket         socket = plat::kNoSocket;
    std::vector<uint8_t> receive;
    std::vector<uint8_t> send;
    size_t               sent        = 0;
    // Set by a failed send or receive, the peer's end of stream or a refused frame length, and
    // never cleared. The entry stays until it is closed, so frames already received can still be
    // read.
    bool                 broken      = false;
    bool                 closing     = false;
    uint32_t             peer        = 0;
    uint64_t             frame_limit = 0;
    // Receiving pauses at this many buffered bytes, and TCP then slows the sender. On framed
    // connections it is the frame limit plus 5, while the longest frame takes the limit plus 4, so
    // a legal frame fits whole.
    uint64_t             receive_cap = 0;
    uint64_t             opened_ns   = 0;
};

constexpr size_t   kReceiveChunk  = 16384;
constexpr size_t   kCompactAfter  = 0x100000;
constexpr uint64_t kRawReceiveCap = 0x100000;
constexpr int      kListenBacklog = 16;

// The tables are process-wide, as the layer is: every walk goes in ascending id order.
std::map<int32_t, PortLinkConnection> connections;
int32_t                               next_id = 1;
std::map<int32_t, plat::Socket>       listeners;
std::map<int32_t, int32_t>            listener_kinds;
int32_t                               next_listener = 1;
plat::Socket                          lan_listener  = plat::kNoSocket;
std::map<uint16_t, uint32_t>          loopback_peers;

PortLinkConnection* find(int32_t id) {
    auto it = connections.find(id);
    return it == connections.end() ? nullptr : &it->second;
}

uint64_t steady_ns() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

int32_t enter(plat::Socket s, uint32_t peer, uint64_t frame_limit, uint64_t receive_cap) {
    PortLinkConnection c;
    c.socket         = s;
    c.peer           = peer;
    c.frame_limit    = frame_limit;
    c.receive_cap    = receive_cap;
    c.opened_ns      = steady_ns();
    const int32_t id = next_id++;
    connections.emplace(id, std::move(c));
    return id;
}

void flush(PortLinkConnection& c) {
    while (c.sent < c.send.size() && !c.broken) {
        long n = plat::socket_send(c.socket, c.send.data() + c.sent, c.send.size() - c.sent);
        if (n > 0) {
            c.sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && !plat::socket_would_block()) {
            c.broken = true;
        }
        break;
    }
    // The offset and the buffer must change together, or later sends would start at the wrong
    // byte. With 3 MiB queued and 2 MiB sent, the first 2 MiB are erased; with half a MiB sent
    // nothing is shifted.
    if (c.sent == c.send.size()) {
        c.send.clear();
        c.sent = 0;
    } else if (c.sent > kCompactAfter) {
        c.send.erase(c.send.begin(), c.send.begin() + static_cast<std::ptrdiff_t>(c.sent));
        c.sent = 0;
    }
}

void receive(PortLinkConnection& c) {
    if (c.broken) {
        return;
    }
    uint8_t chunk[kReceiveChunk];
    while (c.receive.size() < c.receive_cap) {
        const size_t room = std::min<uint64_t>(c.receive_cap - c.receive.size(), kReceiveChunk);
        long         n    = plat::socket_receive(c.socket, chunk, room);
        if (n > 0) {
            c.receive.insert(c.receive.end(), chunk, chunk + n);
            continue;
        }
        // The loop condition keeps room above 0, so a result of 0 is the peer's end of stream and
        // not the answer to an empty request.
        if (n == 0 || !plat::socket_would_block()) {
            c.broken = true;
        }
        break;
    }
}

int32_t accept_on(plat::Socket listener, int32_t kind) {
    if (listener == plat::kNoSocket) {
        return -1;
    }
    uint32_t     peer      = 0;
    uint16_t     peer_port = 0;
    plat::Socket s         = plat::socket_accept(listener, peer, peer_port);
    if (s == plat::kNoSocket) {
        return -1;
    }
    // Accepting before counting takes the connection out of the backlog and lets the peer see a
    // close instead of silence. Closing entries still count. The answer is -1 as for an empty
    // backlog, so a caller cannot tell the two apart.
    if (connections.size() >= kLinkMaxConnections) {
        plat::socket_close(s);
        return -1;
    }
    // A bridge of this process reaches the listener from the loopback, or from the one address it is bound
    // to.
    if (is_loopback_address(peer) || peer == lan_bind_address()) {
        // The port the peer connects from is the local port net_name_loopback_peer stored, so a
        // link named on port 50000 is accepted under that name. The entry is erased on use,
        // because the system may give the port to an unrelated connection later.
        auto named = loopback_peers.find(peer_port);
        if (named != loopback_peers.end()) {
            peer = named->second;
            loopback_peers.erase(named);
        }
    }
    return kind == kListenFramed ? enter(s, peer, kLinkAcceptedFrameLimit, kLinkAcceptedFrameLimit + 5)
                                 : enter(s, peer, 0, kRawReceiveCap);
}

plat::Socket listening_socket(uint32_t address, uint16_t port) {
    plat::Socket s = plat::socket_open_tcp();
    if (s == plat::kNoSocket) {
        return s;
    }
    if (!plat::socket_bind(s, address, port) || !plat::socket_listen(s, kListenBacklog)) {
        plat::socket_close(s);
        return plat::kNoSocket;
    }
    return s;
}

void queue(PortLinkConnection& c, const uint8_t* bytes, size_t n) {
    if (n > 0) {
        c.send.insert(c.send.end(), bytes, bytes + n);
    }
}

}  // namespace

bool net_startup() {
    // POSIX sockets need no start; the entry point stays for callers that report a failed start.
    return true;
}

uint32_t lan_bind_address() {
    uint32_t address = 0;
    if (const char* bind = std::getenv("VANTRELL_LAN_BIND"); bind != nullptr && parse_ipv4(bind, address)) {
        return address;
    }
    return htonl(INADDR_ANY);
}

uint32_t lan_own_listener_address() {
    const uint32_t bound = lan_bind_address();
    return bound != htonl(INADDR_ANY) ? bound : htonl(INADDR_LOOPBACK);
}

bool net_listen_lan() {
    if (lan_listener == plat::kNoSocket) {
        lan_listener = listening_socket(lan_bind_address(), lan_port());
        if (lan_listener == plat::kNoSocket) {
            return false;
        }
    }
    // The answer socket takes the port below the TCP one, 6111 by default. Its outcome does not
    // change the result: true means the TCP listener is open.
    discovery_open_answer_socket(lan_bind_address(), static_cast<uint16_t>(lan_port() - 1));
    return true;
}

int32_t net_listen(uint16_t port, int32_t kind) {
    plat::Socket s = listening_socket(lan_bind_address(), port);
    if (s == plat::kNoSocket) {
        return -1;
    }
    const int32_t id   = next_listener++;
    listeners[id]      = s;
    listener_kinds[id] = kind;
    return id;
}

int32_t net_listen_loopback(uint16_t& port, int32_t kind) {
    plat::Socket s = listening_socket(htonl(INADDR_LOOPBACK), 0);
    if (s == plat::kNoSocket) {
        return -1;
    }
    port               = plat::socket_local_port(s);
    const int32_t id   = next_listener++;
    listeners[id]      = s;
    listener_kinds[id] = kind;
    return id;
}

void net_close_listener(int32_t listener) {
    auto it = listeners.find(listener);
    if (it != listeners.end()) {
        plat::socket_close(it->second);
        listeners.erase(it);
    }
    listener_kinds.erase(listener);
}

int32_t net_accept_lan() {
    return accept_on(lan_listener, kListenFramed);
}

int32_t net_accept(int32_t listener) {
    auto it = listeners.find(listener);
    if (it == listeners.end()) {
        return -1;
    }
    auto kind = listener_kinds.find(listener);
    return accept_on(it->second, kind == listener_kinds.end() ? kListenFramed : kind->second);
}

int32_t net_connect(uint32_t address, uint16_t port, int32_t timeout_ms) {
    plat::Socket s = plat::socket_open_tcp();
    if (s == plat::kNoSocket) {
        return -1;
    }
    // Only a finished connect enters the table, so a failure or timeout leaves no id behind.
    if (!plat::socket_connect_start(s, address, port) || !plat::socket_connect_finish(s, timeout_ms)) {
        plat::socket_close(s);
        return -1;
    }
    return enter(s, address, kLinkLargeFrameLimit, kLinkLargeFrameLimit + 5);
}

void net_send_frame(int32_t id, uint8_t type, const uint8_t* payload, size_t n) {
    PortLinkConnection* c = find(id);
    if (c == nullptr || c->broken || c->closing) {
        return;
    }
    // The length counts the type byte as well: a payload of 300 bytes gives 301, or 0x12D, and the
    // header bytes 2D 01 00 00 followed by the type.
    const uint32_t length    = static_cast<uint32_t>(n + 1);
    const uint8_t  header[5] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24), type};
    queue(*c, header, sizeof header);
    queue(*c, payload, n);
    flush(*c);
}

PortFrameCut link_cut_frame(const uint8_t* bytes, size_t size, uint64_t frame_limit, uint8_t& type,
                            std::vector<uint8_t>& payload, size_t& used) {
    if (size < 5) {
        return PortFrameCut::incomplete;
    }
    const uint64_t length =
        uint64_t{bytes[0]} | uint64_t{bytes[1]} << 8 | uint64_t{bytes[2]} << 16 | uint64_t{bytes[3]} << 24;
    // This comes before the check for missing bytes, so an oversized length is refused at once;
    // the receive cap would never let such a frame become whole.
    if (length == 0 || length > frame_limit) {
        return PortFrameCut::refused;
    }
    if (size < length + 4) {
        return PortFrameCut::incomplete;
    }
    type = bytes[4];
    // For 03 00 00 00 07 AA BB the length is 3: the type is 07, the payload AA BB, and used is 7.
    // The outputs are written only for a whole frame.
    payload.assign(bytes + 5, bytes + length + 4);
    used = static_cast<size_t>(length + 4);
    return PortFrameCut::frame;
}

bool net_read_frame(int32_t id, uint8_t& type, std::vector<uint8_t>& payload) {
    PortLinkConnection* c = find(id);
    if (c == nullptr) {
        return false;
    }
    size_t             used = 0;
    const PortFrameCut cut =
        link_cut_frame(c->receive.data(), c->receive.size(), c->frame_limit, type, payload, used);
    // The stream cannot be picked up again after this, since the start of the next frame is known
    // only from the length.
    if (cut == PortFrameCut::refused) {
        c->broken = true;
    }
    if (cut != PortFrameCut::frame) {
        return false;
    }
    c->receive.erase(c->receive.begin(), c->receive.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
}

void net_send_raw(int32_t id, const uint8_t* bytes, size_t n) {
    PortLinkConnection* c = find(id);
    if (c == nullptr || c->broken || c->closing) {
        return;
    }
    queue(*c, bytes, n);
    flush(*c);
}

bool net_take_raw(int32_t id, std::vector<uint8_t>& out) {
    PortLinkConnection* c = find(id);
    if (c == nullptr || c->receive.empty()) {
        return false;
    }
    out.insert(out.end(), c->receive.begin(), c->receive.end());
    c->receive.clear();
    return true;
}

bool net_is_open(int32_t id) {
    const PortLinkConnection* c = find(id);
    return c != nullptr && !c->broken && !c->closing;
}

bool net_opened_within(int32_t id, uint32_t ms) {
    const PortLinkConnection* c = find(id);
    // Widening ms before the multiplication matters: 5,000 ms is 5,000,000,000 ns, more than 32
    // bits hold.
    return c != nullptr && !c->broken && !c->closing && steady_ns() - c->opened_ns < uint64_t{ms} * 1000000;
}

uint32_t net_peer_address(int32_t id) {
    const PortLinkConnection* c = find(id);
    return c == nullptr ? 0 : c->peer;
}

size_t net_unsent_bytes(int32_t id) {
    const PortLinkConnection* c = find(id);
    return c == nullptr ? 0 : c->send.size() - c->sent;
}

void net_allow_large_frames(int32_t id) {
    PortLinkConnection* c = find(id);
    if (c != nullptr && c->frame_limit != 0) {
        // The cap has to rise with the limit. Otherwise a frame longer than the old cap would
        // never be whole, and the connection would stall.
        c->frame_limit = kLinkLargeFrameLimit;
        c->receive_cap = kLinkLargeFrameLimit + 5;
    }
}

void net_close(int32_t id) {
    auto it = connections.find(id);
    if (it == connections.end()) {
        return;
    }
    PortLinkConnection& c = it->second;
    // If this last try empties the queue, the id is gone on return, together with received frames
    // not yet read. Otherwise the entry lingers with closing set, takes no new sends and is
    // removed by net_poll.
    flush(c);
    c.closing = true;
    if (c.send.size() == c.sent || c.broken) {
        plat::socket_close(c.socket);
        connections.erase(it);
    }
}

void net_poll() {
    for (auto it = connections.begin(); it != connections.end();) {
        PortLinkConnection& c = it->second;
        // Flushing first lets a closing connection whose last bytes go out now be removed in the
        // same pass. A broken one that nobody has closed is kept, since its owner may still read
        // from it.
        flush(c);
        if (!c.closing) {
            receive(c);
        } else if (c.send.size() == c.sent || c.broken) {
            plat::socket_close(c.socket);
            it = connections.erase(it);
            continue;
        }
        ++it;
    }
    discovery_poll();
}

void net_wait(int32_t ms) {
    std::vector<plat::Socket> read;
    std::vector<plat::Socket> write;
    // poll() takes every socket: a room past 1,024 connections still wakes for each of them.
    auto take = [](std::vector<plat::Socket>& set, plat::Socket s) {
        if (s != plat::kNoSocket) {
            set.push_back(s);
        }
    };
    for (const auto& [id, c] : connections) {
        // A socket at its end of stream always counts as readable, so waiting on a broken link
        // would return at once each time.
        if (!c.broken) {
            take(read, c.socket);
            // An idle socket is nearly always writable; waiting for that with nothing to send
            // would become a busy loop.
            if (c.send.size() > c.sent) {
                take(write, c.socket);
            }
        }
    }
    for (const auto& [id, s] : listeners) {
        take(read, s);
    }
    take(read, lan_listener);
    for (plat::Socket s : discovery_sockets()) {
        take(read, s);
    }
    if (!read.empty() || !write.empty()) {
        plat::socket_wait(read, write, ms);
        return;
    }
    // With no sockets to wait on, the time is slept away against a fixed end, so an early wake
    // does not shorten it. Rounding up turns 0.4 ms left into 1 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (ms > 0) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        plat::sleep_ms(static_cast<uint32_t>(left.count()));
    }
}

void net_shutdown() {
    for (auto& [id, c] : connections) {
        // One try without waiting: bytes the socket does not take now are lost when it closes.
        flush(c);
        plat::socket_close(c.socket);
    }
    connections.clear();
    for (auto& [id, s] : listeners) {
        plat::socket_close(s);
    }
    listeners.clear();
    listener_kinds.clear();
    plat::socket_close(lan_listener);
    lan_listener = plat::kNoSocket;
    discovery_shutdown();
}

void net_stop_lan_listen() {
    plat::socket_close(lan_listener);
    lan_listener = plat::kNoSocket;
    discovery_close_answer_socket();
}

// Call this on the connecting end before the listener accepts the link, because accept_on looks
// the name up once, at that moment.
void net_name_loopback_peer(int32_t id, uint32_t address) {
    const PortLinkConnection* c = find(id);
    if (c != nullptr) {
        loopback_peers[plat::socket_local_port(c->socket)] = address;
    }
}

uint16_t lan_port() {
    const char* text = std::getenv("VANTRELL_LAN_PORT");
    if (text == nullptr) {
        return kLinkDefaultPort;
    }
    uint32_t value = 0;
    // The bound stops the loop before value can wrap: 65,535 * 10 + 9 is the most it reaches. Text
    // such as "6113x" gives 6113; text without leading digits gives 0 and so the default.
    for (const char* p = text; *p >= '0' && *p <= '9' && value <= 65535; ++p) {
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    }
    // Port 1 would leave 0 for the discovery socket one below it.
    return value >= 2 && value <= 65535 ? static_cast<uint16_t>(value) : kLinkDefaultPort;
}

uint32_t lan_local_address() {
    uint32_t address = 0;
    if (const char* bind = std::getenv("VANTRELL_LAN_BIND");
        bind != nullptr && parse_ipv4(bind, address) && address != 0) {
        return address;
    }
    address        = 0;
    plat::Socket s = plat::socket_open_udp();
    if (s != plat::kNoSocket) {
        uint32_t probe = 0;
        parse_ipv4("10.0.0.1", probe);
        // Connecting a UDP socket sends no packet; it only makes the system choose a route, and
        // with it a local address. The probed host need not exist.
        if (plat::socket_connect_udp(s, probe, 53)) {
            address = plat::socket_local_address(s);
        }
        plat::socket_close(s);
    }
    return address != 0 ? address : htonl(INADDR_LOOPBACK);
}

std::string host_name() {
    char name[257] = {};
    // A name that fills the limit may come back without its ending zero; the extra byte of the
    // zeroed array supplies it.
    if (::gethostname(name, 256) != 0) {
        return {};
    }
    return name;
}

bool parse_ipv4(const char* text, uint32_t& address) {
    in_addr parsed{};
    if (text == nullptr || ::inet_pton(AF_INET, text, &parsed) != 1) {
        return false;
    }
    address = parsed.s_addr;
    return true;
}

std::string format_ipv4(uint32_t address) {
    char    text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = address;
    return ::inet_ntop(AF_INET, &a, text, sizeof text) != nullptr ? std::string(text) : std::string("?");
}

bool is_loopback_address(uint32_t address) {
    return (ntohl(address) >> 24) == 127;
}

size_t net_connection_count() {
    return connections.size();
}
