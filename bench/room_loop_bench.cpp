// The room server's idle loop: a pass with nothing to do waits up to 5 ms for a socket, so passes come
// about 5 ms apart (the goal: 5 ms, give or take 2), beside the reference of a bare 5 ms poll() wait; and the
// full-room push, made once a second when nothing changes and at most every 150 ms after changes.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/bench_reference.h"
#include "platform/clock.h"
#include "platform/sockets.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/start/port_launch_options.h"
#include "port/svc/svc_pages.h"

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
        page_server_forget();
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

}  // namespace
