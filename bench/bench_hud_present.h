// The HUD benchmarks' frame: a 640 x 480 picture presented into 1,920 x 1,080 with a painter's design
// drawn over it, timed beside the same present without the HUD (the classic frame).
#pragma once

#include <benchmark/benchmark.h>

#include "bench/bench_reference.h"
#include "port/hud/port_hud_items.h"
#include "port/hud/port_hud_renderer.h"
#include "port/window/port_present_view.h"

namespace bench_support {

// time_hud_present: the paired timing of the two presents, reported as "present"; with `every` each
// frame's item layers and groups are all done again, as when every panel animates.
inline void time_hud_present(benchmark::State& state, PortHudPainter& painter, bool every) {
    namespace gpu         = plat::gpu;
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
    PairTimes times;
    for (auto _ : state) {
        time_pair(
            state, times, [&] { present(true); }, [&] { present(false); });
    }
    report_time(state, times, "present");
    release_hud_texture(target);
    release_hud_texture(picture);
}

}  // namespace bench_support
