// The game view's pacing and zoom: the zoomed view's buffer computed and resampled into a 1,712-pixel frame
// at zoom 2 and 4, beside a plain per-pixel resample that computes both source coordinates for every pixel;
// the whole game view of the demo game drawn on a 1,712-wide screen at zoom 1, 2 and 4 (terrain, units and
// fog into the off-screen view, then resampled; no reference program draws it, so the figures stand alone);
// and the loop rest's accuracy, 1 ms rests on the real clock, with the mean and 99th-percentile oversleep and
// the share of one core the resting loop keeps busy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_reference.h"
#include "engine/video/game_view.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "port/base/port_settings.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_presenter.h"
#include "port/view/port_camera.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_frame_rate.h"
#include "port/view/port_game_view.h"

namespace {

constexpr int kWidth = 1712;
constexpr int kRows  = 480;

// The reference: nearest neighbour per pixel, both coordinates computed at every pixel.
void plain_resample(const uint8_t* buffer, const ZoomBuffer& z, double scale, double ox, double oy,
                    uint8_t* out) {
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            const int sx =
                std::clamp(static_cast<int>(std::floor((c + 0.5) * scale + ox)) - z.x, 0, z.width - 1);
            const int sy =
                std::clamp(static_cast<int>(std::floor((r + 0.5) * scale + oy)) - z.y, 0, z.height - 1);
            out[static_cast<size_t>(r) * kWidth + c] = buffer[static_cast<size_t>(sy) * z.width + sx];
        }
    }
}

void BM_RenderViewResample(benchmark::State& state) {
    const double         scale = static_cast<double>(state.range(0));
    const ViewFrame      frame{kWidth, 480, 480, 400, 8192, 8192, 8192};
    const double         ox = 1000.25, oy = 700.75;
    PortGrowingBuffer    buffer(256u << 20);
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kRows), reference(out.size());
    std::vector<int32_t> columns(kWidth);
    ZoomBuffer           z = compute_zoom_buffer(scale, ox, oy, frame);
    if (!buffer.grow(static_cast<size_t>(z.width) * z.height)) {
        state.SkipWithError("the zoom buffer could not be committed");
        return;
    }
    for (size_t i = 0; i < static_cast<size_t>(z.width) * z.height; ++i) {
        buffer.data()[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    }
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                z = compute_zoom_buffer(scale, ox, oy, frame);
                resample_zoom_buffer(buffer.data(), z, scale, ox, oy, out.data(), kWidth, kRows, kWidth,
                                     columns.data());
                benchmark::DoNotOptimize(out.data());
            },
            [&] {
                plain_resample(buffer.data(), z, scale, ox, oy, reference.data());
                benchmark::DoNotOptimize(reference.data());
            });
    }
    if (out != reference) {
        state.SkipWithError("the resample differs from the plain one");
    }
    bench_support::report_speed(state, times, "plain_resample");
}
BENCHMARK(BM_RenderViewResample)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// One drawing of the game view in the demo game's 50th frame, the whole view dirty each time.
void BM_GameViewDraw(benchmark::State& state) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!bench_support::open_demo_game(state, session, fixture::kDemoMapName, &options)) {
        return;
    }
    std::vector<uint8_t> screen;
    bench_support::open_demo_view(&screen, kWidth);
    options.seed        = 7;
    options.frame_cap   = 51;
    bool   drew         = false;
    double buffer_w     = 0;
    options.after_frame = [&](uint32_t frame) {
        if (frame != 50) {
            return;
        }
        drew = true;
        update_view_pass();
        set_zoom_now(static_cast<double>(state.range(0)));
        update_view_pass();
        for (auto _ : state) {
            invalidate_game_view();
            compose_screen_layers();
        }
        ZoomPicture picture{};
        buffer_w = zoom_cpu_picture(&picture) ? picture.buffer.width : kWidth;
    };
    const DemoGameResult game = play_demo_game(options);
    bench_support::close_demo_view();
    if (!game.ready || !drew) {
        state.SkipWithError(game.ready ? "the game ended before its 50th frame" : game.error.c_str());
        return;
    }
    state.counters["view_buffer_width"] = buffer_w;
}
BENCHMARK(BM_GameViewDraw)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

void BM_LoopRest(benchmark::State& state) {
    forget_frame_clock_switches();
    set_loop_rest(true);
    reset_rest_estimate();
    std::vector<double> oversleeps;
    const double        cpu_start  = cpu_seconds();
    const uint64_t      wall_start = clock_counter();
    for (auto _ : state) {
        // The loop's own order until one rest is taken: the present limit's cadence (the display's rate, 60
        // a second without a window), then the rest toward a frame that is a second away; a pass whose
        // present is due within the margin spins, as the game loop would present then.
        while (!rest_until_next_frame(1000)) {
            present_due();
        }
        oversleeps.push_back(last_oversleep());
    }
    const double wall =
        static_cast<double>(clock_counter() - wall_start) / static_cast<double>(clock_frequency());
    if (!oversleeps.empty()) {
        std::sort(oversleeps.begin(), oversleeps.end());
        double sum = 0;
        for (double o : oversleeps) {
            sum += o;
        }
        state.counters["oversleep_mean_us"] = sum / static_cast<double>(oversleeps.size()) * 1e6;
        state.counters["oversleep_p99_us"]  = oversleeps[oversleeps.size() * 99 / 100] * 1e6;
    }
    state.counters["cpu_load"] = wall > 0 ? (cpu_seconds() - cpu_start) / wall : 0;
    forget_frame_clock_switches();
    forget_frame_rate_setting();
}
BENCHMARK(BM_LoopRest)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
