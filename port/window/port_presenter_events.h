// What the GPU presenter tells the post effects above it: the presenter started, let go of what it made for
// the frame's size, stops; a present has its frame's size; the effects are on for a present whose view is
// built; the post pass is to draw the frame in place of the scale pass, or into the frame screenshot. The
// effects draw on the presenter's device and its frame, so the presenter raises these where they happen and
// never names who hears them; what the effects have made for it they leave in the presenter's record of
// them (port_gpu_presenter.h `PresenterPostEffects`).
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

// A present has its frame's size (`width` x `height`), before its view is built.
struct PresentFrameSized {
    int width  = 0;
    int height = 0;
};
enum class PresentFrameSizedPlace {
    effects,  // while they are on, the effects make their pipelines (the first time) and their targets for
              // the size, and set in the presenter's record whether they are on for this present
    count
};
extern EventList<PresentFrameSized, PresentFrameSizedPlace> present_frame_sized;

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

// A frame screenshot of a present with the post effects on is drawn through the post pass, at the frame's
// own size, into the presenter's record's shot target (`view` at that size); valid only during the raise.
struct PostShotDue {
    plat::gpu::CommandBuffer* cb   = nullptr;
    const PortGpuPresentView* view = nullptr;
};
enum class PostShotDuePlace {
    effects,  // the post pass draws the frame into the shot target
    count
};
extern EventList<PostShotDue, PostShotDuePlace> post_shot_due;
