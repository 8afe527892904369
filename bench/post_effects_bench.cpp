// The post effects on Mesa's software driver, headless: a changing 8-bit frame presented and drawn into a
// target of the window's size with the effects on (the bloom's nine passes, the light map with 64 lights and
// the post pass) against the same frames with the effects off (the scale pass), in one run each iteration:
// a 640 x 480 frame in a 640 x 480 window and a 1,712 x 480 wide view in 1,920 x 1,080. The counters give
// frames a second with the effects and the speed against the frames without them.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/bench_lavapipe.h"
#include "bench/bench_reference.h"
#include "platform/folders.h"
#include "platform/gpu/gpu.h"
#include "port/effects/port_post_effects.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present_view.h"

namespace {

namespace gpu = plat::gpu;

// range(0): frame width (480 rows); range(1), range(2): window size.
void BM_PostEffects(benchmark::State& state) {
    const int frame_w = static_cast<int>(state.range(0));
    const int frame_h = 480;
    const int win_w   = static_cast<int>(state.range(1));
    const int win_h   = static_cast<int>(state.range(2));
    place_effects_listeners();
    if (!bench_support::start_lavapipe_presenter(state)) {
        return;
    }
    std::mt19937         random(71);
    std::vector<uint8_t> palette(1024), indexes(size_t(frame_w) * frame_h);
    for (uint8_t& b : palette) {
        b = static_cast<uint8_t>(random());
    }
    for (uint8_t& b : indexes) {
        b = static_cast<uint8_t>(random());
    }
    gpu::Texture* target =
        create_gpu_texture(gpu::TextureFormat::kR8G8B8A8Unorm,
                           gpu::kTextureSampler | gpu::kTextureColorTarget, uint32_t(win_w), uint32_t(win_h));
    PortEffectTunables& tunables = effect_tunables();
    const float         kept     = tunables.effects;
    uint32_t            n        = 0;
    const auto          frame    = [&](bool effects) {
        tunables.effects = effects ? 1.0f : 0.0f;
        indexes[(n++ * 997) % indexes.size()]++;
        gpu_present(indexes.data(), nullptr, frame_w, frame_h, palette.data(), n == 1, false, false);
        if (effects) {
            // As a busy frame of the GPU scene would hand them over: 64 lights spread over the frame.
            for (int i = 0; i < 64; ++i) {
                post_effects().lights[i] = {static_cast<float>((i * 131 + n) % frame_w),
                                            static_cast<float>((i * 71) % frame_h),
                                            48,
                                            1.2f,
                                            {1.0f, 0.63f, 0.25f},
                                            0};
            }
            draw_light_records(presenter_command_buffer(), frame_w, frame_h, 64);
        }
        PortGpuPresentView view;
        build_present_view(nullptr, frame_w, frame_h, &view);
        view.source = gpu_presenter().frameTexture;
        view.width  = frame_w;
        view.height = frame_h;
        draw_window_picture(presenter_command_buffer(), target, uint32_t(win_w), uint32_t(win_h), frame_w,
                                        frame_h, view, effects);
        flush_presenter_command_buffer();
        gpu::wait_for_idle(presenter_device());
    };
    frame(true);
    frame(false);
    if (!effects_active()) {
        tunables.effects = 1.0f;
        if (!effects_active()) {
            state.SkipWithError("the post effects could not be made");
        }
    }
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { frame(true); }, [&] { frame(false); });
    }
    tunables.effects = kept;
    gpu::release_texture(presenter_device(), target);
    stop_gpu_presenter();
    const double frames                         = static_cast<double>(state.iterations());
    state.counters["frames_per_second"]         = times.ours > 0 ? frames / times.ours : 0;
    state.counters["frames_per_second_without"] = times.reference > 0 ? frames / times.reference : 0;
    bench_support::report_speed(state, times, "effects_off");
}
BENCHMARK(BM_PostEffects)
    ->Args({640, 640, 480})
    ->Args({1712, 1920, 1080})
    ->ArgNames({"frame", "w", "h"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

}  // namespace
