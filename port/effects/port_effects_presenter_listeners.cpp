// The post effects' listeners of what the GPU presenter tells them.
#include "port/effects/port_post_effects.h"
#include "port/window/port_presenter_events.h"

// Places the effects' callbacks on the presenter's events. Nothing is heard until this has been
// called, so it has to run before the first event the effects must not miss. The lambdas hold no
// state; what they need arrives in the event.
void place_effects_listeners() {
    gpu_presenter_started.listen(GpuPresenterStartedPlace::effects,
                                 [](const GpuPresenterStarted&, void*) { register_effect_tunables(); });
    presenter_size_released.listen(PresenterSizeReleasedPlace::effects,
                                   [](const PresenterSizeReleased&, void*) { release_bloom_targets(); });
    gpu_presenter_stopping.listen(GpuPresenterStoppingPlace::effects,
                                  [](const GpuPresenterStopping&, void*) { release_post_pipelines(); });
    // The effects are sized from the frame's own width and height, here apart from the drawing
    // listeners below, which dereference the event's view without a null check.
    present_frame_sized.listen(PresentFrameSizedPlace::effects, [](const PresentFrameSized& sized, void*) {
        ensure_post_effects(sized.width, sized.height);
    });
    post_effects_due.listen(PostEffectsDuePlace::effects, [](const PostEffectsDue& due, void*) {
        run_post_effects(due.cb, due.width, due.height, *due.view);
    });
    post_frame_due.listen(PostFrameDuePlace::effects, [](const PostFrameDue& due, void*) {
        draw_post_frame(due.cb, due.pass, *due.rect, *due.view);
    });
    post_shot_due.listen(PostShotDuePlace::effects,
                         [](const PostShotDue& due, void*) { draw_post_screenshot(due.cb, *due.view); });
}
