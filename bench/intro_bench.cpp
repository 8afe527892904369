// The countdown before a skirmish.
// - CPU: making its six pictures once (the band, the emblem, the honeycomb's glow and the three digits with
//   their halos), in milliseconds; the reference is the shell's 300-element test screen laid out by the kit
//   alone, timed beside it (time_vs_kit).
// - CPU: one countdown frame's items at 1,920 x 1,080 (frame 20 of the first beat: the veil, the band, three
//   rings of 144 lines, the honeycomb and its glow, the emblem and the digit) as a share of a 60 Hz period
//   (goal below 0.1), beside the same kit screen.
// - GPU on lavapipe: the same frame's items drawn and waited for, as a share of the period; the reference is
//   the same frame with no items.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_kit_screen.h"
#include "bench/bench_lavapipe.h"
#include "bench/bench_reference.h"
#include "platform/gpu/gpu.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_intro.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_world.h"
#include "port/shell/port_front_shell.h"
#include "port/window/port_gpu_presenter.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;
// Frame 20: every track of the first beat is on at once.
constexpr float kBusyFrame = 20;

// The six pictures as the countdown makes them at its first drawn frame.
int64_t make_six_pictures() {
    int64_t texels = 0;
    texels += int64_t(intro_make_band_picture(kPictureSlotSide, 97).pixels.size() / 4);
    texels += int64_t(intro_make_emblem_picture(kPictureSlotSide, 304).pixels.size() / 4);
    texels += int64_t(intro_make_hex_glow_picture(kPictureSlotSide, 247).pixels.size() / 4);
    const float size = intro_digit_glyph_size();
    for (const char digit : {'3', '2', '1'}) {
        std::vector<uint8_t> coverage;
        int32_t              w = 0, h = 0;
        if (glyph_bitmap(kFontWide, size, uint32_t(digit), &coverage, &w, &h)) {
            texels += int64_t(intro_make_digit_picture(coverage, w, h).pixels.size() / 4);
        }
    }
    return texels;
}

// A countdown armed and at its first running pass, as for a skirmish from the front end: its first drawn
// frame makes the pictures, puts them in their slots and sets the digits' scale.
void prepare_countdown() {
    const IntroLaunch kept           = intro_launch;
    intro_launch.skirmish_from_front = true;
    intro_reset();
    intro_arm();
    intro_frame();
    ui_draw_begin(kW, kH);
    layer_intro_draw(kW, kH, 0, 0, float(kW), float(kH));
    intro_launch = kept;
}

void countdown_pass() {
    ui_draw_begin(kW, kH);
    intro_draw_tracks(kBusyFrame, float(kW), float(kH));
}

void BM_IntroPicturesCpu(benchmark::State& state) {
    bench_support::PairTimes times;
    int64_t                  texels = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { texels = make_six_pictures(); },
            [&] { bench_support::kit_screen_pass(kW, kH); });
    }
    state.counters["make_ms"] = times.ours / double(state.iterations()) * 1000.0;
    state.counters["texels"]  = double(texels);
    bench_support::report_time(state, times, "kit");
}
BENCHMARK(BM_IntroPicturesCpu)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_IntroFrameCpu(benchmark::State& state) {
    prepare_countdown();
    bench_support::PairTimes times;
    int64_t                  passes = 0;
    bench_support::time_passes_beside_kit(state, times, passes, kW, kH, [] { countdown_pass(); });
    int32_t items = 0;
    countdown_pass();
    draw_items(&items);
    const double pass_seconds         = times.ours / double(passes);
    state.counters["share_of_period"] = pass_seconds * 60.0;
    state.counters["pass_ms"]         = pass_seconds * 1000.0;
    state.counters["items"]           = items;
    bench_support::report_time(state, times, "kit");
    intro_reset();
}
BENCHMARK(BM_IntroFrameCpu)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_IntroFrameGpu(benchmark::State& state) {
    if (!bench_support::start_lavapipe_presenter(state)) {
        return;
    }
    prepare_countdown();
    countdown_pass();
    int32_t                         count = 0;
    const PortDrawItem*             first = draw_items(&count);
    const std::vector<PortDrawItem> items(first, first + count);
    PlanetParams                    planet;
    front_world_params(kW, kH, &planet);
    if (!bench_support::time_front_frame(state, items, planet, front_planet_scale(kH, 1, 1), kW, kH,
                                         "no_items")) {
        stop_gpu_presenter();
        return;
    }
    stop_gpu_presenter();
    intro_reset();
}
BENCHMARK(BM_IntroFrameGpu)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace
