// The HUD tab's frame with the live preview on Mesa's software driver, at 1,920 x 1,080 over the demo
// install: the tab laid out with "mech" chosen (its box, the sample snapshot, the animation step, the
// backdrop held from the frame before), its items and the preview drawn by the front end's frame and waited
// for, as a share of a 60 Hz period (goal below 0.5). The reference beside it is the same tab's frame with
// its request taken before the drawing: the items alone, without the HUD renderer (time_vs_without_preview).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench/bench_demo_folder.h"
#include "bench/bench_lavapipe.h"
#include "bench/bench_reference.h"
#include "platform/folders.h"
#include "platform/gpu/gpu.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_gpu.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_world.h"
#include "port/hud/port_front_hud.h"
#include "port/hud/port_hud_queries.h"
#include "port/shell/port_front_shell.h"
#include "port/start/port_demo_game.h"
#include "port/window/port_gpu_presenter.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;

// One frame of the tab as the dialog hosts it; with_preview false takes the request before the drawing.
void tab_frame(bool with_preview, const PlanetParams& planet, float scale) {
    ui_frame_stores_reset();
    ui_draw_begin(kW, kH);
    ui_begin_frame(-1, -1, false);
    hud_chooser_tab({}, nullptr);
    ui_end_layout();
    if (!with_preview) {
        take_hud_preview();
    }
    int32_t             count = 0;
    const PortDrawItem* items = draw_items(&count);
    int32_t             dw = 0, dh = 0;
    if (begin_front_frame(kW, kH, &dw, &dh)) {
        draw_front_frame(dw, dh, planet, scale, items, count, nullptr);
    }
    plat::gpu::wait_for_idle(presenter_device());
}

void BM_HudTabFrameWithPreview(benchmark::State& state) {
    bench_support::DemoFolder& folder = bench_support::demo_folder();
    DemoInstallSession         session;
    std::string                error = folder.error;
    if (error.empty() && !session.open(folder.install, &error) && error.empty()) {
        error = "the demo install does not open";
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!bench_support::start_lavapipe_presenter(state)) {
        return;
    }
    const std::optional<std::string> kept_game = plat::get_env("VANTRELL_GAME");
    plat::set_env("VANTRELL_GAME", folder.install);
    theme_palette() = theme_designed_palette();
    hud_live_preview_forget();
    hud_chooser_open();
    hud_pending_set("design", "mech");
    PlanetParams planet;
    front_world_params(kW, kH, &planet);
    const float scale = front_planet_scale(kH, 1, 1);
    for (int i = 0; i < 3; ++i) {
        tab_frame(true, planet, scale);  // the entry, the painter, the sample map and the backdrop made
    }
    const PortHudPreview* mech = hud_preview_cached("mech");
    if (mech == nullptr || !mech->loaded || !hud_preview_sample_map().loaded) {
        state.SkipWithError("the mech design or the demo's sample map did not load");
    } else {
        const int64_t            renders = hud_preview_backdrop().renders;
        bench_support::PairTimes times;
        for (auto _ : state) {
            bench_support::time_pair(
                state, times, [&] { tab_frame(true, planet, scale); },
                [&] { tab_frame(false, planet, scale); });
        }
        const double frame_seconds         = times.ours / static_cast<double>(state.iterations());
        state.counters["share_of_period"]  = frame_seconds * 60.0;
        state.counters["frame_ms"]         = frame_seconds * 1000.0;
        state.counters["backdrop_renders"] = static_cast<double>(hud_preview_backdrop().renders - renders);
        // What the preview adds to the tab's frame: the HUD renderer's drawing and the preview's layout.
        state.counters["preview_share_of_period"] =
            (times.ours - times.reference) / static_cast<double>(state.iterations()) * 60.0;
        bench_support::report_time(state, times, "without_preview");
    }
    hud_chooser_open();
    hud_live_preview_forget();
    if (kept_game) {
        plat::set_env("VANTRELL_GAME", *kept_game);
    } else {
        plat::unset_env("VANTRELL_GAME");
    }
    stop_gpu_presenter();
}
BENCHMARK(BM_HudTabFrameWithPreview)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace
