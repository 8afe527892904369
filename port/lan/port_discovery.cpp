/*
 * Runs both ends of LAN discovery over two UDP sockets that belong to the whole process. A finder
 * calls discovery_query, which opens the query socket on first use; a host opens the answer socket
 * and sets the bytes it answers with. Nothing arrives until discovery_poll drains both sockets: it
 * answers queries directly and queues answers for discovery_take_answers. PortLanGameList::take
 * then decodes those answers and keeps the recently heard games for a joiner to look up.
 */
#include "port/lan/port_discovery.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/sockets.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"

namespace {

constexpr char     kQuery[4]      = {'V', 'Q', 'L', 'Q'};
constexpr char     kAnswer[4]     = {'V', 'Q', 'L', 'A'};
constexpr size_t   kQueryBuffer   = 64;
constexpr size_t   kAnswerBuffer  = 2048;
constexpr uint16_t kBodyFormat    = 2;
constexpr uint8_t  kKindGame      = 1;
constexpr uint64_t kForgetAfterMs = 4000;
// An answer is up to 2,048 bytes for a 4-byte query from any source: without a bound per source address the
// answer socket would amplify a forged flood at a victim. Finders query every 500 ms, far below the bound.
constexpr uint32_t kAnswersPerWindow = 10;
constexpr uint64_t kAnswerWindowMs   = 1000;

// The window starts at the first query counted for an address, not at a fixed clock tick.
struct AnswerBudget {
    uint64_t window_ms = 0;
    uint32_t answered  = 0;
};

// kNoSocket marks a closed socket, and the receive loops and the open functions test for it, so
// each close must put it back.
plat::Socket                     answer_socket = plat::kNoSocket;
plat::Socket                     query_socket  = plat::kNoSocket;
std::vector<uint8_t>             answer_text;
std::vector<PortDiscoveryAnswer> received;
std::map<uint32_t, AnswerBudget> budgets;  // by source address, for the window that is running

// Whether one more answer to this address fits its window, counting it when it does.
bool within_budget(uint32_t address, uint64_t now_ms) {
    // Expired windows go first, for every address, which keeps the map small and lets try_emplace
    // start a fresh count below. With a window opened at 5000, ten answers pass up to 5999, an
    // eleventh is refused, and at 6000 the entry is dropped. A refusal does not lengthen the
    // window.
    for (auto it = budgets.begin(); it != budgets.end();) {
        it = now_ms - it->second.window_ms >= kAnswerWindowMs ? budgets.erase(it) : std::next(it);
    }
    AnswerBudget& budget = budgets.try_emplace(address, AnswerBudget{now_ms, 0}).first->second;
    if (budget.answered >= kAnswersPerWindow) {
        return false;
    }
    ++budget.answered;
    return true;
}

void answer_queries() {
    uint8_t        buffer[kQueryBuffer];
    const uint64_t now_ms = plat::tick_count_ms();
    while (answer_socket != plat::kNoSocket) {
        uint32_t from = 0;
        uint16_t port = 0;
        long     n    = plat::socket_receive_from(answer_socket, buffer, sizeof buffer, from, port);
        // A negative result ends the drain; the size test keeps later reads inside the buffer.
        if (n < 0 || static_cast<size_t>(n) > sizeof buffer) {
            break;
        }
        // The budget test stands last because it counts: foreign datagrams, and queries that come
        // while there is no answer text, use up nothing.
        if (n >= 4 && std::memcmp(buffer, kQuery, 4) == 0 && !answer_text.empty() &&
            within_budget(from, now_ms)) {
            std::vector<uint8_t> datagram(kAnswer, kAnswer + 4);
            datagram.insert(datagram.end(), answer_text.begin(), answer_text.end());
            plat::socket_send_to(answer_socket, datagram.data(), datagram.size(), from, port);
        }
    }
}

void collect_answers() {
    static uint8_t buffer[kAnswerBuffer];
    while (query_socket != plat::kNoSocket) {
        uint32_t from = 0;
        uint16_t port = 0;
        long     n    = plat::socket_receive_from(query_socket, buffer, sizeof buffer, from, port);
        if (n < 0 || static_cast<size_t>(n) > sizeof buffer) {
            break;
        }
        // An answer needs at least one byte after its tag, so a queued body is never empty.
        if (n > 4 && std::memcmp(buffer, kAnswer, 4) == 0) {
            received.push_back({from, std::vector<uint8_t>(buffer + 4, buffer + n)});
        }
    }
}

// Needs query_socket open. kQuery is a char array without a NUL, so its sizeof is exactly the 4
// bytes sent.
void query(uint32_t address, uint16_t port) {
    plat::socket_send_to(query_socket, kQuery, sizeof kQuery, address, port);
}

}  // namespace

void discovery_query() {
    if (query_socket == plat::kNoSocket) {
        query_socket = plat::socket_open_udp();
        if (query_socket == plat::kNoSocket) {
            return;
        }
        // Port 0 lets the system choose a free port. The socket stays open between queries, so
        // late answers still reach it; after a failed bind it is reset and the next call tries
        // again.
        if (!plat::socket_bind(query_socket, htonl(INADDR_ANY), 0)) {
            plat::socket_close(query_socket);
            query_socket = plat::kNoSocket;
            return;
        }
    }
    const uint16_t port = static_cast<uint16_t>(lan_port() - 1);
    query(htonl(INADDR_BROADCAST), port);
    query(htonl(INADDR_LOOPBACK), port);
    const char* hosts = std::getenv("VANTRELL_LAN_HOSTS");
    if (hosts == nullptr) {
        return;
    }
    std::string item;
    for (const char* p = hosts;; ++p) {
        // The NUL counts as a separator, so the last item is sent before the loop ends. In "A, B"
        // the comma ends A, the space ends an empty item that is skipped, and the NUL ends B.
        if (*p == ',' || *p == ';' || *p == ' ' || *p == '\0') {
            uint32_t address = 0;
            if (!item.empty() && parse_ipv4(item.c_str(), address)) {
                query(address, port);
            }
            item.clear();
            if (*p == '\0') {
                break;
            }
        } else {
            item += *p;
        }
    }
}

// Replaces the previous text; empty bytes stop the answering while the socket stays open.
void discovery_set_answer(const std::vector<uint8_t>& bytes) {
    answer_text = bytes;
}

std::vector<PortDiscoveryAnswer> discovery_take_answers() {
    std::vector<PortDiscoveryAnswer> out;
    // The swap empties the shared list, so each answer is handed out once.
    out.swap(received);
    return out;
}

std::vector<uint8_t> discovery_game_body(const PortLanGameAnswer& game) {
    // The field order and widths must match read_discovery_game; a change to either needs a new
    // kBodyFormat so that other copies reject the body.
    PortLanWriter w;
    w.u16(kBodyFormat)
        .u8(kKindGame)
        .u32(game.game_number)
        .u16(game.port)
        .u8(game.players_in)
        .u8(game.players);
    w.u32(game.mode).text(game.name).text(game.statistics).text(game.version).u16(game.simulation);
    return w.take();
}

bool read_discovery_game(const std::vector<uint8_t>& body, PortLanGameAnswer& game) {
    PortLanReader     r(body);
    // Fields are read into a local, so the caller's game stays untouched when the body is refused.
    PortLanGameAnswer g;
    if (r.u16() != kBodyFormat || r.u8() != kKindGame) {
        return false;
    }
    g.game_number = r.u32();
    g.port        = r.u16();
    g.players_in  = r.u8();
    g.players     = r.u8();
    g.mode        = r.u32();
    g.name        = r.text();
    g.statistics  = r.text();
    g.version     = r.text();
    g.simulation  = r.u16();
    // One overflow test covers every read above, since the mark stays set once a field runs short.
    // Bytes left over after the last field are ignored.
    if (r.overflow() || g.game_number == 0) {
        return false;
    }
    game = std::move(g);
    return true;
}

void PortLanGameList::take(const std::vector<PortDiscoveryAnswer>& answers, uint64_t now_ms) {
    for (const PortDiscoveryAnswer& answer : answers) {
        PortLanGameAnswer game;
        if (read_discovery_game(answer.body, game)) {
            entries_[game.game_number] = Entry{answer.sender, std::move(game), now_ms};
        }
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        // The first comparison guards the unsigned subtraction, which would wrap and drop an entry
        // stamped later than now_ms. An entry heard at 10000 is kept at 14000 and erased at 14001.
        it = now_ms > it->second.heard_ms && now_ms - it->second.heard_ms > kForgetAfterMs
                 ? entries_.erase(it)
                 : std::next(it);
    }
}

std::vector<PortLanGameList::Entry> PortLanGameList::offered() const {
    std::vector<Entry> out;
    for (const auto& [number, entry] : entries_) {
        if (entry.game.version == kLanVersion && entry.game.simulation == kLanSimulation) {
            out.push_back(entry);
        }
    }
    return out;
}

// Applies the same filter as offered. The pointer refers into the map: a later take may overwrite
// the entry in place or erase it, so don't hold it across that call.
const PortLanGameList::Entry* PortLanGameList::find(uint32_t game_number) const {
    auto it = entries_.find(game_number);
    if (it == entries_.end() || it->second.game.version != kLanVersion ||
        it->second.game.simulation != kLanSimulation) {
        return nullptr;
    }
    return &it->second;
}

void discovery_open_answer_socket(uint32_t address, uint16_t port) {
    // A socket that is already open is kept, even if another address or port is asked for; close
    // it first to move it.
    if (answer_socket != plat::kNoSocket) {
        return;
    }
    answer_socket = plat::socket_open_udp();
    if (answer_socket != plat::kNoSocket && !plat::socket_bind(answer_socket, address, port)) {
        plat::socket_close(answer_socket);
        answer_socket = plat::kNoSocket;
    }
}

void discovery_close_answer_socket() {
    plat::socket_close(answer_socket);
    answer_socket = plat::kNoSocket;
    // The text goes with the socket, so a host must set its answer again after reopening.
    answer_text.clear();
    budgets.clear();
}

void discovery_poll() {
    answer_queries();
    collect_answers();
}

// The list reflects this moment only, so ask again after a socket is opened or closed.
std::vector<int> discovery_sockets() {
    std::vector<int> out;
    for (plat::Socket s : {answer_socket, query_socket}) {
        if (s != plat::kNoSocket) {
            out.push_back(s);
        }
    }
    return out;
}

void discovery_shutdown() {
    discovery_close_answer_socket();
    plat::socket_close(query_socket);
    query_socket = plat::kNoSocket;
    // Untaken answers are dropped too, so a later search starts empty.
    received.clear();
}
