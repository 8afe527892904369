// The room's web server in the test's process, on a loopback port of the test's, asked by plain sockets of
// the test's own: its files and published paths, ranges, refusals, the connection's life, the WebSocket
// upgrade and frames, and the bridge to a game port the test plays itself.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/base/port_version.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_admission.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_web.h"
#include "port/room/port_room_websocket.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_stage.h"
#include "tests/port/room/web_client.h"
#include "tests/support/installed_program.h"
#include "tests/support/temp_folder.h"

namespace {

using web_client::client_frame;
using web_client::cut_frame;
using web_client::cut_reply;
using web_client::Frame;
using web_client::Reply;

void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string hundred_bytes() {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += static_cast<char>('A' + i % 26);
    }
    return text;
}

class RoomWeb : public room_stage::RoomStage {
protected:
    void SetUp() override {
        RoomStage::SetUp();
        // Two ports that nothing holds can still be the same one.
        do {
            web_port_ = lan_test::free_port();
        } while (web_port_ == port_);
        ::setenv("VANTRELL_LAN_WEB_PORT", std::to_string(web_port_).c_str(), 1);
        page_ = tmp_.path() + "page";
        play_ = tmp_.path() + "play";
        ::setenv("VANTRELL_LAN_WEB_ROOT", page_.c_str(), 1);
        ::setenv("VANTRELL_LAN_PLAY_ROOT", play_.c_str(), 1);
        write_file(page_ + "/index.html", "<p>the room</p>");
        write_file(page_ + "/app.js", "let room = 1;");
        write_file(page_ + "/APP.JS", "shouted");
        write_file(page_ + "/play", "a file named play");
        write_file(page_ + "/hundred.bin", hundred_bytes());
        write_file(page_ + "/empty.txt", "");
        write_file(page_ + "/%00", "percent left alone");
        std::filesystem::create_directories(page_ + "/folder");
        write_file(play_ + "/index.html", "<p>the game</p>");
        write_file(tmp_.path() + "outside.txt", "a secret beside the roots");
        std::filesystem::create_symlink(tmp_.path() + "outside.txt", page_ + "/link.txt");
        net_startup();
        ASSERT_TRUE(web_start());
        ASSERT_EQ(web_port(), web_port_);
    }
    void TearDown() override {
        for (int fd : clients_) {
            ::close(fd);
        }
        web_stop();
        ::unsetenv("VANTRELL_LAN_WEB_PORT");
        ::unsetenv("VANTRELL_LAN_WEB_ROOT");
        ::unsetenv("VANTRELL_LAN_PLAY_ROOT");
        RoomStage::TearDown();
    }

    // A plain TCP client of the server's port.
    int connect_client() {
        const int   fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family      = AF_INET;
        a.sin_port        = htons(web_port_);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        clients_.push_back(fd);
        return fd;
    }
    void send_bytes(int fd, const std::string& bytes) {
        size_t at = 0;
        pump_until([&] {
            const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n > 0) {
                at += static_cast<size_t>(n);
            }
            return at == bytes.size() || (n < 0 && errno != EAGAIN);
        });
    }
    // One pass of the server as the room runs it, with its events kept.
    virtual void pump() {
        net_poll();
        web_poll();
        web_take_events(events_);
        net_wait(1);
    }
    bool pump_until(const std::function<bool()>& done, int32_t ms = room_stage::kDeadlineMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            pump();
        }
        return true;
    }
    // Reads what the server sent into the client's buffer; false once the server closed the socket.
    bool read_some(int fd, std::string& into) {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                into.append(buf, static_cast<size_t>(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    Reply reply(int fd, std::string& buffer, bool head_only = false) {
        Reply r;
        pump_until([&] {
            read_some(fd, buffer);
            r = cut_reply(buffer, head_only);
            return r.whole;
        });
        return r;
    }
    Reply ask(const std::string& request, bool head_only = false) {
        const int fd = connect_client();
        send_bytes(fd, request);
        std::string buffer;
        return reply(fd, buffer, head_only);
    }
    // Whether the server closes the socket within the deadline (bytes it sent first are kept).
    bool closed_by_server(int fd, std::string& buffer, int32_t ms = room_stage::kDeadlineMs) {
        return pump_until([&] { return !read_some(fd, buffer); }, ms);
    }
    Frame frame(int fd, std::string& buffer) {
        Frame f;
        pump_until([&] {
            read_some(fd, buffer);
            f = cut_frame(buffer);
            return f.whole;
        });
        return f;
    }
    // An upgraded client of the path; its buffer holds what came after the 101.
    int upgrade(const std::string& path, std::string& buffer, int* code = nullptr) {
        const int fd = connect_client();
        send_bytes(fd, "GET " + path +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        const Reply r = reply(fd, buffer, true);
        if (code != nullptr) {
            *code = r.code;
        }
        EXPECT_TRUE(r.whole);
        return fd;
    }
    int32_t opened_page() {
        int32_t id = -1;
        pump_until([&] {
            for (const WebEvent& e : events_) {
                if (e.kind == kWebPageOpened) {
                    id = e.connection;
                }
            }
            return id >= 0;
        });
        return id;
    }
    std::vector<std::string> events_of(int32_t kind) const {
        std::vector<std::string> out;
        for (const WebEvent& e : events_) {
            if (e.kind == kind) {
                out.push_back(e.text);
            }
        }
        return out;
    }

    test_support::TempFolder tmp_;
    uint16_t                 web_port_ = 0;
    std::string              page_;
    std::string              play_;
    std::vector<int>         clients_;
    std::vector<WebEvent>    events_;
};

TEST_F(RoomWeb, AnswersEachRequestWithItsFileTypeOrRefusal) {
    web_add_files_token("0123abcd");
    web_publish_bytes("/files/files.json", "application/json", {'[', ']'});
    web_publish_bytes("/maps/1.png", "image/png", {'P', 'N', 'G'});
    struct Case {
        std::string request;
        int         code;
        std::string type;
        std::string body;
    };
    const std::string html    = "text/html; charset=utf-8";
    const std::string js      = "text/javascript; charset=utf-8";
    const std::string oct     = "application/octet-stream";
    const std::string text    = "text/plain";
    const Case        cases[] = {
               {"GET / HTTP/1.1", 200, html, "<p>the room</p>"},
               {"GET /play/ HTTP/1.1", 200, html, "<p>the game</p>"},
               {"GET /play HTTP/1.1", 200, oct, "a file named play"},
               {"GET /app.js?v=3 HTTP/1.1", 200, js, "let room = 1;"},
               {"GET /APP.JS HTTP/1.1", 200, oct, "shouted"},
               {"GET /maps/1.png?v=7 HTTP/1.1", 200, "image/png", "PNG"},
               {"GET /a/../b HTTP/1.1", 400, text, "bad path\n"},
               {"GET /a\\b HTTP/1.1", 400, text, "bad path\n"},
               {"GET x HTTP/1.1", 400, text, "bad path\n"},
               {"POST / HTTP/1.1", 405, text, "GET only\n"},
               {"get / HTTP/1.1", 405, text, "GET only\n"},
               {"GET /files/x HTTP/1.1", 404, text, "not here\n"},
               {"GET /files/ffff/files.json HTTP/1.1", 404, text, "not here\n"},
               {"GET /files/0123abcd/files.json HTTP/1.1", 200, "application/json", "[]"},
               {"GET /missing.html HTTP/1.1", 404, text, "not here\n"},
               {"GET /empty.txt HTTP/1.1", 200, oct, ""},
               // A folder is no body, and a link out of the page root hands out nothing beyond it.
               {"GET /folder HTTP/1.1", 404, text, "not here\n"},
               {"GET /link.txt HTTP/1.1", 404, text, "not here\n"},
               // Paths are taken byte for byte: "%00" names a file, a raw NUL or a control byte is refused.
               {"GET /%00 HTTP/1.1", 200, oct, "percent left alone"},
               {std::string("GET /a\0b HTTP/1.1", 17), 400, text, "bad path\n"},
               {"GET /a\tb HTTP/1.1", 400, text, "bad path\n"},
               // A "/ws" without the upgrade is a file request like another.
               {"GET /ws HTTP/1.1", 404, text, "not here\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const Reply r = ask(c.request + "\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_TRUE(r.whole);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.header("Content-Type"), c.type);
        EXPECT_EQ(r.header("Content-Length"), std::to_string(c.body.size()));
        EXPECT_EQ(r.body, c.body);
    }
    // A token taken back shuts its files again.
    web_remove_files_token("0123abcd");
    EXPECT_EQ(ask("GET /files/0123abcd/files.json HTTP/1.1\r\n\r\n").code, 404);
}

TEST_F(RoomWeb, ServesTheRangeItCanMeetAndTheWholeBodyOtherwise) {
    struct Case {
        std::string range;
        int         code;
        std::string length;
        std::string content_range;
        size_t      from;
    };
    const Case cases[] = {
        {"bytes=10-", 206, "90", "bytes 10-99/100", 10},
        {"bytes=90-500", 206, "10", "bytes 90-99/100", 90},
        {"bytes=0-0", 206, "1", "bytes 0-0/100", 0},
        {"bytes=5-9, 20-30", 206, "5", "bytes 5-9/100", 5},
        {"bytes=50-10", 200, "100", "", 0},
        {"bytes=100-", 200, "100", "", 0},
        {"bytes=-5", 200, "100", "", 0},
        {"items=1-2", 200, "100", "", 0},
        // Past any file size: read as no range rather than as a wrapped number.
        {"bytes=" + std::string(30, '9') + "-", 200, "100", "", 0},
        {"bytes=1-" + std::string(30, '9'), 200, "100", "", 0},
    };
    const std::string whole = hundred_bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const Reply r = ask("GET /hundred.bin HTTP/1.1\r\nRange: " + c.range + "\r\n\r\n");
        ASSERT_TRUE(r.whole);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.header("Content-Length"), c.length);
        EXPECT_EQ(r.header("Content-Range"), c.content_range);
        EXPECT_EQ(r.header("Accept-Ranges"), "bytes");
        EXPECT_EQ(r.body, whole.substr(c.from, std::stoul(c.length)));
    }
}

TEST_F(RoomWeb, SendsALargeBodyWholeInPiecesAndARangeOfItFromItsOffset) {
    std::string big(3 * 1048576 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 7 % 251);
    }
    write_file(page_ + "/big.bin", big);
    web_publish_bytes("/block.bin", "application/octet-stream", std::vector<uint8_t>(big.begin(), big.end()));
    for (const std::string path : {"/big.bin", "/block.bin"}) {
        SCOPED_TRACE(path);
        Reply r = ask("GET " + path + " HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(r.whole);
        EXPECT_TRUE(r.body == big);
        r = ask("GET " + path + " HTTP/1.1\r\nRange: bytes=1048577-2097153\r\n\r\n");
        ASSERT_TRUE(r.whole);
        EXPECT_EQ(r.code, 206);
        EXPECT_TRUE(r.body == big.substr(1048577, 1048577));
    }
    // Taking the block off while nothing is sent leaves the path unknown.
    web_publish_bytes("/block.bin", "application/octet-stream", {});
    EXPECT_EQ(ask("GET /block.bin HTTP/1.1\r\n\r\n").code, 404);
}

TEST_F(RoomWeb, AClientThatFloodsItsDownloadHoldsLittleInTheServer) {
    web_publish_bytes("/eight.bin", "application/octet-stream", std::vector<uint8_t>(8u << 20, 'e'));
    const int fd = connect_client();
    send_bytes(fd, "GET /eight.bin HTTP/1.1\r\n\r\n");
    // The body waits unread while the client sends on and on.
    const std::string junk(1 << 16, 'j');
    size_t            pushed = 0;
    const auto        until  = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (pushed < (6u << 20) && std::chrono::steady_clock::now() < until) {
        const ssize_t n = ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
        pushed += n > 0 ? static_cast<size_t>(n) : 0;
        pump();
    }
    size_t held = 0;
    for (int32_t id = 1; id < 4096; ++id) {
        if (const WebConnection* c = web_connection(id)) {
            held = std::max(held, c->input.size());
        }
    }
    // A frame's worth, and at most the one take of what the link layer keeps for a raw connection (1 MiB)
    // that went past it: not the 6 MiB sent.
    EXPECT_GT(held, 0u);
    EXPECT_LE(held, kWebInputLimit + 1048576);
    // The download still arrives whole.
    std::string buffer;
    const Reply r = reply(fd, buffer);
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(r.body.size(), 8u << 20);
}

TEST_F(RoomWeb, KeepsAConnectionForItsNextRequestUntilAskedToClose) {
    // HEAD: the headers of the GET, no body, and the connection goes on.
    const int   fd = connect_client();
    std::string buffer;
    send_bytes(fd, "HEAD /hundred.bin HTTP/1.1\r\n\r\n");
    Reply r = reply(fd, buffer, true);
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(r.header("Content-Length"), "100");
    EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
    // A refused HEAD has its refusal's status and headers without its body.
    send_bytes(fd, "HEAD /missing HTTP/1.1\r\n\r\n");
    r = reply(fd, buffer, true);
    EXPECT_EQ(r.code, 404);
    EXPECT_EQ(r.header("Content-Length"), "9");
    // Two requests back to back come back in order; the second asks to close after its body.
    send_bytes(fd, "GET /app.js HTTP/1.1\r\n\r\nGET /index.html HTTP/1.1\r\nConnection: close\r\n\r\n");
    r = reply(fd, buffer);
    EXPECT_EQ(r.body, "let room = 1;");
    r = reply(fd, buffer);
    EXPECT_EQ(r.body, "<p>the room</p>");
    EXPECT_TRUE(closed_by_server(fd, buffer));
    EXPECT_TRUE(buffer.empty()) << buffer;
}

TEST_F(RoomWeb, ClosesAHeadThatNeverEndsAndAConnectionThatSaysNothing) {
    use_fake_clock();
    // A head of 16,385 bytes without its blank line is dropped unanswered.
    const int   flood = connect_client();
    std::string flood_buffer;
    send_bytes(flood, "GET /" + std::string(16380, 'a'));
    EXPECT_TRUE(closed_by_server(flood, flood_buffer));
    EXPECT_EQ(flood_buffer, "");
    // One of 16,000 bytes that then ends is answered.
    const Reply big_head = ask("GET /app.js HTTP/1.1\r\nX-Pad: " + std::string(16000, 'p') + "\r\n\r\n");
    EXPECT_EQ(big_head.code, 200);
    // A silent connection, and one that stopped after an answer, are let go at 30 s.
    const int   silent = connect_client();
    const int   after  = connect_client();
    std::string silent_buffer;
    std::string after_buffer;
    send_bytes(after, "GET /app.js HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(reply(after, after_buffer).whole);
    send_bytes(silent, "GET /app");
    room_stage::fake_now() += kWebIdleMs - 1;
    EXPECT_FALSE(closed_by_server(silent, silent_buffer, 300));
    room_stage::fake_now() += 1;
    EXPECT_TRUE(closed_by_server(silent, silent_buffer));
    EXPECT_TRUE(closed_by_server(after, after_buffer));
    EXPECT_EQ(silent_buffer, "");
}

TEST_F(RoomWeb, TheAcceptValueIsTheDigestOfTheKeyAndTheProtocolsName) {
    EXPECT_EQ(web_accept_key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    EXPECT_EQ(web_accept_key(""), "Kfh9QIsMVZcl6xEPYxPHzW8SZ8w=");
    // Without a key the answer is still 101, with the empty key's value.
    const int fd = connect_client();
    send_bytes(fd, "GET /ws HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Protocol: chat, binary\r\n\r\n");
    std::string buffer;
    const Reply r = reply(fd, buffer, true);
    EXPECT_EQ(r.code, 101);
    EXPECT_EQ(r.header("Sec-WebSocket-Accept"), "Kfh9QIsMVZcl6xEPYxPHzW8SZ8w=");
    EXPECT_EQ(r.header("Sec-WebSocket-Protocol"), "binary");
    EXPECT_EQ(r.header("Upgrade"), "websocket");
}

TEST_F(RoomWeb, LetsInOnlyPagesOfThisComputer) {
    std::string machine = host_name();
    ASSERT_FALSE(machine.empty());
    std::string upper = machine;
    for (char& ch : upper) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    struct Case {
        std::string origin;
        std::string host;
        bool        allowed;
    };
    const Case cases[] = {
        {"", "", true},
        {"", "anything", true},
        {"http://192.168.4.7:7117", "192.168.4.7:7117", true},
        {"https://192.168.4.7:7117", "192.168.4.7:7117", false},
        {"http://192.168.4.7:7117", "", false},
        {"http://192.168.4.7:7117", "192.168.4.8:7117", false},
        {"http://localhost:7117", "localhost:7117", true},
        {"http://[::1]:7117", "[::1]:7117", true},
        {"http://" + upper + ":7117", upper + ":7117", true},
        {"http://" + upper + ".local:7117", upper + ".local:7117", true},
        {"http://" + machine + ".local", machine + ".local", true},
        {"http://" + machine + "x.example:7117", machine + "x.example:7117", false},
        {"http://evil.example", "evil.example", false},
    };
    for (const Case& c : cases) {
        std::string head = "GET /ws HTTP/1.1\r\n";
        if (!c.origin.empty()) {
            head += "Origin: " + c.origin + "\r\n";
        }
        if (!c.host.empty()) {
            head += "Host: " + c.host + "\r\n";
        }
        EXPECT_EQ(web_origin_allowed(head), c.allowed) << c.origin << " / " << c.host;
    }
    // Refused: 403, and the connection stays an HTTP one.
    const int fd = connect_client();
    send_bytes(
        fd,
        "GET /ws HTTP/1.1\r\nHost: 10.0.0.1\r\nOrigin: http://evil.example\r\nUpgrade: websocket\r\n\r\n");
    std::string buffer;
    Reply       r = reply(fd, buffer);
    EXPECT_EQ(r.code, 403);
    EXPECT_EQ(r.body, "only the room's own page\n");
    send_bytes(fd, "GET /app.js HTTP/1.1\r\n\r\n");
    EXPECT_EQ(reply(fd, buffer).body, "let room = 1;");
    EXPECT_TRUE(events_of(kWebPageOpened).empty());
}

TEST_F(RoomWeb, APageExchangesTextMessagesAndControlFrames) {
    std::string   buffer;
    const int     fd   = upgrade("/ws", buffer);
    const int32_t page = opened_page();
    ASSERT_GE(page, 0);
    // A ping is answered with its payload.
    send_bytes(fd, client_frame(0x89, "abc"));
    Frame f = frame(fd, buffer);
    EXPECT_EQ(f.first, 0x8a);
    EXPECT_EQ(f.payload, "abc");
    // A text in two frames with a ping between them arrives whole, once; a binary message is dropped.
    send_bytes(fd, client_frame(0x01, R"({"t":"hel)") + client_frame(0x89, "x") +
                       client_frame(0x80, R"(lo"})") + client_frame(0x82, "binary bytes") +
                       client_frame(0x81, "second"));
    f = frame(fd, buffer);
    EXPECT_EQ(f.first, 0x8a);
    EXPECT_EQ(f.payload, "x");
    ASSERT_TRUE(pump_until([&] { return events_of(kWebPageText).size() >= 2; }));
    EXPECT_EQ(events_of(kWebPageText), (std::vector<std::string>{R"({"t":"hello"})", "second"}));
    // What the room sends a page goes out in the three length forms.
    for (const size_t n : {size_t{125}, size_t{126}, size_t{65536}}) {
        web_send_text(page, std::string(n, 'm'));
        f = frame(fd, buffer);
        EXPECT_EQ(f.first, 0x81);
        EXPECT_EQ(f.payload.size(), n);
        EXPECT_EQ(f.form, n == 125 ? 1 : n == 126 ? 2 : 8) << n;
    }
    // The browser's close is echoed with its code, and the page's end reaches the room.
    send_bytes(fd, client_frame(0x88, "\x03\xe8"));
    f = frame(fd, buffer);
    EXPECT_EQ(f.first, 0x88);
    EXPECT_EQ(f.payload, "\x03\xe8");
    EXPECT_TRUE(closed_by_server(fd, buffer));
    ASSERT_TRUE(pump_until([&] { return events_of(kWebPageClosed).size() == 1; }));
    // A page logs nothing of its end.
    EXPECT_TRUE(events_of(kWebLogLine).empty());
    web_send_text(page, "after its end");
}

TEST_F(RoomWeb, AMessageUpToTheLimitIsTakenAndOneByteMoreEndsTheSocket) {
    // The bridge carries whatever the browser sends, so the limit shows in what reaches the game port.
    const int32_t game = net_listen(port_, kListenRaw);
    ASSERT_GE(game, 0);
    std::string buffer;
    const int   fd   = upgrade("/tcp/" + std::to_string(port_), buffer);
    int32_t     peer = -1;
    ASSERT_TRUE(pump_until([&] { return (peer = net_accept(game)) >= 0; }));
    const std::string limit(kWebMessageLimit, 'q');
    send_bytes(fd, client_frame(0x82, limit));
    std::vector<uint8_t> got;
    ASSERT_TRUE(pump_until([&] {
        net_take_raw(peer, got);
        return got.size() >= limit.size();
    }));
    EXPECT_EQ(got.size(), limit.size());
    // A fragment that takes the message one byte past the limit, then a frame that claims too much.
    send_bytes(fd, client_frame(0x02, "r") + client_frame(0x80, limit));
    EXPECT_TRUE(closed_by_server(fd, buffer));
    ASSERT_TRUE(pump_until([&] { return !events_of(kWebLogLine).empty(); }));
    EXPECT_NE(events_of(kWebLogLine)[0].find("the browser sent a message too long"), std::string::npos);
    EXPECT_TRUE(pump_until([&] { return !net_is_open(peer); }));

    std::string second_buffer;
    const int   second = upgrade("/tcp/" + std::to_string(port_), second_buffer);
    send_bytes(second, client_frame(0x82, "", kWebMessageLimit + 1));
    EXPECT_TRUE(closed_by_server(second, second_buffer));
    net_close_listener(game);
}

TEST_F(RoomWeb, ABridgeCarriesBytesBothWaysAndSaysHowItEnded) {
    const int32_t game = net_listen(port_, kListenRaw);
    ASSERT_GE(game, 0);
    // Only the game port is bridged.
    std::string refused_buffer;
    int         code = 0;
    upgrade("/tcp/" + std::to_string(port_ + 1), refused_buffer, &code);
    EXPECT_EQ(code, 403);
    EXPECT_EQ(refused_buffer, "only the game port\n");

    struct Case {
        std::string how;
        std::string reason;
    };
    const Case cases[] = {
        {"close 1000", "the browser closed it (code 1000)"},
        {"close empty", "the browser closed it (code 0)"},
        {"drop", "the browser's connection ended without a close"},
        {"game closes", "the game port closed it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        events_.clear();
        std::string buffer;
        int         answer = 0;
        const int   fd     = upgrade("/tcp/" + std::to_string(port_) + "?x", buffer, &answer);
        ASSERT_EQ(answer, 101);
        int32_t peer = -1;
        ASSERT_TRUE(pump_until([&] { return (peer = net_accept(game)) >= 0; }));
        // Browser to game: the message's bytes alone; a text message goes like a binary one.
        send_bytes(fd, client_frame(0x82, "link") + client_frame(0x81, "s"));
        std::vector<uint8_t> got;
        ASSERT_TRUE(pump_until([&] {
            net_take_raw(peer, got);
            return got.size() >= 5;
        }));
        EXPECT_EQ(std::string(got.begin(), got.end()), "links");
        // Game to browser: what arrived in a pass, as one binary message.
        net_send_raw(peer, reinterpret_cast<const uint8_t*>("back"), 4);
        Frame f = frame(fd, buffer);
        EXPECT_EQ(f.first, 0x82);
        EXPECT_EQ(f.payload, "back");
        if (c.how == "close 1000") {
            send_bytes(fd, client_frame(0x88, "\x03\xe8"));
            f = frame(fd, buffer);
            EXPECT_EQ(f.payload, "\x03\xe8");
        } else if (c.how == "close empty") {
            send_bytes(fd, client_frame(0x88, ""));
            f = frame(fd, buffer);
            EXPECT_EQ(f.first, 0x88);
            EXPECT_EQ(f.payload, "");
        } else if (c.how == "drop") {
            ::close(fd);
            clients_.erase(std::find(clients_.begin(), clients_.end(), fd));
        } else {
            net_close(peer);
            f = frame(fd, buffer);
            EXPECT_EQ(f.first, 0x88);
            EXPECT_EQ(f.payload, "");
        }
        ASSERT_TRUE(pump_until([&] { return !events_of(kWebLogLine).empty(); }));
        const std::vector<std::string> lines = events_of(kWebLogLine);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("bridge from 127.0.0.1 ended after ")) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(" s (5 bytes to the game, 4 back): " + c.reason)) << lines[0];
        // The game's side of the bridge closes with it; a bridge is no page.
        EXPECT_TRUE(pump_until([&] { return !net_is_open(peer); }));
        EXPECT_TRUE(events_of(kWebPageOpened).empty());
        EXPECT_TRUE(events_of(kWebPageClosed).empty());
    }
    net_close_listener(game);
}

TEST_F(RoomWeb, ABridgeToAGamePortThatDoesNotAnswerIsABadGateway) {
    std::string buffer;
    const int   fd = connect_client();
    send_bytes(fd, "GET /tcp/" + std::to_string(port_) + " HTTP/1.1\r\nUpgrade: websocket\r\n\r\n");
    const Reply r = reply(fd, buffer);
    EXPECT_EQ(r.code, 502);
    EXPECT_EQ(r.body, "the game port does not answer\n");
}

// The same server as the room runs it, in its pass: a page and a bridged game become room devices.
class RoomWebInRoom : public RoomWeb {
protected:
    void SetUp() override {
        RoomWeb::SetUp();
        // The room starts its own server on the same port.
        web_stop();
        ASSERT_EQ(room_start(), -1);
        ASSERT_EQ(web_port(), web_port_);
        the_room().password = "pw";
    }
    void TearDown() override { RoomWeb::TearDown(); }
    // The room's own pass, which takes the server's events itself.
    void pump() override { room_pass(); }
    bool run_until(const std::function<bool()>& done) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(room_stage::kDeadlineMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until || !room_pass()) {
                return false;
            }
        }
        return true;
    }
    const PortRoomDevice* device_named(const std::string& name, bool web) {
        for (const auto& [number, device] : the_room().devices) {
            if (!device.gone && device.web == web && device.name == name) {
                return &device;
            }
        }
        return nullptr;
    }
    // The room's devices, for a failure's message.
    static std::string devices_text() {
        std::string out;
        for (const auto& [number, device] : the_room().devices) {
            out += std::to_string(number) + " " + device.name + (device.web ? " page " : " link ") +
                   device.state + (device.gone ? " gone " : " ") + device.why + "\n";
        }
        return out;
    }
    // The texts of the room's messages in a page's buffer.
    std::vector<std::string> page_texts(int fd, std::string& buffer) {
        std::vector<std::string> out;
        read_some(fd, buffer);
        for (Frame f = cut_frame(buffer); f.whole; f = cut_frame(buffer)) {
            if (f.first == 0x81) {
                out.push_back(f.payload);
            }
        }
        return out;
    }
};

TEST_F(RoomWebInRoom, APageJoinsTheRoomAsADeviceAndHearsIt) {
    std::string buffer;
    const int   fd = upgrade("/ws", buffer);
    send_bytes(fd, client_frame(0x81, R"({"t":"hello","name":"Nia","password":"pw"})"));
    std::vector<std::string> texts;
    ASSERT_TRUE(run_until([&] {
        for (std::string& t : page_texts(fd, buffer)) {
            texts.push_back(t);
        }
        const PortRoomDevice* d = device_named("Nia", true);
        return d != nullptr && d->state == "joined" &&
               std::any_of(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.starts_with(R"({"t":"room",)"); });
    })) << devices_text()
        << texts.size();
    const PortRoomDevice* nia = device_named("Nia", true);
    EXPECT_EQ(nia->ip, "127.0.0.1");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.starts_with(R"({"t":"welcome",)"); }));
    // Its files token opens its files while it is in.
    ASSERT_FALSE(nia->files_token.empty());
    EXPECT_EQ(web_files_tokens().count(nia->files_token), 1u);
    const std::string token = nia->files_token;
    // The page goes: the device goes with it, and so does its token.
    send_bytes(fd, client_frame(0x88, "\x03\xe8"));
    ASSERT_TRUE(run_until([&] { return device_named("Nia", true) == nullptr; }));
    EXPECT_EQ(web_files_tokens().count(token), 0u);
}

TEST_F(RoomWebInRoom, ABridgedGameJoinsOverTheGamePortAndItsEndIsLogged) {
    std::string buffer;
    int         code = 0;
    const int   fd   = upgrade("/tcp/" + std::to_string(port_), buffer, &code);
    ASSERT_EQ(code, 101);
    // A game copy's hello, as a link frame inside a binary message.
    const std::string hello = std::string(R"({"t":"hello","name":"Tab Player","machine":"tab","version":")") +
                              kProgramVersionText + R"(","sim":)" + std::to_string(kSimulationRevision) +
                              R"(,"password":"pw"})";
    std::string    link;
    const uint32_t length = static_cast<uint32_t>(hello.size() + 1);
    for (int i = 0; i < 4; ++i) {
        link += static_cast<char>(length >> (8 * i) & 0xff);
    }
    link += static_cast<char>(kRoomMessageFrame);
    link += hello;
    send_bytes(fd, client_frame(0x82, link));
    std::string back;
    ASSERT_TRUE(run_until([&] {
        read_some(fd, buffer);
        for (Frame f = cut_frame(buffer); f.whole; f = cut_frame(buffer)) {
            back += f.payload;
        }
        const PortRoomDevice* d = device_named("Tab Player", false);
        return d != nullptr && d->state == "joined" && back.find(R"({"t":"welcome",)") != std::string::npos;
    })) << devices_text()
        << back;
    send_bytes(fd, client_frame(0x88, "\x03\xe8"));
    ASSERT_TRUE(run_until([&] { return device_named("Tab Player", false) == nullptr; }));
    const std::string log =
        test_support::read_text((std::filesystem::path(data_.path()) / "vantrell_lan.log").string());
    EXPECT_NE(log.find("bridge from 127.0.0.1 ended after "), std::string::npos) << log;
    EXPECT_NE(log.find(" s (" + std::to_string(link.size()) + " bytes to the game, "), std::string::npos)
        << log;
    EXPECT_NE(log.find(" back): the browser closed it (code 1000)"), std::string::npos) << log;
}

}  // namespace
