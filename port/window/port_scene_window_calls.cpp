// The window's side of the scene's table of calls, the entry the routine of the same name, and the window's
// listeners of what the scene tells it.
#include "port/scene/port_scene_window_calls.h"

#include "port/scene/port_scene_events.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"

// Constant-initialised: the entry is in place before any code of the game runs, start-up included.
constinit const SceneWindowCalls scene_window_calls = {
    .frame_size = frame_size,
};

namespace {

[[maybe_unused]] const bool kWindowHearsTheScene =
    (untaken_scene_dropped.listen(UntakenSceneDroppedPlace::cover,
                                  [](const UntakenSceneDropped& dropped, void*) {
                                      cover_from_bitmap(dropped.view_mask, dropped.rows, false);
                                  }),
     screen_mask_arrived.listen(ScreenMaskArrivedPlace::frame, [](const ScreenMaskArrived& arrived,
                                                                  void*) { set_frame_width(arrived.width); }),
     scene_mask_refused.listen(SceneMaskRefusedPlace::cover,
                               [](const SceneMaskRefused&, void*) { clear_cover_mask(); }),
     scene_frame_masked.listen(SceneFrameMaskedPlace::cover,
                               [](const SceneFrameMasked& masked, void*) {
                                   cover_from_bitmap(masked.mask, masked.rows, masked.published);
                               }),
     scene_check_noted.listen(SceneCheckNotedPlace::render_log,
                              [](const SceneCheckNoted&, void*) { write_render_log(); }),
     true);

}  // namespace
