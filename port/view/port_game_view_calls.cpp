// The view's side of the game's, the scene recorder's and the window's tables of calls: each entry the
// routine of the same name.
#include "engine/game/game_view_calls.h"

#include "port/scene/port_scene_view_calls.h"
#include "port/view/port_camera.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_frame_rate.h"
#include "port/view/port_frame_stats.h"
#include "port/view/port_game_view.h"
#include "port/window/port_window_view_calls.h"

// Constant-initialised: the entries are in place before any code of the game runs, start-up included.
constinit const GameViewCalls game_view_calls = {
    .game_clock_ms            = game_clock_ms,
    .clock_speed_factor       = clock_speed_factor,
    .skip_game_clock          = skip_game_clock,
    .rest_until_next_frame    = rest_until_next_frame,
    .clock_stamp_game_frame   = clock_stamp_game_frame,
    .frame_rate_setting       = frame_rate_setting,
    .present_due              = present_due,
    .update_view_pass         = update_view_pass,
    .prepare_render_view      = prepare_render_view,
    .restore_render_view      = restore_render_view,
    .draw_placebox_into_zoom  = draw_placebox_into_zoom,
    .zoom_cpu_active          = zoom_cpu_active,
    .zoom_view_on             = zoom_view_on,
    .take_layer_drawn         = take_layer_drawn,
    .view_under_console       = view_under_console,
    .minimap_input_pressed    = minimap_input_pressed,
    .minimap_input_moved      = minimap_input_moved,
    .set_scroll_target_centre = set_scroll_target_centre,
};

constinit const SceneViewCalls scene_view_calls = {
    .narrow_scene_mask_for_zoom = narrow_scene_mask_for_zoom,
};

constinit const PresentViewCalls present_view_calls = {
    .game_render_view_image    = game_render_view_image,
    .camera_view               = camera_view,
    .clock_stamp_shown         = clock_stamp_shown,
    .set_rest_input_descriptor = set_rest_input_descriptor,
    .perf_count_present        = perf_count_present,
    .perf_step                 = perf_step,
    .current_view_width        = current_view_width,
};
