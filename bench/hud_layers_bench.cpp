// An item's layers on Mesa's software driver: a shape of 400 x 120 units with a surface, a bevel and glass,
// rendered whole (shape shader, effects pass) at 1 and 3 pixels per unit, beside the effects pass alone on a
// texture of the same size. The counter time_vs_fx_pass is what the shading costs over a plain pass.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_lavapipe.h"
#include "bench/bench_reference.h"
#include "port/hud/port_hud_layers.h"
#include "port/hud/port_hud_vocab.h"
#include "port/window/port_gpu_presenter.h"

namespace {

namespace gpu = plat::gpu;

// Every member here is applied by its name through hud_property_index, so the keys must be spelled
// as the HUD's look properties are.
constexpr const char* kLook =
    R"({"fill":"#ffffff","surface":"armor","surfaceA":"#8090a0","surfaceB":"#303840","bevel":6,)"
    R"("glass":0.5,"glassTint":"#80c0ff40","gloss":0.6,"line":0})";

// Submits the commands and blocks until the driver has carried them out, so that a timed run
// covers the drawing and not just its recording. The buffer is spent after this; the fence is ours
// to release.
void finish(gpu::CommandBuffer* cb) {
    gpu::Fence* fence = gpu::submit_and_acquire_fence(cb);
    gpu::wait_for_fences(presenter_device(), true, &fence, 1);
    gpu::release_fence(presenter_device(), fence);
}

// range(0): the pixels per unit.
void BM_HudShapeLayer(benchmark::State& state) {
    if (!bench_support::start_lavapipe_presenter(state)) {
        return;
    }
    // Both timed sides draw through these pipelines, and building them needs the device that the
    // presenter has just started.
    if (!create_hud_pipelines()) {
        state.SkipWithError("the HUD's pipelines did not build");
        return;
    }
    PortJson values;
    json_parse(kLook, values);
    // The defaults come first and the members of kLook go over them, so a property that kLook
    // leaves out keeps its default.
    PortHudLook look = default_hud_look();
    for (const PortJsonMember& m : values.members) {
        set_hud_look_property(look, hud_property_index(m.name), m.value);
    }
    const double     v = double(state.range(0));
    PortHudPaintItem item;
    item.kind = kHudLayerShape;
    item.look = &look;
    item.w    = 400;
    item.h    = 120;
    PortHudLayer layer;
    layer.kind = kHudLayerShape;
    PortHudLayerEntry entry;
    PortHudLayerJob   job;
    // The job only points at the item, layer and entry, which therefore have to outlive both
    // lambdas. The entry also carries its textures from one run to the next.
    job.item     = &item;
    job.layer    = &layer;
    job.entry    = &entry;
    job.scale    = v;
    job.backdrop = hud_renderer().white.texture;

    int32_t tw = 0, th = 0;
    hud_layer_texture_size(item.w, item.h, 0, v, 1 << 14, tw, th);
    PortHudTexture source, target;
    ensure_hud_texture(source, tw, th, gpu::TextureFormat::kR8G8B8A8Unorm);
    ensure_hud_texture(target, tw, th, gpu::TextureFormat::kR8G8B8A8Unorm);
    HudFxParams fx;
    // tw and th go in twice because source and target are made the same size.
    fill_fx_params(look, item.w, item.h, v, 0, tw, th, tw, th, fx);

    const auto layers = [&] {
        // A new command buffer for each run, since finish submits the one before.
        job.commands = gpu::acquire_command_buffer(presenter_device());
        render_item_layers(job);
        finish(job.commands);
    };
    const auto plain = [&] {
        gpu::CommandBuffer* cb = gpu::acquire_command_buffer(presenter_device());
        run_hud_fullscreen_pass(cb, target.texture, uint32_t(tw), uint32_t(th),
                                hud_renderer().pipelines[kHudPipeFx], source.texture,
                                gpu_presenter().nearestSampler, &fx, sizeof fx);
        finish(cb);
    };
    // One untimed run first, so that work done only once, such as making the entry's textures,
    // does not fall into the first measurement.
    layers();
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(state, times, layers, plain);
    }
    bench_support::report_time(state, times, "fx_pass");
    // The real texture area, which grows with the square of the scale: 3 pixels per unit give
    // about nine times the pixels of 1.
    state.counters["pixels"] = double(tw) * double(th);
    // The textures belong to the presenter's device, so they go before it is stopped.
    release_hud_texture(entry.main);
    release_hud_texture(entry.glow);
    release_hud_texture(entry.shadow);
    release_hud_texture(source);
    release_hud_texture(target);
    stop_gpu_presenter();
}
// Wall-clock time is what counts here: the software driver draws on threads of its own while this
// one waits at the fence, and the waiting uses hardly any processor time.
BENCHMARK(BM_HudShapeLayer)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
