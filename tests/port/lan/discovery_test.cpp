// Discovery broadcasts, so its tests run only inside a network namespace of their own (unshare -rn: a new
// user and network namespace holding nothing but a loopback device, and the veth pair a test adds there),
// never on the host's network.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/sockets.h"
#include "port/lan/port_discovery.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay_host.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/network_namespace.h"

using lan_test::poll_until;

namespace {

using test_support::run_in_network_namespace;

PortLanGameAnswer sample_game(uint32_t number) {
    PortLanGameAnswer g;
    g.game_number = number;
    g.port        = 7000;
    g.players_in  = 1;
    g.players     = 4;
    g.mode        = 0x4;
    g.name        = "Cinder Flats";
    g.statistics  = "Mirelle's melee";
    g.version     = kLanVersion;
    g.simulation  = kLanSimulation;
    return g;
}

// The answers that arrive within `ms`. With `expected`, the wait first lasts until that many are in (30 s at
// most: a loaded machine may deliver them later than any window), then `ms` more for an answer too many.
std::vector<PortDiscoveryAnswer> gather(int32_t ms, size_t expected = 0) {
    std::vector<PortDiscoveryAnswer> all;
    const auto                       take = [&] {
        for (auto& a : discovery_take_answers()) {
            all.push_back(std::move(a));
        }
        return expected > 0 && all.size() >= expected;
    };
    poll_until(take, expected > 0 ? 30000 : ms);
    if (expected > 0) {
        poll_until(
            [&] {
                take();
                return false;
            },
            ms);
    }
    return all;
}

}  // namespace

// With a network beside the loopback device a broadcast query reaches a room listening on every address; a
// room bound to the loopback address alone never hears the broadcast and is found by the copy of the query
// sent to 127.0.0.1.
TEST(LanDiscovery, ABroadcastFindsARoomOnTheNetworkAndTheLoopbackCopyOneThatBroadcastsMiss) {
    if (::access("/usr/sbin/ip", X_OK) != 0 && std::getenv(test_support::kNamespaceMark) == nullptr) {
        SKIP_OR_FAIL_WITHOUT_TOOL("ip (iproute2) is missing");
    }
    run_in_network_namespace([] {
        ASSERT_TRUE(test_support::add_veth_pair());
        ::setenv("VANTRELL_LAN_PORT", "7000", 1);
        ::unsetenv("VANTRELL_LAN_HOSTS");
        const std::vector<uint8_t> body = discovery_game_body(sample_game(0xB0A5));
        struct Case {
            const char* bind;  // null: every address
            size_t      answers;
            bool        from_loopback_only;
        };
        const Case cases[] = {{nullptr, 2, false}, {"127.0.0.1", 1, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bind != nullptr ? c.bind : "every address");
            if (c.bind != nullptr) {
                ::setenv("VANTRELL_LAN_BIND", c.bind, 1);
            } else {
                ::unsetenv("VANTRELL_LAN_BIND");
            }
            ASSERT_TRUE(net_listen_lan());
            discovery_set_answer(body);
            discovery_query();
            const std::vector<PortDiscoveryAnswer> answers = gather(300, c.answers);
            EXPECT_EQ(answers.size(), c.answers);
            size_t from_loopback = 0;
            for (const PortDiscoveryAnswer& a : answers) {
                EXPECT_EQ(a.body, body);
                from_loopback += is_loopback_address(a.sender) ? 1 : 0;
            }
            EXPECT_EQ(from_loopback == answers.size(), c.from_loopback_only);
            EXPECT_GE(from_loopback, 1u);
            net_stop_lan_listen();
        }
        ::unsetenv("VANTRELL_LAN_BIND");
        net_shutdown();
    });
}

TEST(LanDiscovery, ARoomAnswersQueriesOnItsPortMinusOneAndHostsAreQueriedToo) {
    run_in_network_namespace([] {
        ::setenv("VANTRELL_LAN_PORT", "7000", 1);
        ::setenv("VANTRELL_LAN_HOSTS", "127.0.0.2; 127.0.0.3,,word", 1);
        ASSERT_TRUE(net_listen_lan());
        // No answer text: nobody answers.
        discovery_query();
        EXPECT_TRUE(gather(200).empty());

        const std::vector<uint8_t> body = discovery_game_body(sample_game(0x1234));
        discovery_set_answer(body);
        discovery_query();
        std::vector<PortDiscoveryAnswer> answers = gather(300, 3);
        // The copy sent to 127.0.0.1 and one for each host that parses: the empty item and the word are
        // skipped.
        ASSERT_EQ(answers.size(), 3u);
        for (const auto& a : answers) {
            EXPECT_EQ(a.body, body);
            EXPECT_TRUE(is_loopback_address(a.sender)) << format_ipv4(a.sender);
        }
        EXPECT_TRUE(discovery_take_answers().empty());  // each answer goes to one taker only

        net_stop_lan_listen();
        discovery_query();
        EXPECT_TRUE(gather(200).empty());
        ::unsetenv("VANTRELL_LAN_HOSTS");
        net_shutdown();
    });
}

TEST(LanDiscovery, OnlyAnswersWithABodyThatFitsAreCollected) {
    run_in_network_namespace([] {
        ::setenv("VANTRELL_LAN_PORT", "7000", 1);
        // A stand-in answerer on the discovery port, sending answers of the lengths the collector decides on.
        plat::Socket answerer = plat::socket_open_udp();
        ASSERT_TRUE(plat::socket_bind(answerer, lan_test::loopback(), 6999));
        discovery_query();
        uint8_t  query[64] = {};
        uint32_t from      = 0;
        uint16_t port      = 0;
        ASSERT_TRUE(poll_until(
            [&] { return plat::socket_receive_from(answerer, query, sizeof query, from, port) == 4; }));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(query), 4), "VQLQ");
        struct Case {
            size_t size;
            bool   kept;
        };
        const Case cases[] = {{4, false}, {5, true}, {2048, true}, {2049, false}};
        for (const Case& c : cases) {
            std::vector<uint8_t> datagram(c.size, 'x');
            std::memcpy(datagram.data(), "VQLA", 4);
            plat::socket_send_to(answerer, datagram.data(), datagram.size(), from, port);
            std::vector<PortDiscoveryAnswer> got = gather(100, c.kept ? 1 : 0);
            EXPECT_EQ(got.size(), c.kept ? 1u : 0u) << c.size << " bytes";
            if (c.kept && got.size() == 1) {
                EXPECT_EQ(got[0].body.size(), c.size - 4);
            }
        }
        const std::vector<uint8_t> other = {'V', 'Q', 'L', 'Q', 1, 2};
        plat::socket_send_to(answerer, other.data(), other.size(), from, port);
        EXPECT_TRUE(gather(100).empty());
        plat::socket_close(answerer);
        net_shutdown();
    });
}

TEST(LanDiscovery, TheGameListKeepsWholeAnswersOfThisVersionForFourSeconds) {
    PortLanGameAnswer read;
    ASSERT_TRUE(read_discovery_game(discovery_game_body(sample_game(7)), read));
    EXPECT_EQ(read.name, "Cinder Flats");
    EXPECT_EQ(read.statistics, "Mirelle's melee");
    EXPECT_EQ(read.port, 7000);
    EXPECT_EQ(read.players, 4);

    std::vector<uint8_t> cut = discovery_game_body(sample_game(8));
    cut.pop_back();  // ends inside its simulation field
    std::vector<uint8_t> room                      = discovery_game_body(sample_game(9));
    room[2]                                        = 2;
    PortLanGameAnswer old                          = sample_game(10);
    old.simulation                                 = 23;
    PortLanGameAnswer renamed                      = sample_game(11);
    renamed.version                                = "Vantrell-v0.7.2";
    const std::vector<PortDiscoveryAnswer> answers = {{1, discovery_game_body(sample_game(0))},
                                                      {2, cut},
                                                      {3, room},
                                                      {4, discovery_game_body(old)},
                                                      {5, discovery_game_body(renamed)},
                                                      {6, discovery_game_body(sample_game(7))},
                                                      {6, {}}};
    PortLanGameList                        list;
    list.take(answers, 1000);
    ASSERT_EQ(list.offered().size(), 1u);
    EXPECT_EQ(list.offered()[0].game.game_number, 7u);
    EXPECT_EQ(list.offered()[0].address, 6u);
    EXPECT_EQ(list.find(10), nullptr);
    EXPECT_EQ(list.find(0), nullptr);
    list.take({}, 5000);
    EXPECT_NE(list.find(7), nullptr);
    list.take({}, 5001);
    EXPECT_EQ(list.find(7), nullptr);
}

// A copy hosting its own game is found by a joiner, is joined over the address and port of its answer, and
// stops answering once its game is closed for joining.
TEST(LanDiscovery, AHostedGameIsFoundJoinedAndFallsSilentWhenClosed) {
    run_in_network_namespace([] {
        ::setenv("VANTRELL_LAN_PORT", "7000", 1);
        test_support::TestDataFolder data;
        PortRelayHost                host;
        ASSERT_TRUE(host.start(0x5EED, ""));
        PortRelayRequest    head;
        PortRelayCreateBody body;
        head.name      = "Mirelle";
        body.game_name = "Ashfall Crossing";
        body.players   = 3;
        body.mode      = kModeMadeByCreator;
        PortLanWriter create;
        relay_write_request(create, head);
        relay_write_create_body(create, body);
        const int32_t creator = net_connect(lan_test::loopback(), lan_port(), 2000);
        net_send_frame(creator, kRelayCreate, create.data());
        ASSERT_TRUE(poll_until([&] {
            host.pass();
            return host.relay().made;
        }));

        PortLanGameList list;
        auto            heard = [&](int32_t ms) {
            list = PortLanGameList();
            discovery_query();
            poll_until(
                [&] {
                    host.pass();
                    list.take(discovery_take_answers(), plat::tick_count_ms());
                    return false;
                },
                ms);
            return list.find(0x5EED);
        };
        const PortLanGameList::Entry* entry = heard(300);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->game.name, "Ashfall Crossing");
        EXPECT_EQ(entry->game.port, 7000);
        EXPECT_EQ(entry->game.players_in, 1);

        PortRelayRequest joiner;
        joiner.name = "Tavish";
        PortLanWriter join;
        relay_write_request(join, joiner);
        const int32_t second = net_connect(entry->address, entry->game.port, 2000);
        net_send_frame(second, kRelayJoin, join.data());
        lan_test::Frame admitted;
        ASSERT_TRUE(poll_until([&] {
            host.pass();
            return net_read_frame(second, admitted.type, admitted.payload);
        }));
        EXPECT_EQ(admitted.type, kRelayAdmitted);
        // The answer is rebuilt every 500 ms.
        poll_until(
            [&] {
                host.pass();
                return false;
            },
            600);
        entry = heard(300);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->game.players_in, 2);
        const uint32_t address = entry->address;

        // Every slot taken: silent within the half second; a slot freed again: answered again.
        const auto settle = [&] {
            poll_until(
                [&] {
                    host.pass();
                    return false;
                },
                600);
        };
        PortRelayRequest last;
        last.name = "Oriel";
        PortLanWriter last_join;
        relay_write_request(last_join, last);
        const int32_t third = net_connect(address, 7000, 2000);
        net_send_frame(third, kRelayJoin, last_join.data());
        ASSERT_TRUE(poll_until([&] {
            host.pass();
            return relay_player_count(host.relay()) == 3;
        }));
        settle();
        EXPECT_EQ(heard(300), nullptr) << "a full game answers nobody";
        net_close(third);
        ASSERT_TRUE(poll_until([&] {
            host.pass();
            return relay_player_count(host.relay()) == 2;
        }));
        settle();
        entry = heard(300);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->game.players_in, 2);

        net_send_frame(creator, kRelayMode, std::vector<uint8_t>{kModeMadeByCreator | kModeClosed, 0, 0, 0});
        settle();
        EXPECT_EQ(heard(300), nullptr);
        net_close(creator);
        net_close(second);
        host.stop();
        net_shutdown();
    });
}

// A forged flood of queries must not turn the answer socket into an amplifier: each source address gets at
// most 10 answers a second, another address its own 10, and a finder querying every 500 ms is answered
// every time.
TEST(LanDiscovery, AnswersToOneAddressAreBoundedToTenASecond) {
    run_in_network_namespace([] {
        ::setenv("VANTRELL_LAN_PORT", "7000", 1);
        ASSERT_TRUE(net_listen_lan());
        discovery_set_answer(discovery_game_body(sample_game(0xF100D)));
        uint32_t second_address = 0;
        ASSERT_TRUE(parse_ipv4("127.0.0.2", second_address));
        plat::Socket flooder = plat::socket_open_udp();
        plat::Socket other   = plat::socket_open_udp();
        ASSERT_TRUE(plat::socket_bind(flooder, lan_test::loopback(), 0));
        ASSERT_TRUE(plat::socket_bind(other, second_address, 0));
        const auto answers_to = [](plat::Socket s) {
            int      count = 0;
            uint8_t  buffer[2048];
            uint32_t from = 0;
            uint16_t port = 0;
            while (plat::socket_receive_from(s, buffer, sizeof buffer, from, port) > 4) {
                ++count;
            }
            return count;
        };
        // All 50 wait in the socket's buffer, so one pass of the link layer reads them within one window.
        for (int i = 0; i < 50; ++i) {
            plat::socket_send_to(flooder, "VQLQ", 4, lan_test::loopback(), 6999);
        }
        for (int i = 0; i < 3; ++i) {
            plat::socket_send_to(other, "VQLQ", 4, lan_test::loopback(), 6999);
        }
        int flooded = 0;
        int others  = 0;
        poll_until([&] {
            flooded += answers_to(flooder);
            others += answers_to(other);
            return flooded >= 10 && others >= 3;
        });
        // Let any answer too many arrive before counting.
        poll_until(
            [&] {
                flooded += answers_to(flooder);
                return false;
            },
            200);
        EXPECT_EQ(flooded, 10);
        EXPECT_EQ(others, 3);

        // A finder's pace: once its window is over, each query is answered again.
        for (int round = 0; round < 3; ++round) {
            const uint64_t since = plat::tick_count_ms();
            poll_until([&] { return plat::tick_count_ms() - since > 1000; }, 3000);
            plat::socket_send_to(flooder, "VQLQ", 4, lan_test::loopback(), 6999);
            int got = 0;
            EXPECT_TRUE(poll_until([&] { return (got += answers_to(flooder)) >= 1; })) << "round " << round;
            EXPECT_EQ(got, 1);
        }
        plat::socket_close(flooder);
        plat::socket_close(other);
        net_shutdown();
    });
}
