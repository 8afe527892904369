// The HUD renderer on Mesa's software driver: a present of a 640 x 480 picture into 1,920 x 1,080 with a
// design of 40 items over it, once with nothing changed since the last frame (the caches hold) and once with
// every item changed (every layer rendered and every group composed again), beside the same present without
// the HUD. The item layers are filled with one colour each: the timing is the renderer's own work, its
// caches, groups and passes. The counter time_vs_present is the frame's time over the plain present's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/bench_hud_present.h"
#include "bench/bench_lavapipe.h"
#include "port/hud/port_hud_documents.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_renderer.h"
#include "port/window/port_present_view.h"

namespace {

namespace gpu = plat::gpu;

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

bool fill_layer(const PortHudLayerJob& job) {
    const PortHudPaintItem& item      = *job.item;
    const float             colour[4] = {0.2f * float(item.layer), 0.4f, 0.3f, 0.8f};
    if (!ensure_hud_texture(job.entry->main, int32_t(std::ceil((item.w + 2 * item.margin) * job.scale)),
                            int32_t(std::ceil((item.h + 2 * item.margin) * job.scale)),
                            gpu::TextureFormat::kR8G8B8A8Unorm)) {
        return false;
    }
    clear_hud_texture(job.commands, job.entry->main.texture, colour);
    return true;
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
    hud_renderer_calls().render_item_layers = &fill_layer;

    bench_support::time_hud_present(state, painter, every);
    state.counters["items"] = double(build_panel_items(painter, PortHudSnapshot{}).size());
    hud_renderer_calls()    = {};
    clear_hud_hits();
    stop_gpu_presenter();
}
BENCHMARK(BM_HudFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
