// The view's side of the game's, the scene recorder's and the window's tables of calls, each entry the
// routine of the same name, and the view's listeners of what the window's presents tell it.
#include "engine/game/game_view_calls.h"

#include "port/scene/port_scene_view_calls.h"
#include "port/view/port_camera.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_frame_rate.h"
#include "port/view/port_frame_stats.h"
#include "port/view/port_game_view.h"
#include "port/window/port_present_events.h"
#include "port/window/port_window_view_calls.h"

// Constant-initialised: the entries are in place before any code of the game runs, start-up included.
constinit const GameViewCalls game_view_calls = {
    .rest_until_next_frame = rest_until_next_frame,
    .present_due           = present_due,
};

constinit const SceneViewCalls scene_view_calls = {
    .narrow_scene_mask_for_zoom = narrow_scene_mask_for_zoom,
};

constinit const PresentViewCalls present_view_calls = {
    .current_view_width = current_view_width,
};

namespace {

[[maybe_unused]] const bool kViewHearsThePresents =
    (present_going_on.listen(PresentGoingOnPlace::stats,
                             [](const PresentGoingOn&, void*) { perf_step(false); }),
     frame_shown.listen(FrameShownPlace::clock, [](const FrameShown&, void*) { clock_stamp_shown(); }),
     present_made.listen(
         PresentMadePlace::stats,
         [](const PresentMade& made, void*) { perf_count_present(made.present_ms, made.scene_ms); }),
     window_input_set.listen(
         WindowInputSetPlace::clock,
         [](const WindowInputSet& set, void*) { set_rest_input_descriptor(set.descriptor); }),
     true);

}  // namespace
