// The HUD renderer on Mesa's software driver: a present of a 640 x 480 picture into 1,920 x 1,080 with a
// design of 40 items over it, once with nothing changed since the last frame (the caches hold) and once with
// every item changed (every layer rendered and every group composed again), beside the same present without
// the HUD. The items are plain rects, whose layers the renderer's own passes render: the timing is the
// renderer's work, its layer passes, caches, groups and composition. The counter time_vs_present is the
// frame's time over the plain present's.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_hud_present.h"
#include "bench/bench_lavapipe.h"
#include "port/hud/port_hud_documents.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_renderer.h"
#include "port/window/port_present_view.h"

namespace {

// Eight panels of five layers, the blends alternating so that each panel makes groups of its own.
std::string forty_items() {
    std::string text = R"({"version":3,"screen":1080,"panels":[)";
    for (int p = 0; p < 8; ++p) {
        text += (p > 0 ? "," : "") + std::string(R"({"id":"p)") + std::to_string(p) +
                R"(","ax":"left","ay":"top","x":)" + std::to_string(p % 4 * 460) + R"(,"y":)" +
                std::to_string(p / 4 * 800) + R"(,"w":440,"h":260,"layers":[)";
        for (int l = 0; l < 5; ++l) {
            text += (l > 0 ? "," : "") + std::string(R"({"rect":true,"x":)") + std::to_string(l * 40) +
                    R"(,"y":)" + std::to_string(l * 20) + R"(,"w":200,"h":120)" +
                    (l % 2 == 1 ? R"(,"blend":"add"})" : "}");
        }
        text += "]}";
    }
    return text + "]}";
}

// range(0): 0 nothing changed, 1 every item changed.
void BM_HudFrame(benchmark::State& state) {
    if (!bench_support::start_lavapipe_presenter(state)) {
        return;
    }
    const bool    every = state.range(0) != 0;
    PortHudLayout layout;
    PortHudReport report;
    if (!load_hud_documents(forty_items(), "", PortHudChoices{}, layout, report, {})) {
        state.SkipWithError("the layout did not load");
        return;
    }
    PortHudPainter painter;
    hud_painter_set_layout(painter, &layout);
    hud_painter_set_screen(painter, 1920, 1080);

    bench_support::time_hud_present(state, painter, every);
    state.counters["items"] = double(build_panel_items(painter, PortHudSnapshot{}).size());
    clear_hud_hits();
    stop_gpu_presenter();
}
BENCHMARK(BM_HudFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
