// What the GPU presenter asks of the post effects above it: whether they are on, their per-size targets and
// pipelines made when they are, and the frame screenshot as the post pass draws it. The effects draw on the
// presenter's device and its frame, so the presenter never names them: it calls this table, which the
// effects define with their routines (each entry carries the routine's own name). The entries are constant
// from the start, and every call does exactly what the routine called by name did. The tunables made at the
// presenter's start, the releases at a size change and at its stop, the bloom and light map's run and the
// post pass's drawing of the frame come as the effects hear the presenter's events
// (port_presenter_events.h).
#pragma once

namespace plat::gpu {
struct CommandBuffer;
struct Texture;
}  // namespace plat::gpu

struct PortGpuPresentView;

// Each entry is described where the effects declare it (port/effects/port_post_effects.h).
struct PresentEffectsCalls {
    bool (*effects_active)();
    bool (*ensure_post_effects)(int w, int h);
    plat::gpu::Texture* (*draw_post_screenshot)(plat::gpu::CommandBuffer* cb, const PortGpuPresentView& view);
};

// Defined by the post effects (port/effects/port_effects_present_calls.cpp).
extern const PresentEffectsCalls present_effects_calls;
