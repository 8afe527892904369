/*
 * Runs the room's HTTP server as a polled state machine around one static WebServer. web_start
 * sets the roots and the listener, and web_poll then does a pass: it accepts, takes received bytes
 * into each connection's input, and lets poll_connection choose between a WebSocket step, the next
 * pieces of a body, and parsing a request head. handle_request turns a head into a short answer,
 * an upgrade, or a body described by sent and end, which send_step hands out over later passes.
 * Events queue up until web_take_events moves them out.
 */
#include "port/room/port_room_web.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_start_hooks.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_websocket.h"

namespace {

// A three-way cache for web_play_available: unknown means the play root has not been looked at
// since web_start.
enum class PlayKnown { unknown, no, yes };

// The state behind every web_ function here. The connections are in a std::map so that a
// WebConnection stays at its address while others come and go; web_connection hands out pointers
// to them. web_stop empties only the connections and the listener, while published paths, tokens,
// roots and queued events last until web_reset.
struct WebServer {
    int32_t                                      listener = -1;
    uint16_t                                     port     = 0;
    std::string                                  page_root;
    std::string                                  play_root;
    std::map<int32_t, WebConnection>             connections;
    std::map<std::string, WebPublished>          published;
    std::set<std::string>                        tokens;
    std::vector<WebEvent>                        events;
    PlayKnown                                    play       = PlayKnown::unknown;
    bool                                         keep_texts = false;
    std::vector<std::pair<int32_t, std::string>> kept_texts;
    // One piece of a file body on its way to the link layer, kept for the server's life: a new block for
    // every piece of every download would churn the allocator at the link's speed.
    std::vector<uint8_t> piece;
};

// Built at the first call. web_reset assigns into this same object, so a reference to it stays
// valid, though what it holds is replaced.
WebServer& server() {
    static WebServer s;
    return s;
}

std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Callers append relative paths straight to the result, so the slash has to be there. A trailing
// backslash counts as one already, and an empty root becomes "/".
std::string with_slash(std::string root) {
    if (root.empty() || (root.back() != '/' && root.back() != '\\')) {
        root += '/';
    }
    return root;
}

// Anything but a whole number from 1 to 65535 gives the default: "8080" is taken, while "0",
// "70000", "80a" and an unset variable all give 7117. The limit of five characters keeps the sum
// at 99999 at most, so it cannot overflow.
uint16_t port_setting() {
    const std::string text = env_text("VANTRELL_LAN_WEB_PORT");
    if (text.empty() || text.size() > 5) {
        return kWebDefaultPort;
    }
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return kWebDefaultPort;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : kWebDefaultPort;
}

// Setting the descriptor back to -1 makes a second call harmless. Several paths may reach the same
// connection, and by then the number could belong to another open file.
void close_file(WebConnection& c) {
    if (c.file >= 0) {
        ::close(c.file);
        c.file = -1;
    }
}

void send_text(int32_t id, const std::string& text) {
    net_send_raw(id, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The real folder of a root, ending in a slash; empty when it does not resolve.
std::string real_folder(const std::string& root) {
    // With a null buffer realpath allocates the result, which is why it is freed below.
    char* real = ::realpath(root.c_str(), nullptr);
    if (real == nullptr) {
        return std::string();
    }
    // The slash makes the prefix test in open_body compare whole folder names: without it
    // "/srv/web" would also match "/srv/web2/page.html".
    std::string folder = with_slash(real);
    std::free(real);
    return folder;
}

// Opens a file for a body: only a regular file, and under a root only one whose real path stays inside
// it, so that a link in the page folder cannot hand out the rest of the disk. -1 when it may not be served.
int open_body(const std::string& path, const std::string& root) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    // Asks the open descriptor rather than the path, so the answer is about the very file that
    // will be read. A folder can be opened for reading too, and is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // An empty root means a file that the room published by name, which may lie anywhere. For the
    // others both sides are resolved first, since a prefix test on unresolved paths would not see
    // where a link leads.
    if (!root.empty()) {
        const std::string inside = real_folder(root);
        char*             real   = ::realpath(path.c_str(), nullptr);
        const bool        ok =
            real != nullptr && !inside.empty() && std::string_view(real).substr(0, inside.size()) == inside;
        std::free(real);
        if (!ok) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// The decimal number at p, stopping at a non-digit; false past 19 digits, where no file size reaches.
bool read_number(std::string_view text, size_t& at, uint64_t& value) {
    // With no digit at the position this returns true with 0, so send_body looks for a digit
    // before it calls. Nineteen nines still fit in 64 bits, and a twentieth digit ends the reading
    // with false.
    value             = 0;
    const size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (at - from >= 19) {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        ++at;
    }
    return true;
}

// The send step: a body goes out in pieces while the link layer holds little unsent, and no more than that
// much of it in one pass. A reader as fast as the copies empties the socket as each piece goes, so that the
// unsent count alone would let one pass pour the socket's whole buffer in for every download at once.
void send_step(int32_t id, WebConnection& c) {
    // Counts what this pass has asked for. With pieces of 262144 and a limit of 1048576, one
    // connection gets at most four full pieces a pass, however fast its reader is.
    uint64_t handed = 0;
    while (handed < kWebUnsentLimit && net_unsent_bytes(id) < kWebUnsentLimit) {
        // The last piece is cut to what remains. The difference cannot wrap, because
        // poll_connection calls only with sent below end and the loop stops once they meet.
        const uint64_t n = std::min<uint64_t>(c.end - c.sent, kWebPiece);
        handed += n;
        // The connection's own share of the block keeps it alive if the room publishes new bytes
        // at the path during the download.
        if (c.body) {
            net_send_raw(id, c.body->data() + c.sent, static_cast<size_t>(n));
            c.sent += n;
        } else {
            std::vector<uint8_t>& piece = server().piece;
            if (piece.size() < kWebPiece) {
                piece.resize(kWebPiece);
            }
            // Reads go on from the descriptor's own position, which handle_request has set to the
            // first byte wanted. A short read is fine: sent grows by what came, and the loop asks
            // again.
            const ssize_t got = c.file >= 0 ? ::read(c.file, piece.data(), static_cast<size_t>(n)) : -1;
            if (got <= 0) {
                // Shortened on disk, or a read error: the browser sees a short body.
                c.sent = c.end;
                // The Content-Length has already gone out, so the connection cannot carry another
                // answer after a body that fell short.
                net_close(id);
                break;
            }
            net_send_raw(id, piece.data(), static_cast<size_t>(got));
            c.sent += static_cast<uint64_t>(got);
        }
        if (c.sent >= c.end) {
            break;
        }
    }
    // The body is done: the file and the block are let go, and the idle time starts from here, so
    // that a long download does not count against the wait for the next request.
    if (c.sent >= c.end) {
        close_file(c);
        c.body.reset();
        c.waiting_since_ms = room_now_ms();
        if (!c.keep_alive) {
            net_close(id);
        }
    }
}

// The status line and headers of a body, and where its bytes start and end.
void send_body(int32_t id, WebConnection& c, uint64_t size, std::string_view type, std::string_view range,
               bool head_only) {
    bool     ranged = false;
    uint64_t first  = 0;
    uint64_t last   = 0;
    // Understands "bytes=first-last" and "bytes=first-". Of 1000 bytes, "bytes=200-299" gives a
    // 206 with 100 bytes, sent = 200 and end = 300. A suffix range such as "bytes=-500", a number
    // too long or a start at or past the size leaves ranged false, and the whole body goes out
    // with 200.
    if (range.substr(0, 6) == "bytes=" && size > 0) {
        size_t at = 6;
        if (at < range.size() && range[at] >= '0' && range[at] <= '9' && read_number(range, at, first) &&
            at < range.size() && range[at] == '-') {
            ++at;
            bool read = true;
            if (at < range.size() && range[at] >= '0' && range[at] <= '9') {
                read = read_number(range, at, last);
            } else {
                last = size - 1;
            }
            if (read && last >= first && first < size) {
                ranged = true;
                // An end past the body is pulled back to its last byte: "bytes=900-5000" of 1000
                // bytes becomes 900 to 999.
                last   = std::min(last, size - 1);
            }
        }
    }
    std::string head = ranged ? "HTTP/1.1 206 Partial Content" : "HTTP/1.1 200 OK";
    head += "\r\nContent-Type: " + std::string(type);
    head += "\r\nContent-Length: " + std::to_string(ranged ? last - first + 1 : size);
    head += "\r\nAccept-Ranges: bytes\r\nCache-Control: no-cache\r\n";
    if (ranged) {
        head += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                std::to_string(size) + "\r\n";
    }
    head += "\r\n";
    send_text(id, head);
    // Both are offsets into the whole body, end being one past the last byte. For HEAD they are
    // equal, which tells the callers that nothing is left to send, while the headers still give
    // the full length.
    c.sent = ranged ? first : 0;
    c.end  = head_only ? c.sent : (ranged ? last + 1 : size);
}

// Judges the path exactly as it was sent. Nothing here decodes percent signs, so these are the
// same bytes that later name the file. Two dots in a row are refused anywhere, even in a name such
// as "a..b", and the first test also means that later code may use path.back() on a path that is
// not empty.
bool path_refused(std::string_view path) {
    if (path.empty() || path[0] != '/' || path.find("..") != std::string_view::npos ||
        path.find('\\') != std::string_view::npos) {
        return true;
    }
    for (char ch : path) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) {
            return true;
        }
    }
    return false;
}

// Takes the request line and header lines, each still with its CR LF, without the blank line. It
// ends in one of three states: a complete answer with sent equal to end, a body for send_step to
// carry on, or websocket set. The order matters: the files token is cut out of the path before the
// published paths are searched.
void handle_request(int32_t id, WebConnection& c, std::string_view head) {
    // 1. The request line.
    const size_t     space  = head.find(' ');
    // A head without any space becomes the method as a whole, matches neither GET nor HEAD and
    // gets the 405 below.
    std::string_view method = space == std::string_view::npos ? head : head.substr(0, space);
    std::string_view target;
    if (space != std::string_view::npos) {
        const size_t from = space + 1;
        const size_t stop = head.find(' ', from);
        target = head.substr(from, stop == std::string_view::npos ? std::string_view::npos : stop - from);
        // A head of one line still ends in its CR LF.
        if (stop == std::string_view::npos && target.size() >= 2 &&
            target.substr(target.size() - 2) == "\r\n") {
            target.remove_suffix(2);
        }
    }
    // The query is dropped, so "/app.js?v=3" finds "/app.js".
    std::string path(target.substr(0, target.find('?')));
    const bool  head_only = method == "HEAD";
    // 2. and 3.
    c.keep_alive = web_header_value(head, "Connection").find("close") == std::string::npos;
    if (method != "GET" && !head_only) {
        web_send_plain(id, 405, "Method Not Allowed", "GET only\n", false);
        return;
    }
    // 4. The upgrades.
    if ((path == "/ws" || path.rfind("/tcp/", 0) == 0) &&
        web_header_value(head, "Upgrade").find("ebsocket") != std::string::npos) {
        web_upgrade(id, c, path, head);
        return;
    }
    // 5. to 7.
    if (path_refused(path)) {
        web_send_plain(id, 400, "Bad Request", "bad path\n", head_only);
        return;
    }
    WebServer& s = server();
    if (path.rfind("/files/", 0) == 0) {
        // Searches from the end of "/files/". In "/files/abc/maps/a.zip" the slash is found at 10,
        // the token is "abc", and the path becomes "/files/maps/a.zip", the form under which the
        // room publishes. A wrong token gets the same 404 as a missing file.
        const size_t slash = path.find('/', 7);
        if (slash == std::string::npos || s.tokens.count(path.substr(7, slash - 7)) == 0) {
            web_send_plain(id, 404, "Not Found", "not here\n", head_only);
            return;
        }
        path = "/files" + path.substr(slash);
    }
    // Done before the lookup, so a published start page has to be registered as "/index.html", not
    // "/".
    if (path.back() == '/') {
        path += "index.html";
    }
    // 8. to 10.
    const std::string range = web_header_value(head, "Range");
    std::string       file;
    std::string       root;
    std::string       type;
    // Published paths come before the folders, so the room can put its own content in place of a
    // page file of the same name.
    if (auto it = s.published.find(path); it != s.published.end()) {
        if (it->second.bytes) {
            c.body = it->second.bytes;
            send_body(id, c, c.body->size(), it->second.type, range, head_only);
            // After a HEAD request nothing is left to send and send_step will not run, so the
            // block is released here.
            if (c.sent >= c.end) {
                c.body.reset();
            }
            return;
        }
        // The root stays empty, which makes open_body skip its folder test for a file that the
        // room itself named.
        file = it->second.file;
        type = it->second.type;
    } else if (path.rfind("/play/", 0) == 0) {
        root = s.play_root;
        file = root + path.substr(6);
        type = web_content_type(path);
    } else {
        root = s.page_root;
        // Leaves out the leading slash, since the root already ends in one.
        file = root + path.substr(1);
        type = web_content_type(path);
    }
    const int fd = open_body(file, root);
    if (fd < 0) {
        web_send_plain(id, 404, "Not Found", "not here\n", head_only);
        return;
    }
    // The size comes from the open descriptor, so that the Content-Length fits the file about to
    // be read.
    struct stat info {};
    ::fstat(fd, &info);
    c.file = fd;
    send_body(id, c, static_cast<uint64_t>(info.st_size), type, range, head_only);
    // A range that starts further in needs the descriptor moved, as send_step only reads onward.
    // With nothing to send, as for HEAD or an empty file, the file is closed at once.
    if (c.sent < c.end) {
        ::lseek(c.file, static_cast<off_t>(c.sent), SEEK_SET);
    } else {
        close_file(c);
    }
}

// Steps 2.3 to 2.5 of a pass for one connection still in the table.
void poll_connection(int32_t id, WebConnection& c, uint64_t now) {
    if (c.websocket) {
        web_ws_step(id, c);
        return;
    }
    // A body under way comes before any new head. Requests sent ahead wait in the input and are
    // answered in order once this body has ended.
    if (c.sent < c.end) {
        send_step(id, c);
        return;
    }
    static constexpr uint8_t kBlank[] = {'\r', '\n', '\r', '\n'};
    if (c.input.size() > 3) {
        auto found = std::search(c.input.begin(), c.input.end(), std::begin(kBlank), std::end(kBlank));
        if (found != c.input.end()) {
            // The two extra bytes keep the CR LF of the last header line in the head, and the
            // other two are erased with it. For "GET / HTTP/1.1" and a blank line, the match is at
            // 14, the head has 16 bytes and 18 are erased. What follows stays in the input: the
            // next request, or the first WebSocket frames.
            const size_t      head_size = static_cast<size_t>(found - c.input.begin()) + 2;
            const std::string head(reinterpret_cast<const char*>(c.input.data()), head_size);
            c.input.erase(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(head_size + 2));
            handle_request(id, c, head);
            // The answer has gone out whole, so its end is now. A body still on its way gets the
            // same treatment from send_step when it finishes.
            if (!c.websocket && c.sent >= c.end) {
                c.waiting_since_ms = now;
                if (!c.keep_alive) {
                    net_close(id);
                }
            }
            return;
        }
        // Reached only while no blank line has come, so that the input of an endless head does not
        // grow on.
        if (c.input.size() > kWebHeadLimit) {
            net_close(id);
            return;
        }
    }
    // A connection that holds a slot without ever finishing its head is let go, answered or not.
    if (now - c.waiting_since_ms >= kWebIdleMs) {
        // Received bytes do not move waiting_since_ms, so a head that trickles in gets no more
        // than the 30 seconds. Running bodies and WebSockets return earlier and have no such
        // limit.
        net_close(id);
    }
}

}  // namespace

// Overwrites the listener without closing an earlier one, so web_stop has to come before a second
// start. On failure the roots are set all the same, and web_poll accepts nothing.
bool web_start() {
    WebServer& s           = server();
    s.port                 = port_setting();
    const std::string page = env_text("VANTRELL_LAN_WEB_ROOT");
    const std::string play = env_text("VANTRELL_LAN_PLAY_ROOT");
    s.page_root            = with_slash(page.empty() ? program_file_path("web/lan") : page);
    s.play_root            = with_slash(play.empty() ? program_file_path("web/play") : play);
    // The root may have changed, so an answer cached for the last one no longer holds.
    s.play                 = PlayKnown::unknown;
    s.listener             = net_listen(s.port, kListenRaw);
    if (s.listener < 0) {
        s.port = 0;
        return false;
    }
    return true;
}

// Ends each connection on both sides, a bridge's link to the game included, without queueing any
// event about it. Published paths and tokens stay, so a new web_start serves them again.
void web_stop() {
    WebServer& s = server();
    for (auto& [id, c] : s.connections) {
        close_file(c);
        if (c.game >= 0) {
            net_close(c.game);
        }
        net_close(id);
    }
    s.connections.clear();
    if (s.listener >= 0) {
        net_close_listener(s.listener);
    }
    s.listener = -1;
    s.port     = 0;
}

uint16_t web_port() {
    return server().port;
}

void web_poll() {
    WebServer&     s   = server();
    const uint64_t now = room_now_ms();
    // 1. New connections, while the table leaves the game copies their slots.
    for (int32_t id; s.listener >= 0 && (id = net_accept(s.listener)) >= 0;) {
        // Counts the link layer's connections rather than this server's, as the game copies share
        // that table. The loop goes on after a refusal, so the other waiting browsers are turned
        // away in the same pass.
        if (net_connection_count() > kWebConnectionLimit) {
            net_close(id);
            continue;
        }
        WebConnection c;
        c.waiting_since_ms = now;
        s.connections.emplace(id, std::move(c));
    }
    // 2. Each connection in id order; a step may close it, and only this walk removes records.
    for (auto it = s.connections.begin(); it != s.connections.end();) {
        const int32_t  id = it->first;
        WebConnection& c  = it->second;
        // While a body goes out, or a frame is assembled, what a client sends waits in the link layer once a
        // frame's worth is here, so that a client that floods a download holds no more than that.
        if (c.input.size() < kWebInputLimit) {
            net_take_raw(id, c.input);
        }
        // The log line must come before web_ws_end, which sets ended and thereby silences it. A
        // page that web_close ended already has ended set, so its removal queues no event.
        if (!net_is_open(id)) {
            if (c.websocket && !c.ended) {
                web_log_bridge_end(id, c, "the browser's connection ended without a close");
            }
            if (c.websocket) {
                web_ws_end(c, id);
            }
            close_file(c);
            net_close(id);
            // The reference c is dead after the erase, hence the continue before the step.
            it = s.connections.erase(it);
            continue;
        }
        poll_connection(id, c, now);
        ++it;
    }
}

// Appends to out without emptying it first, so a caller that reuses its vector has to clear it.
void web_take_events(std::vector<WebEvent>& out) {
    WebServer& s = server();
    for (WebEvent& event : s.events) {
        out.push_back(std::move(event));
    }
    s.events.clear();
}

// The bytes are copied into a new block each time. Downloads that began earlier hold the old block
// and finish with it, while later requests get the new one. The path replaces whatever was
// published there, a file included.
void web_publish_bytes(std::string_view path, std::string_view type, const std::vector<uint8_t>& bytes) {
    auto& published = server().published;
    if (bytes.empty()) {
        published.erase(std::string(path));
        return;
    }
    published[std::string(path)] =
        WebPublished{std::string(type), std::make_shared<const std::vector<uint8_t>>(bytes), {}};
}

// Only the name is kept: each request opens the file anew, so one that is missing at that moment
// gives a 404.
void web_publish_file(std::string_view path, std::string_view type, std::string_view file) {
    auto& published = server().published;
    if (file.empty()) {
        published.erase(std::string(path));
        return;
    }
    published[std::string(path)] = WebPublished{std::string(type), nullptr, std::string(file)};
}

void web_add_files_token(std::string_view token) {
    // An empty token would let "/files//name" through, since handle_request would cut out an empty
    // text and find it in the set.
    if (!token.empty()) {
        server().tokens.emplace(token);
    }
}

void web_remove_files_token(std::string_view token) {
    // Downloads under way go on, because the token is looked at only when a request comes in.
    server().tokens.erase(std::string(token));
}

bool web_play_available() {
    WebServer& s = server();
    // Before web_start there is no root to look in. That answer is not cached, so a later call can
    // still find the build; afterwards the first finding stands until the next web_start.
    if (s.play_root.empty()) {
        return false;
    }
    if (s.play == PlayKnown::unknown) {
        plat::InputFile wasm(s.play_root + "vantrell.wasm");
        s.play = wasm.is_open() ? PlayKnown::yes : PlayKnown::no;
    }
    return s.play == PlayKnown::yes;
}

const std::string& web_page_root() {
    return server().page_root;
}

const std::string& web_play_root() {
    return server().play_root;
}

const std::map<std::string, WebPublished>& web_published() {
    return server().published;
}

const std::set<std::string>& web_files_tokens() {
    return server().tokens;
}

// Goes by what follows the last dot, case included: "a.tar.gz" counts as "gz", while "A.PNG" and a
// name without an extension get the general binary type. Browsers insist on the script type for
// modules and on application/wasm for streaming compilation, so those entries have to stay exact.
std::string web_content_type(std::string_view path) {
    static constexpr const char* kTypes[][2] = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"ico", "image/x-icon"},
        {"woff2", "font/woff2"},
        {"wasm", "application/wasm"},
        {"zip", "application/zip"},
        {"gz", "application/gzip"},
    };
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view extension = path.substr(dot + 1);
        for (const auto& [name, type] : kTypes) {
            if (extension == name) {
                return type;
            }
        }
    }
    return "application/octet-stream";
}

std::string web_header_value(std::string_view head, std::string_view name) {
    // Starts after the first CR LF, so the request line is never taken for a header. The first
    // line that matches wins.
    for (size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        const size_t from = at + 2;
        // The colon must stand right after the name, so "Upgrade" does not match
        // "Upgrade-Insecure-Requests". The size test comes first and also keeps the comparison
        // below inside the head.
        if (head.size() < from + name.size() + 1 || head[from + name.size()] != ':') {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            same = plat::ascii_lower(head[from + i]) == plat::ascii_lower(name[i]);
        }
        if (!same) {
            continue;
        }
        size_t start = from + name.size() + 1;
        while (start < head.size() && head[start] == ' ') {
            ++start;
        }
        const size_t stop = head.find("\r\n", start);
        return std::string(
            head.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start));
    }
    return std::string();
}

// The Content-Length is that of the body even when only headers go out, as HEAD requires. The
// connection's sent and end are not touched, so poll_connection sees the answer as finished.
void web_send_plain(int32_t id, int code, std::string_view reason, std::string_view body, bool head_only) {
    std::string text = "HTTP/1.1 " + std::to_string(code) + " " + std::string(reason) +
                       "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nCache-Control: no-cache\r\n\r\n";
    if (!head_only) {
        text += body;
    }
    send_text(id, text);
}

// The pointer holds until web_poll removes the record or web_stop clears the table, so it must not
// be kept from one pass to the next.
WebConnection* web_connection(int32_t id) {
    auto& connections = server().connections;
    auto  it          = connections.find(id);
    return it == connections.end() ? nullptr : &it->second;
}

void web_queue_event(WebEvent event) {
    server().events.push_back(std::move(event));
}

void web_reset(bool keep_transcript) {
    // Has to come first: assigning a fresh WebServer closes no files, links or listener and would
    // only lose their numbers.
    web_stop();
    server()            = WebServer{};
    server().keep_texts = keep_transcript;
}

const std::vector<std::pair<int32_t, std::string>>& web_sent_texts() {
    return server().kept_texts;
}

void web_keep_sent_text(int32_t connection, std::string_view text) {
    if (server().keep_texts) {
        server().kept_texts.emplace_back(connection, std::string(text));
    }
}
