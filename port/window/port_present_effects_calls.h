// What the GPU presenter asks of the post effects above it: their tunables made once the presenter starts,
// the per-size targets and pipelines made when the effects are on and released at a size change or the
// presenter's stop, the bloom and the light map run before the picture is drawn, the post pass drawn in place
// of the scale pass, and the frame screenshot as the post pass draws it. The effects draw on the presenter's
// device and its frame, so the presenter never names them: it calls this table, which the effects define
// with their routines (each entry carries the routine's own name). The entries are constant from the start,
// and every call does exactly what the routine called by name did.
#pragma once

namespace plat::gpu {
struct CommandBuffer;
struct RenderPass;
struct Texture;
}  // namespace plat::gpu

struct GpuRect;
struct PortGpuPresentView;

// Each entry is described where the effects declare it (port/effects/port_post_effects.h).
struct PresentEffectsCalls {
    void (*register_effect_tunables)();
    void (*release_bloom_targets)();
    void (*release_post_pipelines)();
    bool (*effects_active)();
    bool (*ensure_post_effects)(int w, int h);
    void (*run_post_effects)(plat::gpu::CommandBuffer* cb, int w, int h, const PortGpuPresentView& view);
    void (*draw_post_frame)(plat::gpu::CommandBuffer* cb, plat::gpu::RenderPass* pass, const GpuRect& rect,
                            const PortGpuPresentView& view);
    plat::gpu::Texture* (*draw_post_screenshot)(plat::gpu::CommandBuffer* cb, const PortGpuPresentView& view);
};

// Defined by the post effects (port/effects/port_effects_present_calls.cpp).
extern const PresentEffectsCalls present_effects_calls;
