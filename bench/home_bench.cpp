// The home screen's frame at 1,920 x 1,080.
// - CPU: one pass of the home frame (the bar, the card, the clock, the hero card, the plate, three toasts;
//   layout and draw items) as a share of a 60 Hz period (goal below 0.25, as the shell's); the reference is
//   the shell's 300-element test screen laid out by the kit alone, timed beside it (time_vs_kit).
// - GPU on lavapipe: the same frame's items with the planet at the shell's scale for 1,080 lines, drawn
//   and waited for, as a share of the period; the reference is the planet alone with no items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_kit_screen.h"
#include "bench/bench_lavapipe.h"
#include "bench/bench_reference.h"
#include "platform/gpu/gpu.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_notes.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_world.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_home.h"
#include "port/window/port_gpu_presenter.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;

void home_pass() {
    bench_support::shell_screen_pass(kW, kH, &home_frame);
}

void home_ready() {
    front_shell_reset();
    notes_reset();
    theme_palette() = theme_designed_palette();
    home_pass();  // the emblem's pictures and the glyphs made before timing
}

// The GPU benchmarks' frame: the home pass's items and the planet at the shell's scale for 1,080 lines.
struct HomeGpuFrame {
    std::vector<PortDrawItem> items;
    PlanetParams              planet;
    float                     scale = 1;
};
// home_gpu_ready: the presenter started on lavapipe and the home frame's items made; false (the benchmark
// skipped with the reason) when the presenter does not start.
bool home_gpu_ready(benchmark::State& state, HomeGpuFrame* frame) {
    if (!bench_support::start_lavapipe_presenter(state)) {
        return false;
    }
    home_ready();
    home_pass();
    int32_t             count = 0;
    const PortDrawItem* first = draw_items(&count);
    frame->items.assign(first, first + count);
    front_world_params(kW, kH, &frame->planet);
    frame->scale = front_planet_scale(kH, 1, 1);
    return true;
}

void BM_HomeFrameCpu(benchmark::State& state) {
    home_ready();
    bench_support::PairTimes times;
    int64_t                  passes = 0;
    bench_support::time_passes_beside_kit(state, times, passes, kW, kH, [] { home_pass(); });
    int32_t items = 0;
    home_pass();
    draw_items(&items);
    const double pass_seconds         = times.ours / static_cast<double>(passes);
    state.counters["share_of_period"] = pass_seconds * 60.0;
    state.counters["pass_ms"]         = pass_seconds * 1000.0;
    state.counters["items"]           = items;
    bench_support::report_time(state, times, "kit");
    front_shell_reset();
}
BENCHMARK(BM_HomeFrameCpu)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_HomeFrameGpu(benchmark::State& state) {
    HomeGpuFrame home;
    if (!home_gpu_ready(state, &home)) {
        return;
    }
    if (!bench_support::time_front_frame(state, home.items, home.planet, home.scale, kW, kH,
                                         "planet_alone")) {
        stop_gpu_presenter();
        return;
    }
    stop_gpu_presenter();
    front_shell_reset();
}
BENCHMARK(BM_HomeFrameGpu)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Where the GPU frame's time goes: the planet alone and the whole frame at the shell's scale and at the
// automatic quality's smallest (0.3); then, over a planet of a few pixels, the items of one kind only (glows
// apart from plain fills) as milliseconds over no items ("<kind>_ms"), with the items' covered area in
// millions of pixels ("<kind>_mpx"), so that a kind's cost per pixel shows beside its share; no_planet_ms is
// that frame's fixed cost (the clear, the copy to the window, the wait).
void BM_HomeFrameGpuByKind(benchmark::State& state) {
    HomeGpuFrame home;
    if (!home_gpu_ready(state, &home)) {
        return;
    }
    const std::vector<PortDrawItem>& items  = home.items;
    const PlanetParams&              planet = home.planet;
    float                            scale  = home.scale;
    int32_t                          dw = 0, dh = 0;
    auto                             frame = [&](const std::vector<PortDrawItem>& list) {
        using Clock      = std::chrono::steady_clock;
        const auto start = Clock::now();
        begin_front_frame(kW, kH, &dw, &dh);
        draw_front_frame(dw, dh, planet, scale, list.data(), static_cast<int32_t>(list.size()), nullptr);
        plat::gpu::wait_for_idle(presenter_device());
        return std::chrono::duration<double>(Clock::now() - start).count() * 1000.0;
    };
    struct Kind {
        const char* name;
        float       kind;
        int         glow;  // -1 any, 0 plain, 1 glow
    };
    const Kind                             kinds[] = {{"fill", kUiFilled, 0},      {"glow", kUiFilled, 1},
                                                      {"border", kUiBorder, -1},   {"glyph", kUiGlyph, -1},
                                                      {"backdrop", kUiPlanet, -1}, {"frost", kUiPlanetBlur, -1},
                                                      {"picture", kUiPicture, -1}};
    std::vector<std::vector<PortDrawItem>> lists;
    std::vector<double>                    area;
    for (const Kind& k : kinds) {
        std::vector<PortDrawItem> list;
        double                    px = 0;
        for (const PortDrawItem& item : items) {
            const bool glow = ui_item_additive(item);
            if (item.shape[2] == k.kind && (k.glow < 0 || glow == (k.glow == 1))) {
                list.push_back(item);
                px += double(item.rect[2]) * double(item.rect[3]);
            }
        }
        lists.push_back(list);
        area.push_back(px / 1e6);
    }
    frame({});
    // The fastest of the rounds: the machine's other load only ever adds time.
    std::vector<double> ms(lists.size(), 1e9);
    double              alone = 1e9, whole = 1e9, floor_whole = 1e9;
    double              items_alone = 1e9;
    for (auto _ : state) {
        alone            = std::min(alone, frame({}));
        whole            = std::min(whole, frame(items));
        const float kept = scale;
        // The whole frame at the smallest planet scale the automatic quality goes down to.
        scale       = 0.3f;
        floor_whole = std::min(floor_whole, frame(items));
        // The kinds over a planet of a few pixels, so that the planet's own cost and its noise stay out.
        scale       = 0.02f;
        items_alone = std::min(items_alone, frame({}));
        for (size_t i = 0; i < lists.size(); ++i) {
            ms[i] = std::min(ms[i], frame(lists[i]));
        }
        scale = kept;
    }
    state.counters["alone_ms"]             = alone;
    state.counters["whole_ms"]             = whole;
    state.counters["no_planet_ms"]         = items_alone;
    state.counters["whole_0_3x_ms"]        = floor_whole;
    state.counters["share_of_period"]      = whole * 60.0 / 1000.0;
    state.counters["time_vs_planet_alone"] = whole / alone;
    for (size_t i = 0; i < lists.size(); ++i) {
        state.counters[std::string(kinds[i].name) + "_ms"]  = ms[i] - items_alone;
        state.counters[std::string(kinds[i].name) + "_mpx"] = area[i];
    }
    stop_gpu_presenter();
    front_shell_reset();
}
BENCHMARK(BM_HomeFrameGpuByKind)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace
