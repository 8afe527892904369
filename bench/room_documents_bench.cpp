// The full "room" message of a busy room: 64 devices and 16 matches with 40 chat lines each, one message per
// device (the goal: under 2 ms each, and all 64 within the push's 150 ms cadence), beside RapidJSON's writer
// writing the same document from a value built beforehand (the message written straight as text has no
// value to build); and the push of all 64 as the room sends it, its shared parts written once.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "bench/bench_reference.h"
#include "port/room/port_room.h"
#include "port/room/port_room_documents.h"
#include "port/room/port_room_matches.h"

namespace {

constexpr uint32_t kDevices = 64;
constexpr uint32_t kMatches = 16;
constexpr int      kChat    = 40;

// The busy room, in the room's records only: no sockets are needed to write its documents.
void fill_room() {
    room_reset();
    PortRoom& room = the_room();
    room.name      = "Ember Hall";
    room.machine   = "hearth";
    room.address   = "192.168.4.2";
    room.port      = 6112;
    room.password  = "ember-gate-40";
    // The log's own writer would write the room's log file too; the records are all a message reads.
    for (uint64_t k = 0; k < 300; ++k) {
        room.log.push_back({k * 100,
                            "info",
                            "Player " + std::to_string(k % kDevices) + " joined with Vantrell-v0.7.3-beta.",
                            {1, 2}});
    }
    for (uint32_t id = 1; id <= kDevices; ++id) {
        PortRoomDevice& device = room.devices[id];
        device.id              = id;
        device.name            = "Player " + std::to_string(id);
        device.machine         = "machine-" + std::to_string(id);
        device.os              = "linux";
        device.arch            = "x86_64";
        device.kind            = id % 4 == 0 ? "browser" : "linux";
        device.web             = id % 4 == 0;
        device.route           = device.web ? "stream" : "install";
        device.version         = "Vantrell-v0.7.3-beta";
        device.sim             = 24;
        device.ip              = "192.168.4." + std::to_string(id + 10);
        device.state           = "lobby";
        device.admin           = id == 1;
        device.match           = (id - 1) % kMatches + 1;
        device.rtt             = static_cast<int32_t>(id);
    }
    for (uint32_t number = 1; number <= kMatches; ++number) {
        PortRoomMatch& match = room.matches[number];
        match.number         = number;
        match.name           = "Match " + std::to_string(number);
        match.map            = "/home/host/maps/(4)Frost Ring " + std::to_string(number) + ".scm";
        match.map_name       = "Frost Ring";
        for (int slot = 0; slot < 4; ++slot) {
            match.seats[slot].kind   = "player";
            match.seats[slot].device = (number - 1) + static_cast<uint32_t>(slot) * kMatches + 1;
        }
        for (int line = 0; line < kChat; ++line) {
            match.chat.emplace_back("Player " + std::to_string(line % 4 + 1),
                                    "good luck and have fun, line " + std::to_string(line));
        }
    }
}

void BM_RoomFullJson(benchmark::State& state) {
    fill_room();
    // The reference's value, built once outside the timing: the same document as RapidJSON holds it.
    rapidjson::Document reference;
    reference.Parse(room_full_json(2).c_str());
    if (reference.HasParseError()) {
        state.SkipWithError("the message does not read");
        return;
    }
    // Argument 1: the push as the room sends it, the parts every device gets alike written once for all.
    const bool               shared = state.range(0) != 0;
    bench_support::PairTimes times;
    size_t                   bytes = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                RoomPushParts parts;
                for (uint32_t id = 1; id <= kDevices; ++id) {
                    const std::string text = shared ? room_full_json(id, parts) : room_full_json(id);
                    bytes += text.size();
                    benchmark::DoNotOptimize(text.data());
                }
            },
            [&] {
                for (uint32_t id = 1; id <= kDevices; ++id) {
                    rapidjson::StringBuffer                    buffer;
                    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                    reference.Accept(writer);
                    benchmark::DoNotOptimize(buffer.GetString());
                }
            });
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        state.counters["ms_per_message"]    = times.ours * 1000.0 / (iterations * kDevices);
        state.counters["ms_per_push_of_64"] = times.ours * 1000.0 / iterations;
        state.counters["bytes_per_message"] = static_cast<double>(bytes) / (iterations * kDevices);
    }
    bench_support::report_speed(state, times, "rapidjson_writer");
    room_reset();
}
BENCHMARK(BM_RoomFullJson)->ArgName("shared_parts")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
