// The host console's Devices tab over a room of 500 devices: one layout pass of the tab (sorted by state,
// searched, ten rows drawn, the selected device's card in the pane), as the console frame lays it out every
// frame. The goal is under 2 ms a pass; the reference is the shell's 300-element test screen laid out by
// the kit alone, timed beside it (time_vs_kit).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_kit_screen.h"
#include "bench/bench_reference.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_devices.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/lan/lan_room_end.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;
constexpr int32_t kDevices = 500;
// (height - 230) / 62 rows: ten.
constexpr float kHeight = 880;

PortJson room;

const char* const kStates[] = {"playing", "lobby", "installing", "watching", "joined", "refused", "odd"};
const char* const kKinds[]  = {"windows", "linux", "arm", "mac", "phone", "tablet", "browser"};

void make_room() {
    std::string devices;
    for (int32_t i = 0; i < kDevices; ++i) {
        devices += (i > 0 ? "," : "") + std::string(R"({"id":)") + std::to_string(i + 2) +
                   R"(,"name":"Player )" + std::to_string((i * 7919) % 1000) + R"(","machine":"box-)" +
                   std::to_string(i) + R"(","os":"Debian","kind":")" + kKinds[i % 7] + R"(","route":")" +
                   (i % 3 == 0 ? "stream" : "install") + R"(","state":")" + kStates[i % 7] + R"(","match":)" +
                   std::to_string(i % 11) + R"(,"rtt":)" + std::to_string((i * 37) % 90) + R"(,"in":)" +
                   std::to_string(i * 13) + "}";
    }
    json_parse(R"({"devices":[)" + devices + "]}", room);
}

void devices_pass() {
    ui_frame_stores_reset();
    ui_draw_begin(kW, kH);
    ui_begin_frame(0, 0, false);
    lan_screen().frameSamples.clear();
    PortUiElement root = ui_decl("root", 0);
    root.layout.width  = ui_grow();
    root.layout.height = ui_grow();
    ui_open(root);
    lan_devices_table(13, 114, 1100, kHeight, 1130, 560);
    ui_close();
    ui_end_layout();
}

void BM_DevicesTableLayout(benchmark::State& state) {
    make_room();
    // The room's state reaches this process's seat as a room's message, as the screen reads it.
    test_support::LanRoomEnd room_end;
    if (!room_end.open() || !room_end.set_state(room)) {
        state.SkipWithError(room_end.failure().c_str());
        return;
    }
    theme_palette() = theme_designed_palette();
    lan_devices_view_reset();
    lan_devices_view().search = "player 1";
    devices_pass();  // the glyphs made before timing
    bench_support::PairTimes times;
    int64_t                  passes = 0;
    bench_support::time_passes_beside_kit(state, times, passes, kW, kH, [] { devices_pass(); });
    const double pass_seconds = times.ours / static_cast<double>(passes);
    state.counters["pass_ms"] = pass_seconds * 1000.0;
    state.counters["shown"]   = static_cast<double>(lan_devices_view().shownIds.size());
    bench_support::report_time(state, times, "kit");
    room_end.close();
    lan_screen_reset();
}
BENCHMARK(BM_DevicesTableLayout)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
