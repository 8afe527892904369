// The room server's idle loop: a pass with nothing to do waits up to 5 ms for a socket, so passes come
// about 5 ms apart (the goal: 5 ms, give or take 2), beside the reference of a bare 5 ms poll() wait, also
// with 200 copies in; and the full-room push, made once a second when nothing changes and at most every
// 150 ms after changes.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/clock.h"
#include "platform/sockets.h"
#include "port/base/port_json.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_websocket.h"
#include "port/start/port_launch_options.h"

namespace {

// A room of the benchmark's own on a loopback port, its log in a folder removed at the end.
struct BenchRoom {
    std::string root;
    bool        running = false;
    BenchRoom() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-room-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        root = pattern;
        set_data_folder(root + "/");
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
        // A port nothing listens on now.
        plat::Socket probe = plat::socket_open_tcp();
        plat::socket_bind(probe, 0, 0);
        const std::string port = std::to_string(plat::socket_local_port(probe));
        plat::socket_close(probe);
        ::setenv("VANTRELL_LAN_PORT", port.c_str(), 1);
        room_reset();
        running = room_start() < 0;
    }
    ~BenchRoom() {
        if (running) {
            room_stop();
        }
        room_reset();
        web_reset(true);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

void BM_RoomIdlePass(benchmark::State& state) {
    BenchRoom room;
    if (!room.running) {
        state.SkipWithError("the room could not listen");
        return;
    }
    bench_support::PairTimes times;
    const uint64_t           pushes_before = the_room().pushes;
    const uint64_t           start         = plat::tick_count_ms();
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [] { benchmark::DoNotOptimize(room_pass()); },
            [] { benchmark::DoNotOptimize(::poll(nullptr, 0, static_cast<int>(kRoomWaitMs))); });
    }
    const double seconds = static_cast<double>(plat::tick_count_ms() - start) / 1000.0;
    state.counters["ms_per_pass"] =
        state.iterations() ? times.ours * 1000.0 / static_cast<double>(state.iterations()) : 0;
    state.counters["pushes_per_second"] =
        seconds > 0 ? static_cast<double>(the_room().pushes - pushes_before) / seconds : 0;
    bench_support::report_time(state, times, "poll_5ms");
}
BENCHMARK(BM_RoomIdlePass)->Iterations(1000)->Unit(benchmark::kMillisecond);

// With the room marked changed before every pass, the push comes every 150 ms, no more often.
void BM_RoomChangedPass(benchmark::State& state) {
    BenchRoom room;
    if (!room.running) {
        state.SkipWithError("the room could not listen");
        return;
    }
    bench_support::PairTimes times;
    const uint64_t           pushes_before = the_room().pushes;
    const uint64_t           start         = plat::tick_count_ms();
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [] {
                the_room().changed = true;
                benchmark::DoNotOptimize(room_pass());
            },
            [] { benchmark::DoNotOptimize(::poll(nullptr, 0, static_cast<int>(kRoomWaitMs))); });
    }
    const double seconds = static_cast<double>(plat::tick_count_ms() - start) / 1000.0;
    state.counters["pushes_per_second"] =
        seconds > 0 ? static_cast<double>(the_room().pushes - pushes_before) / seconds : 0;
    bench_support::report_time(state, times, "poll_5ms");
}
BENCHMARK(BM_RoomChangedPass)->Iterations(400)->Unit(benchmark::kMillisecond);

// After 200 copies came and said hello, the idle pass still comes about every 5 ms: the devices' reads and
// pings fit in the pass's wait, beside the same bare 5 ms poll() wait.
void BM_RoomIdlePassAfter200Hellos(benchmark::State& state) {
    BenchRoom room;
    if (!room.running) {
        state.SkipWithError("the room could not listen");
        return;
    }
    RoomSettings open;
    json_parse(R"({"password":false})", open.json);
    the_room().settings = std::move(open);
    uint32_t loopback   = 0;
    parse_ipv4("127.0.0.1", loopback);
    std::vector<int32_t> links;
    const uint64_t       began = plat::tick_count_ms();
    for (int k = 0; k < 200; ++k) {
        const int32_t id = net_connect(loopback, lan_port(), 2000);
        if (id < 0) {
            state.SkipWithError("a copy could not connect");
            return;
        }
        const std::string hello = R"({"t":"hello","name":"Crowd)" + std::to_string(k) +
                                  R"(","version":"Vantrell-v0.7.3-beta","sim":24})";
        net_send_frame(id, 32, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
        links.push_back(id);
        room_pass();
    }
    const uint64_t until = plat::tick_count_ms() + 10000;
    size_t         in    = 0;
    while (in < links.size() && plat::tick_count_ms() < until) {
        room_pass();
        in = 0;
        for (const auto& [number, device] : the_room().devices) {
            in += device.state == "joined" ? 1 : 0;
        }
    }
    if (in < links.size()) {
        state.SkipWithError("not every copy was let in");
        return;
    }
    // From the first connection to the last copy let in (the goal: within 2 s of a second of hellos).
    const double             all_in_ms = static_cast<double>(plat::tick_count_ms() - began);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [] { benchmark::DoNotOptimize(room_pass()); },
            [] { benchmark::DoNotOptimize(::poll(nullptr, 0, static_cast<int>(kRoomWaitMs))); });
    }
    state.counters["devices"]   = static_cast<double>(in);
    state.counters["all_in_ms"] = all_in_ms;
    state.counters["ms_per_pass"] =
        state.iterations() ? times.ours * 1000.0 / static_cast<double>(state.iterations()) : 0;
    bench_support::report_time(state, times, "poll_5ms");
    for (int32_t id : links) {
        net_close(id);
    }
}
BENCHMARK(BM_RoomIdlePassAfter200Hellos)->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace
