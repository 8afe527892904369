// The host console's wall over a room of 4 live matches of 8 player seats, with 64 room pictures of
// 192 x 108 that the seat keeps: one layout pass of the wall (its panels, 32 tiles and their pictures
// copied into the cache's cells, the changed pages handed to the atlas), as the console lays it out every
// frame. The 32 tiles' keys outnumber the cache's 24 cells, so every pass copies every tile's picture, as
// a busy evening whose pictures all change does. The goal is under 2 ms a pass with at most 4 page uploads;
// the reference is the shell's 300-element test screen laid out by the kit alone, timed beside it
// (time_vs_kit).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_kit_screen.h"
#include "bench/bench_reference.h"
#include "port/base/port_json.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_wall.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/lan/lan_room_end.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;
constexpr int32_t kMatches = 4, kSeats = 8, kPicturesPerMatch = 16;

PortJson                          room;
std::vector<std::string>          names;
std::vector<std::vector<uint8_t>> pixels;

void make_room() {
    std::string devices;
    std::string matches;
    for (int32_t m = 0; m < kMatches; ++m) {
        std::string seats;
        for (int32_t s = 0; s < kSeats; ++s) {
            const int32_t id = 2 + m * kSeats + s;
            devices += (devices.empty() ? "" : ",") + std::string(R"({"id":)") + std::to_string(id) +
                       R"(,"name":"Player )" + std::to_string(id) + R"(","state":"playing","rtt":)" +
                       std::to_string(id % 70) + R"(,"kind":"linux","route":"install"})";
            seats += (seats.empty() ? "" : ",") + std::string(R"({"owner":"player","name":"Player )") +
                     std::to_string(id) + R"(","dev":)" + std::to_string(id) + "}";
        }
        matches += (matches.empty() ? "" : ",") + std::string(R"({"id":)") + std::to_string(m + 1) +
                   R"(,"name":"Match )" + std::to_string(m + 1) +
                   R"(","state":"live","mapName":"Two Rivers","frame":9000,"speedN":6,"seats":[)" + seats +
                   "]}";
    }
    json_parse(R"({"devices":[)" + devices + R"(],"matches":[)" + matches + "]}", room);
    names.clear();
    pixels.clear();
    for (int32_t m = 0; m < kMatches; ++m) {
        for (int32_t c = 0; c < kPicturesPerMatch; ++c) {
            names.push_back("Player " + std::to_string(2 + m * kSeats + c));
            pixels.emplace_back(size_t(kLanPictureWidth) * kLanPictureHeight * 3,
                                static_cast<uint8_t>(c * 9));
        }
    }
}

// The room's pictures sent by the room's end, as a room sends them, and kept by this process's seat.
bool show_pictures(test_support::LanRoomEnd& room_end) {
    for (int32_t m = 0; m < kMatches; ++m) {
        for (int32_t c = 0; c < kPicturesPerMatch; ++c) {
            const size_t k = static_cast<size_t>(m * kPicturesPerMatch + c);
            if (!room_end.show_picture(static_cast<uint32_t>(m + 1), static_cast<uint8_t>(c), names[k],
                                       kLanPictureWidth, kLanPictureHeight, pixels[k])) {
                return false;
            }
        }
    }
    return true;
}

void wall_pass() {
    ui_frame_stores_reset();
    ui_draw_begin(kW, kH);
    ui_begin_frame(0, 0, false);
    PortUiElement root = ui_decl("root", 0);
    root.layout.width  = ui_grow();
    root.layout.height = ui_grow();
    ui_open(root);
    lan_console_wall(13, 114, 1400, 880);
    ui_close();
    ui_end_layout();
}

void BM_WallLayout(benchmark::State& state) {
    make_room();
    // The room's state reaches this process's seat as a room's message, as the screen reads it.
    test_support::LanRoomEnd room_end;
    if (!room_end.open() || !room_end.set_state(room) || !show_pictures(room_end)) {
        state.SkipWithError(room_end.failure().c_str());
        return;
    }
    theme_palette() = theme_designed_palette();
    lan_picture_cache().reset();
    wall_pass();  // the glyphs made before timing
    bench_support::PairTimes times;
    int64_t                  passes  = 0;
    int64_t                  uploads = 0;
    bench_support::time_passes_beside_kit(state, times, passes, kW, kH, [&] {
        uint64_t before[kLanPicturePages];
        for (int32_t k = 0; k < kLanPicturePages; ++k) {
            before[k] = picture_slot_write(kLanPictureFirstSlot + k);
        }
        wall_pass();
        for (int32_t k = 0; k < kLanPicturePages; ++k) {
            uploads += picture_slot_write(kLanPictureFirstSlot + k) != before[k] ? 1 : 0;
        }
    });
    const double pass_seconds = times.ours / static_cast<double>(passes);
    state.counters["pass_ms"] = pass_seconds * 1000.0;
    state.counters["uploads"] = static_cast<double>(uploads) / static_cast<double>(passes);
    bench_support::report_time(state, times, "kit");
    room_end.close();
    lan_picture_cache().reset();
    lan_screen_reset();
}
BENCHMARK(BM_WallLayout)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
