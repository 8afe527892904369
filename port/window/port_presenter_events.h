// What the GPU presenter tells the post effects above it: the presenter started, let go of what it made for
// the frame's size, stops; the effects are on for a present whose view is built; and the post pass is to
// draw the frame in place of the scale pass. The effects draw on the presenter's device and its frame, so
// the presenter raises these where they happen and never names who hears them.
#pragma once

#include "engine/base/event_list.h"

namespace plat::gpu {
struct CommandBuffer;
struct RenderPass;
}  // namespace plat::gpu

struct GpuRect;
struct PortGpuPresentView;

// The GPU presenter started: its device, pipelines and shaders are made.
struct GpuPresenterStarted {};
enum class GpuPresenterStartedPlace {
    effects,  // the post effects' tunables are made; their pipelines wait until the effects are first on
    count
};
extern EventList<GpuPresenterStarted, GpuPresenterStartedPlace> gpu_presenter_started;

// The presenter lets go of what it made for the frame's size: at a change of size or at its stop.
struct PresenterSizeReleased {};
enum class PresenterSizeReleasedPlace {
    effects,  // the bloom's targets are released with the presenter's own
    count
};
extern EventList<PresenterSizeReleased, PresenterSizeReleasedPlace> presenter_size_released;

// The GPU presenter stops, its size's objects already let go.
struct GpuPresenterStopping {};
enum class GpuPresenterStoppingPlace {
    effects,  // the post pipelines are released
    count
};
extern EventList<GpuPresenterStopping, GpuPresenterStoppingPlace> gpu_presenter_stopping;

// A present with the post effects on has its view built, before the picture is drawn (`width` x `height`,
// recorded on `cb`); valid only during the raise.
struct PostEffectsDue {
    plat::gpu::CommandBuffer* cb     = nullptr;
    int                       width  = 0;
    int                       height = 0;
    const PortGpuPresentView* view   = nullptr;
};
enum class PostEffectsDuePlace {
    effects,  // the bloom and the light map run
    count
};
extern EventList<PostEffectsDue, PostEffectsDuePlace> post_effects_due;

// The frame is drawn through the post pass in place of the scale pass, into `rect` of `pass`; valid only
// during the raise.
struct PostFrameDue {
    plat::gpu::CommandBuffer* cb   = nullptr;
    plat::gpu::RenderPass*    pass = nullptr;
    const GpuRect*            rect = nullptr;
    const PortGpuPresentView* view = nullptr;
};
enum class PostFrameDuePlace {
    effects,  // the post pass draws the frame
    count
};
extern EventList<PostFrameDue, PostFrameDuePlace> post_frame_due;
