// A built-in design presented on Mesa's software driver as a game shows it: a 640 x 480 picture into
// 1,920 x 1,080 with the mech design over it, its item layers rendered for real (shapes, rects, texts) and
// its native slots drawn, beside the same present with the classic console alone (the console is part of
// the 8-bit picture, so that present is the classic frame). Once with nothing changed since the last frame
// (the caches hold) and once with every item's layers and every group done again, as when every panel
// animates. The counter time_vs_present is the design's frame time over the classic frame's.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_hud_present.h"
#include "bench/bench_lavapipe.h"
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

    bench_support::time_hud_present(state, painter, every);
    state.counters["items"] = double(painter.items.size());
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
