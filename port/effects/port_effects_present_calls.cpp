// The post effects' side of the GPU presenter's table of calls, each entry the routine of the same name, and
// the effects' listeners of what the presenter tells them.
#include "port/window/port_present_effects_calls.h"

#include "port/effects/port_post_effects.h"
#include "port/window/port_presenter_events.h"

// Constant-initialised: the entries are in place before any code of the program runs, start-up included.
constinit const PresentEffectsCalls present_effects_calls = {
    .effects_active       = effects_active,
    .ensure_post_effects  = ensure_post_effects,
    .draw_post_screenshot = draw_post_screenshot,
};

namespace {

[[maybe_unused]] const bool kEffectsHearThePresenter =
    (gpu_presenter_started.listen(GpuPresenterStartedPlace::effects,
                                  [](const GpuPresenterStarted&, void*) { register_effect_tunables(); }),
     presenter_size_released.listen(PresenterSizeReleasedPlace::effects,
                                    [](const PresenterSizeReleased&, void*) { release_bloom_targets(); }),
     gpu_presenter_stopping.listen(GpuPresenterStoppingPlace::effects,
                                   [](const GpuPresenterStopping&, void*) { release_post_pipelines(); }),
     post_effects_due.listen(PostEffectsDuePlace::effects,
                             [](const PostEffectsDue& due, void*) {
                                 run_post_effects(due.cb, due.width, due.height, *due.view);
                             }),
     post_frame_due.listen(
         PostFrameDuePlace::effects,
         [](const PostFrameDue& due, void*) { draw_post_frame(due.cb, due.pass, *due.rect, *due.view); }),
     true);

}  // namespace
