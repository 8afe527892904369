#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_relay_host.h"
#include "port/lan/port_relay_protocol.h"
#include "port/start/port_launch_options.h"

namespace {

constexpr size_t kFrameHead = 5;  // the link frame's length word and type byte

// The relay's log goes to a data folder of the benchmark's own, removed at the end.
struct LogFolder {
    std::string root;
    LogFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrell-lan-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            root = pattern;
            set_data_folder(root + "/");
        }
    }
    ~LogFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// Polls the link layer (and the relay, when one is given) until `done`; false after two seconds.
template <typename Done>
bool pump(PortRelayGame* relay, std::vector<int32_t>* fresh, int32_t listener, Done&& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        net_poll();
        if (relay != nullptr) {
            for (int32_t id; (id = net_accept(listener)) >= 0;) {
                fresh->push_back(id);
            }
            relay_pass_first_frames(*relay, *fresh);
            relay_tick(*relay);
        }
    }
    return true;
}

// What one copy's end has read: frames and bytes (with their heads), the steps among them.
struct CopyEnd {
    int32_t  id       = -1;
    uint64_t frames   = 0;
    uint64_t bytes    = 0;
    uint64_t steps    = 0;
    bool     admitted = false;
    void     read() {
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            while (net_read_frame(id, type, payload)) {
                ++frames;
                bytes += kFrameHead + payload.size();
                steps += type == kRelayStep;
                admitted = admitted || type == kRelayAdmitted;
        }
    }
};

std::vector<uint8_t> admission_request(bool create, const char* name, const std::string& password = "",
                                       uint32_t game_number = 0) {
    PortRelayRequest head;
    head.name        = name;
    head.password    = password;
    head.game_number = game_number;
    PortLanWriter w;
    relay_write_request(w, head);
    if (create) {
        PortRelayCreateBody body;
        body.game_name  = "Marsh Night";
        body.statistics = "bench";
        body.mode       = kModeMadeByCreator;
        body.players    = 2;
        relay_write_create_body(w, body);
    }
    return w.take();
}

// The lock-step turn of two copies through the relay a creating copy hosts, all on 127.0.0.1 in this
// process: each copy sends its turn of `range(0)` bytes (7 is a turn holding only its state check), the relay
// makes the step of both turns and sends it to both. Beside it, the same two turns sent straight between two
// ends and echoed back, without a relay. Reports the frames and bytes per turn on the wire (both copies'
// sending and receiving, pings and statuses included) and the relay's speed against the straight echo.
void BM_LanLockStepTurn(benchmark::State& state) {
    static LogFolder folder;
    const size_t     turn_bytes = static_cast<size_t>(state.range(0));
    uint16_t         port       = 0;
    const int32_t    listener   = net_listen_loopback(port);
    if (listener < 0) {
        state.SkipWithError("no loopback listener");
        return;
    }
    uint32_t loopback = 0;
    parse_ipv4("127.0.0.1", loopback);
    PortRelayGame        relay = relay_create(0xB0A7, "", "relay");
    std::vector<int32_t> fresh;
    CopyEnd              copies[2];
    for (int k = 0; k < 2; ++k) {
        copies[k].id = net_connect(loopback, port, 2000);
        net_send_frame(copies[k].id, k == 0 ? kRelayCreate : kRelayJoin,
                       admission_request(k == 0, k == 0 ? "Mirelle" : "Tobin"));
        if (!pump(&relay, &fresh, listener, [&] {
                copies[k].read();
                return copies[k].admitted;
            })) {
            state.SkipWithError("a copy was not admitted");
            return;
        }
    }
    // The straight ends of the reference.
    uint16_t      echo_port     = 0;
    const int32_t echo_listener = net_listen_loopback(echo_port);
    const int32_t echo_out      = net_connect(loopback, echo_port, 2000);
    int32_t       echo_in       = -1;
    pump(nullptr, nullptr, -1, [&] { return (echo_in = net_accept(echo_listener)) >= 0; });

    const std::vector<uint8_t> turn(turn_bytes, 0x37);
    uint64_t                   sent_frames = 0, sent_bytes = 0;
    const uint64_t             frames_before = copies[0].frames + copies[1].frames;
    const uint64_t             bytes_before  = copies[0].bytes + copies[1].bytes;
    bench_support::PairTimes   times;
    bool                       lost = false;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                const uint64_t want = copies[1].steps + 1;
                for (CopyEnd& c : copies) {
                    net_send_frame(c.id, kRelayTurn, turn);
                    ++sent_frames;
                    sent_bytes += kFrameHead + turn.size();
                }
                lost = lost || !pump(&relay, &fresh, listener, [&] {
                           copies[0].read();
                           copies[1].read();
                           return copies[0].steps >= want && copies[1].steps >= want;
                       });
            },
            [&] {
                uint8_t              type = 0;
                std::vector<uint8_t> payload;
                int                  back = 0;
                net_send_frame(echo_out, kRelayTurn, turn);
                net_send_frame(echo_out, kRelayTurn, turn);
                pump(nullptr, nullptr, -1, [&] {
                    while (net_read_frame(echo_in, type, payload)) {
                        net_send_frame(echo_in, kRelayStep, payload);
                    }
                    while (net_read_frame(echo_out, type, payload)) {
                        ++back;
                    }
                    return back == 2;
                });
            });
        if (lost) {
            state.SkipWithError("a step did not come");
            break;
        }
    }
    const double turns           = static_cast<double>(state.iterations());
    const double received_frames = static_cast<double>(copies[0].frames + copies[1].frames - frames_before);
    const double received_bytes  = static_cast<double>(copies[0].bytes + copies[1].bytes - bytes_before);
    state.counters["frames_per_turn"] = (static_cast<double>(sent_frames) + received_frames) / turns;
    state.counters["bytes_per_turn"]  = (static_cast<double>(sent_bytes) + received_bytes) / turns;
    bench_support::report_speed(state, times, "straight_echo");
    for (CopyEnd& c : copies) {
        net_close(c.id);
    }
    for (int32_t id : fresh) {
        net_close(id);
    }
    relay_destroy(relay);
    net_close(echo_out);
    net_close(echo_in);
    net_close_listener(echo_listener);
    net_close_listener(listener);
}
BENCHMARK(BM_LanLockStepTurn)->Arg(7)->Arg(64)->Unit(benchmark::kMicrosecond);

// Two copies in one lock-step game and the host that runs their relay, driven by `pass` (one pass of the
// host's loop after net_poll).
template <typename Pass>
struct TurnGame {
    CopyEnd copies[2];
    Pass    pass;
    bool    lost = false;

    bool pump_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            net_poll();
            pass();
        }
        return true;
    }
    bool admit(uint32_t address, uint16_t port, const std::string& password, uint32_t game_number) {
        for (int k = 0; k < 2; ++k) {
            copies[k].id = net_connect(address, port, 2000);
            net_send_frame(copies[k].id, k == 0 ? kRelayCreate : kRelayJoin,
                           admission_request(k == 0, k == 0 ? "Mirelle" : "Tobin", password, game_number));
            if (!pump_until([&] {
                    copies[k].read();
                    return copies[k].admitted;
                })) {
                return false;
            }
        }
        return true;
    }
    // Both copies send a turn; both wait for the step that holds them.
    void turn(const std::vector<uint8_t>& bytes) {
        const uint64_t want = copies[1].steps + 1;
        for (CopyEnd& c : copies) {
            net_send_frame(c.id, kRelayTurn, bytes);
        }
        lost = lost || !pump_until([&] {
                   copies[0].read();
                   copies[1].read();
                   return copies[0].steps >= want && copies[1].steps >= want;
               });
    }
    ~TurnGame() {
        for (CopyEnd& c : copies) {
            net_close(c.id);
        }
    }
};

// The same lock-step turn through a relay made as the room makes one for a match (its game number, the
// match's join token as password, the log name "match 3"), ticked by a room-style loop that hands each new
// connection's first frame to it; beside it, the relay a creating copy hosts on the LAN port
// (PortRelayHost, discovery answers included). The goal: the room's relay within 10 % of the hosting
// copy's, "speed_vs_hosting_copy" at 0.9 or more.
void BM_LanLockStepTurnRoomRelay(benchmark::State& state) {
    static LogFolder           folder;
    const std::vector<uint8_t> turn(static_cast<size_t>(state.range(0)), 0x37);
    uint32_t                   loopback = 0;
    parse_ipv4("127.0.0.1", loopback);

    uint16_t             room_port = 0;
    const int32_t        listener  = net_listen_loopback(room_port);
    PortRelayGame        match     = relay_create(0x1234ABCD, "t", "match 3");
    std::vector<int32_t> fresh;
    auto                 room_pass = [&] {
        for (int32_t id; (id = net_accept(listener)) >= 0;) {
            fresh.push_back(id);
        }
        relay_pass_first_frames(match, fresh);
        relay_tick(match);
    };
    TurnGame<decltype(room_pass)> room{{}, room_pass};

    // The hosting copy listens on the LAN port: one of its own, free now, on the loopback address only.
    ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
    {
        uint16_t      probe_port = 0;
        const int32_t probe      = net_listen_loopback(probe_port);
        net_close_listener(probe);
        ::setenv("VANTRELL_LAN_PORT", std::to_string(probe_port).c_str(), 1);
    }
    PortRelayHost                 host;
    auto                          host_pass = [&] { host.pass(); };
    TurnGame<decltype(host_pass)> hosting{{}, host_pass};
    if (listener < 0 || !host.start(0xB0A7, "") || !room.admit(loopback, room_port, "t", 0x1234ABCD) ||
        !hosting.admit(loopback, lan_port(), "", 0xB0A7)) {
        state.SkipWithError("a relay could not seat its copies");
    } else {
        bench_support::PairTimes times;
        for (auto _ : state) {
            bench_support::time_pair(
                state, times, [&] { room.turn(turn); }, [&] { hosting.turn(turn); });
            if (room.lost || hosting.lost) {
                state.SkipWithError("a step did not come");
                break;
            }
        }
        bench_support::report_speed(state, times, "hosting_copy");
    }
    for (int32_t id : fresh) {
        net_close(id);
    }
    relay_destroy(match);
    host.stop();
    net_close_listener(listener);
    ::unsetenv("VANTRELL_LAN_PORT");
    ::unsetenv("VANTRELL_LAN_BIND");
}
BENCHMARK(BM_LanLockStepTurnRoomRelay)->Arg(7)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
