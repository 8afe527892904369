#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/lan/port_link.h"
#include "tests/port/lan/lan_test_support.h"

using lan_test::Frame;
using lan_test::LinkPair;
using lan_test::next_frame;
using lan_test::poll_until;

namespace {

std::vector<uint8_t> header(uint32_t length, uint8_t type) {
    return {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24), type};
}

}  // namespace

TEST(LinkLayer, FramesRoundTripBothWaysInOrderAndIdsNeverRepeat) {
    LinkPair pair;
    ASSERT_TRUE(net_is_open(pair.outgoing) && net_is_open(pair.accepted));
    EXPECT_GT(pair.accepted, pair.outgoing);
    EXPECT_TRUE(is_loopback_address(net_peer_address(pair.accepted)));
    EXPECT_TRUE(net_opened_within(pair.accepted, 10000));

    const std::vector<uint8_t> big(60000, 0x5A);
    net_send_frame(pair.outgoing, 5, {1, 2, 3});
    net_send_frame(pair.outgoing, 9, {});  // L = 1: an empty payload is a frame
    net_send_frame(pair.outgoing, 7, big);
    net_send_frame(pair.accepted, 2, {0xFF});

    Frame a = next_frame(pair.accepted);
    EXPECT_EQ(a.type, 5);
    EXPECT_EQ(a.payload, (std::vector<uint8_t>{1, 2, 3}));
    Frame b = next_frame(pair.accepted);
    EXPECT_EQ(b.type, 9);
    EXPECT_TRUE(b.payload.empty());
    Frame c = next_frame(pair.accepted);
    EXPECT_EQ(c.type, 7);
    EXPECT_EQ(c.payload, big);
    Frame back = next_frame(pair.outgoing);
    EXPECT_EQ(back.type, 2);
    EXPECT_EQ(back.payload, (std::vector<uint8_t>{0xFF}));

    // Ids grow past every id ever given, also after their connections are gone.
    const int32_t highest = pair.accepted;
    {
        LinkPair later;
        EXPECT_GT(later.outgoing, highest);
        EXPECT_GT(later.accepted, later.outgoing);
    }
    EXPECT_FALSE(net_is_open(highest + 1));
    EXPECT_EQ(net_peer_address(-5), 0u);
}

TEST(LinkLayer, AFrameSplitOverManySendsComesOnlyWhenWhole) {
    LinkPair             pair;
    std::vector<uint8_t> bytes = header(4, 12);
    bytes.insert(bytes.end(), {7, 8, 9});
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        net_send_raw(pair.outgoing, &bytes[i], 1);
        net_poll();
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        EXPECT_FALSE(net_read_frame(pair.accepted, type, payload)) << "after byte " << i;
    }
    net_send_raw(pair.outgoing, &bytes.back(), 1);
    Frame f = next_frame(pair.accepted);
    EXPECT_EQ(f.type, 12);
    EXPECT_EQ(f.payload, (std::vector<uint8_t>{7, 8, 9}));

    // Several frames in one piece come one per read, in order; the bytes behind them wait for the rest.
    std::vector<uint8_t> piece;
    for (uint8_t type : {21, 22, 23}) {
        std::vector<uint8_t> h = header(2, type);
        piece.insert(piece.end(), h.begin(), h.end());
        piece.push_back(static_cast<uint8_t>(type * 2));
    }
    std::vector<uint8_t> h = header(3, 24);
    piece.insert(piece.end(), h.begin(), h.end());
    piece.push_back(1);
    net_send_raw(pair.outgoing, piece.data(), piece.size());
    for (uint8_t type : {21, 22, 23}) {
        Frame g = next_frame(pair.accepted);
        EXPECT_EQ(g.type, type);
        EXPECT_EQ(g.payload, (std::vector<uint8_t>{static_cast<uint8_t>(type * 2)}));
    }
    uint8_t              type = 0;
    std::vector<uint8_t> payload;
    EXPECT_FALSE(net_read_frame(pair.accepted, type, payload));
    net_send_raw(pair.outgoing, piece.data(), 1);
    Frame last = next_frame(pair.accepted);
    EXPECT_EQ(last.type, 24);
    EXPECT_EQ(last.payload, (std::vector<uint8_t>{1, piece[0]}));
}

// The length field decides: a frame within the connection's limit passes, a zero or too long one breaks
// the connection, and the complete frames received before it are still read.
TEST(LinkLayer, LengthsOutsideTheLimitBreakTheConnection) {
    struct Case {
        uint32_t length;
        bool     raise;
        bool     accepted;
    };
    const Case cases[] = {
        {0, false, false},
        {0x10000, false, true},
        {0x10001, false, false},
        {1, false, true},
        {0x10001, true, true},
        {0x4000000 + 0x1000, true, true},
        {0x4000000 + 0x1000 + 1, true, false},
        {0xFFFFFFFF, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << (c.raise ? " after raising" : ""));
        LinkPair pair;
        if (c.raise) {
            net_allow_large_frames(pair.accepted);
        }
        net_send_frame(pair.outgoing, 3, {42});
        std::vector<uint8_t> bytes = header(c.length, 6);
        if (c.accepted) {
            bytes.resize(bytes.size() + c.length - 1, 0x11);
        }
        net_send_raw(pair.outgoing, bytes.data(), bytes.size());
        Frame first = next_frame(pair.accepted);
        EXPECT_EQ(first.type, 3);
        if (c.accepted) {
            Frame f = next_frame(pair.accepted, 60000);
            EXPECT_EQ(f.type, 6);
            EXPECT_EQ(f.payload.size(), c.length - 1);
            EXPECT_TRUE(net_is_open(pair.accepted));
        } else {
            EXPECT_TRUE(poll_until([&] {
                uint8_t              type = 0;
                std::vector<uint8_t> payload;
                net_read_frame(pair.accepted, type, payload);
                return !net_is_open(pair.accepted);
            }));
        }
    }
}

TEST(LinkLayer, GarbageAndPeerCloseLeaveTheOwnerABrokenConnection) {
    LinkPair pair;
    net_send_frame(pair.outgoing, 4, {1});
    const std::vector<uint8_t> garbage = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x13, 0x37};
    net_send_raw(pair.outgoing, garbage.data(), garbage.size());
    EXPECT_EQ(next_frame(pair.accepted).type, 4);
    EXPECT_TRUE(poll_until([&] {
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        EXPECT_FALSE(net_read_frame(pair.accepted, type, payload));
        return !net_is_open(pair.accepted);
    }));

    // A peer that closes after a last frame: the frame is still read, then the connection counts as broken.
    LinkPair closing;
    net_send_frame(closing.outgoing, 8, {0, 0, 0, 0x40});
    net_close(closing.outgoing);
    EXPECT_FALSE(net_is_open(closing.outgoing));
    EXPECT_TRUE(poll_until([&] { return !net_is_open(closing.accepted); }));
    uint8_t              type = 0;
    std::vector<uint8_t> payload;
    EXPECT_TRUE(net_read_frame(closing.accepted, type, payload));
    EXPECT_EQ(type, 8);
    net_send_frame(closing.accepted, 1, {1});  // dropped silently on a broken connection
}

TEST(LinkLayer, RawConnectionsCarryBytesAndRefuseFrames) {
    LinkPair                   pair(kListenRaw);
    const std::vector<uint8_t> request = {'G', 'E', 'T', ' ', '/', '\r', '\n'};
    net_send_raw(pair.outgoing, request.data(), request.size());
    std::vector<uint8_t> got;
    EXPECT_TRUE(poll_until([&] {
        net_take_raw(pair.accepted, got);
        return got.size() >= request.size();
    }));
    EXPECT_EQ(got, request);
    net_allow_large_frames(pair.accepted);  // nothing to raise on a raw connection
    net_send_raw(pair.outgoing, request.data(), request.size());
    uint8_t type = 0;
    EXPECT_TRUE(poll_until([&] {
        std::vector<uint8_t> payload;
        net_read_frame(pair.accepted, type, payload);
        return !net_is_open(pair.accepted);
    }));
}

TEST(LinkLayer, CloseWithABacklogReturnsAtOnceAndTheBytesStillArrive) {
    LinkPair                   pair;
    const std::vector<uint8_t> chunk(60000, 0x42);
    const int                  frames = 200;  // 12 MB: far more than the socket takes at once
    for (int i = 0; i < frames; ++i) {
        net_send_frame(pair.outgoing, static_cast<uint8_t>(i), chunk);
    }
    ASSERT_GT(net_unsent_bytes(pair.outgoing), 0u);
    const int32_t id = pair.outgoing;
    const auto    t0 = std::chrono::steady_clock::now();
    net_close(id);
    // A close that waited for the backlog would wait for a reader that never comes; the bound is wide so
    // a loaded machine's scheduling never decides it.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_FALSE(net_is_open(id));
    int     got  = 0;
    uint8_t type = 0;
    EXPECT_TRUE(poll_until(
        [&] {
            std::vector<uint8_t> payload;
            while (net_read_frame(pair.accepted, type, payload)) {
                EXPECT_EQ(type, static_cast<uint8_t>(got));
                EXPECT_EQ(payload.size(), chunk.size());
                ++got;
            }
            return got == frames;
        },
        20000));
    EXPECT_TRUE(poll_until([&] { return net_unsent_bytes(id) == 0 && !net_is_open(pair.accepted); }));
}

TEST(LinkLayer, TheLanPortComesFromItsLeadingDigitsWithinRange) {
    const char*       saved  = std::getenv("VANTRELL_LAN_PORT");
    const std::string before = saved ? saved : "";
    struct Case {
        const char* text;
        uint16_t    port;
    };
    const Case cases[] = {{"1", 6112}, {"0", 6112},      {"65536", 6112},   {"x7000", 6112},      {"", 6112},
                          {"2", 2},    {"65535", 65535}, {"7000abc", 7000}, {"99999999999", 6112}};
    for (const Case& c : cases) {
        ::setenv("VANTRELL_LAN_PORT", c.text, 1);
        EXPECT_EQ(lan_port(), c.port) << c.text;
    }
    ::unsetenv("VANTRELL_LAN_PORT");
    EXPECT_EQ(lan_port(), 6112);
    if (saved) {
        ::setenv("VANTRELL_LAN_PORT", before.c_str(), 1);
    }
}

TEST(LinkLayer, AddressesParseFormatAndNameLoopbackPeers) {
    uint32_t a = 0;
    EXPECT_TRUE(parse_ipv4("10.1.2.3", a));
    EXPECT_EQ(format_ipv4(a), "10.1.2.3");
    EXPECT_FALSE(is_loopback_address(a));
    for (const char* bad : {"", "10.1.2", "10.1.2.300", "host", "1.2.3.4 "}) {
        EXPECT_FALSE(parse_ipv4(bad, a)) << bad;
    }
    EXPECT_FALSE(parse_ipv4(nullptr, a));
    EXPECT_TRUE(is_loopback_address(lan_test::loopback()));
    EXPECT_NE(lan_local_address(), 0u);

    // A bridge names the browser behind its loopback connection once; the name is consumed.
    uint16_t      port     = 0;
    const int32_t listener = net_listen_loopback(port);
    uint32_t      browser  = 0;
    parse_ipv4("192.168.7.9", browser);
    const int32_t bridge = net_connect(lan_test::loopback(), port, 2000);
    net_name_loopback_peer(bridge, browser);
    int32_t seen = -1;
    ASSERT_TRUE(poll_until([&] { return (seen = net_accept(listener)) >= 0; }));
    EXPECT_EQ(net_peer_address(seen), browser);
    const int32_t second = net_connect(lan_test::loopback(), port, 2000);
    int32_t       plain  = -1;
    ASSERT_TRUE(poll_until([&] { return (plain = net_accept(listener)) >= 0; }));
    EXPECT_TRUE(is_loopback_address(net_peer_address(plain)));
    for (int32_t id : {bridge, seen, second, plain}) {
        net_close(id);
    }
    net_close_listener(listener);
    EXPECT_EQ(net_accept(listener), -1);
}

// With nothing to wait on the wait still lasts its time; with sockets it lasts no longer than asked when one
// is ready.
TEST(LinkLayer, AWaitLastsItsTimeOrUntilASocketIsReady) {
    const auto t0 = std::chrono::steady_clock::now();
    net_wait(5);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(5));
    LinkPair pair;
    net_send_frame(pair.outgoing, 1, {1});
    const auto t1 = std::chrono::steady_clock::now();
    net_wait(60000);  // the frame makes the accepted end readable: the wait ends at once
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(30));
    EXPECT_EQ(next_frame(pair.accepted).type, 1);
}

// The computer's name as the kernel has it; the local address from VANTRELL_LAN_BIND when it is a dotted
// address other than 0.0.0.0, else the address a socket towards the LAN would use, never 0.
TEST(LinkLayer, TheHostNameAndTheLocalAddress) {
    std::ifstream kernel("/proc/sys/kernel/hostname");  // its size reads as 0: a stream takes it whole
    std::string   name;
    ASSERT_TRUE(std::getline(kernel, name));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(host_name(), name);

    uint32_t routed = 0;
    ::unsetenv("VANTRELL_LAN_BIND");
    routed = lan_local_address();
    EXPECT_NE(routed, 0u);
    struct Case {
        const char* bind;
        const char* address;  // null: the routed one
        const char* own;      // where this machine's programs reach the listeners
    };
    const Case cases[] = {{"10.1.2.3", "10.1.2.3", "10.1.2.3"},
                          {"0.0.0.0", nullptr, "127.0.0.1"},
                          {"lan", nullptr, "127.0.0.1"},
                          {"", nullptr, "127.0.0.1"}};
    for (const Case& c : cases) {
        ::setenv("VANTRELL_LAN_BIND", c.bind, 1);
        uint32_t want = routed;
        if (c.address != nullptr) {
            parse_ipv4(c.address, want);
        }
        EXPECT_EQ(format_ipv4(lan_local_address()), format_ipv4(want)) << c.bind;
        EXPECT_EQ(format_ipv4(lan_own_listener_address()), c.own) << c.bind;
    }
    ::unsetenv("VANTRELL_LAN_BIND");

    // A connection counts as fresh for its grace only while it is open.
    LinkPair pair;
    EXPECT_TRUE(net_opened_within(pair.accepted, 10000));
    EXPECT_FALSE(net_opened_within(pair.accepted, 0));
    EXPECT_FALSE(net_opened_within(-3, 10000));
    net_close(pair.accepted);
    EXPECT_FALSE(net_opened_within(pair.accepted, 10000));
}

// A room starts copies of the program: none may inherit a socket of the link layer (its listeners and its
// connections), or a child would hold the room's port after the room ended.
TEST(LinkLayer, NoSocketIsInheritedByAStartedProgram) {
    LinkPair pair;
    LinkPair raw(kListenRaw);
    size_t   sockets = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code   error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || target.rfind("socket:", 0) != 0) {
            continue;
        }
        const int fd = std::stoi(entry.path().filename().string());
        ++sockets;
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "socket " << fd << " would be inherited";
    }
    EXPECT_GE(sockets, 6u) << "two listeners and four connections";
}

// The table holds at most 512 connections when accepting (outgoing ones count but are never refused): the
// one accepted beyond is closed at once and never seen, and once an entry is gone accepting works again.
TEST(LinkLayer, AcceptingStopsAtFiveHundredAndTwelveConnections) {
    const size_t         before   = net_connection_count();
    uint16_t             port     = 0;
    const int32_t        listener = net_listen_loopback(port);
    std::vector<int32_t> ids;
    auto                 accept_one = [&] {
        int32_t id = -1;
        poll_until([&] { return (id = net_accept(listener)) >= 0; }, 200);
        return id;
    };
    while (net_connection_count() + 1 < kLinkMaxConnections) {
        ids.push_back(net_connect(lan_test::loopback(), port, 2000));
        ASSERT_GE(ids.back(), 0);
        const int32_t accepted = accept_one();
        ASSERT_GE(accepted, 0) << "at " << net_connection_count() << " connections";
        ids.push_back(accepted);
    }
    if (net_connection_count() < kLinkMaxConnections) {
        ids.push_back(net_connect(lan_test::loopback(), port, 2000));  // outgoing: taken beyond any count
    }
    ASSERT_EQ(net_connection_count(), kLinkMaxConnections);
    const int32_t refused = net_connect(lan_test::loopback(), port, 2000);
    ASSERT_GE(refused, 0);
    EXPECT_EQ(accept_one(), -1);
    EXPECT_EQ(net_connection_count(), kLinkMaxConnections + 1);
    EXPECT_TRUE(poll_until([&] { return !net_is_open(refused); })) << "the refused end was closed";
    net_wait(0);  // every socket goes to the wait, however many
    // Room for the next outgoing end and the one accepted for it.
    net_close(refused);
    for (int i = 0; i < 2; ++i) {
        net_close(ids.back());
        ids.pop_back();
    }
    const int32_t later = net_connect(lan_test::loopback(), port, 2000);
    const int32_t taken = accept_one();
    EXPECT_GE(taken, 0);
    ids.push_back(later);
    ids.push_back(taken);
    for (int32_t id : ids) {
        net_close(id);
    }
    net_close_listener(listener);
    EXPECT_TRUE(poll_until([&] { return net_connection_count() == before; }));
}

TEST(LinkLayer, ConnectingToNothingFailsWithinItsTimeout) {
    const uint16_t port = lan_test::free_port();
    const auto     t0   = std::chrono::steady_clock::now();
    EXPECT_EQ(net_connect(lan_test::loopback(), port, 500), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
}
