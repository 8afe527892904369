// A built-in design presented on Mesa's software driver as a game shows it: a 640 x 480 picture into
// 1,920 x 1,080 with the mech design over it, its item layers rendered for real (shapes, rects, texts) and
// its native slots drawn, beside the same present with the classic console alone (the console is part of
// the 8-bit picture, so that present is the classic frame). Once with nothing changed since the last frame
// (the caches hold) and once with every item's layers and every group done again, as when every panel
// animates. The counter time_vs_present is the design's frame time over the classic frame's.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_lavapipe.h"
#include "bench/bench_reference.h"
#include "platform/folders.h"
#include "port/hud/port_hud_files.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_renderer.h"
#include "port/window/port_present_view.h"

namespace {

namespace gpu = plat::gpu;

struct BuiltInDesign {
    const char* layout;
    const char* style;
};
constexpr BuiltInDesign kDesigns[] = {
    {"mech-span.json", "styles/mech-gunmetal.json"},
    {"mech-flank.json", "styles/mech-blackout.json"},
};

// range(0): the design; range(1): 0 nothing changed, 1 every item changed.
void BM_HudBuiltInFrame(benchmark::State& state) {
    if (!bench_support::start_lavapipe_presenter(state)) {
        return;
    }
    const BuiltInDesign& design = kDesigns[state.range(0)];
    const bool           every  = state.range(1) != 0;
    const std::string    huds   = plat::program_folder() + "huds/";
    PortHudLayout        layout;
    PortHudReport        report;
    if (!load_hud_design_files(huds + design.layout, huds + design.style, "", {}, layout, report, "")) {
        state.SkipWithError("the built-in design did not load (are the designs beside the program?)");
        stop_gpu_presenter();
        return;
    }
    state.SetLabel(design.layout);
    PortHudPainter painter;
    hud_painter_set_layout(painter, &layout);
    hud_painter_set_screen(painter, 1920, 1080);

    constexpr uint32_t kW = 1920, kH = 1080;
    PortHudTexture     target, picture;
    ensure_hud_texture(target, kW, kH, gpu::TextureFormat::kR8G8B8A8Unorm);
    ensure_hud_texture(picture, 640, 480, gpu::TextureFormat::kR8G8B8A8Unorm);
    PortGpuPresentView view;
    build_present_view(nullptr, 640, 480, &view);
    view.source = picture.texture;
    view.width  = 640;
    view.height = 480;
    PortHudSnapshot snapshot;

    const auto present = [&](bool with_hud) {
        gpu::CommandBuffer* cb   = gpu::acquire_command_buffer(presenter_device());
        const GpuRect       rect = draw_window_picture(cb, target.texture, kW, kH, 640, 480, view, false);
        if (with_hud) {
            if (every) {
                for (auto& [key, entry] : hud_renderer().layers) {
                    entry.hash = 0;
                }
                for (PortHudGroup& group : hud_renderer().groups) {
                    group.hash = 0;
                }
            }
            const float frame[4] = {rect.x, rect.y, rect.w, rect.h};
            draw_hud(cb, target.texture, false, kW, kH, frame, painter, painter.values, snapshot, 1, true,
                     {});
        }
        gpu::Fence* fence = gpu::submit_and_acquire_fence(cb);
        gpu::wait_for_fences(presenter_device(), true, &fence, 1);
        gpu::release_fence(presenter_device(), fence);
    };
    present(true);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { present(true); }, [&] { present(false); });
    }
    bench_support::report_time(state, times, "present");
    state.counters["items"] = double(painter.items.size());
    release_hud_texture(target);
    release_hud_texture(picture);
    bind_hud_layout(nullptr);
    clear_hud_hits();
    stop_gpu_presenter();
}
BENCHMARK(BM_HudBuiltInFrame)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
