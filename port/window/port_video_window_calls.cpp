// The window's side of the screen's table of calls: each entry the routine of the same name.
#include "engine/video/video_window_calls.h"

#include "port/window/port_mouse.h"
#include "port/window/port_present.h"
#include "port/window/port_video.h"
#include "port/window/port_window.h"

// Constant-initialised: the entries are in place before any code of the game runs, start-up included.
constinit const VideoWindowCalls video_window_calls = {
    .presenter_exists              = presenter_exists,
    .gpu_presenter_active          = gpu_presenter_active,
    .set_present_suppressed        = set_present_suppressed,
    .set_frame_palette_and_present = set_frame_palette_and_present,
    .frame_pixels                  = frame_pixels,
    .set_frame_width               = set_frame_width,
    .frame_changed                 = frame_changed,
    .frame_change_count            = frame_change_count,
    .set_game_mouse_position       = set_game_mouse_position,
    .setup_video_window            = setup_video_window,
    .game_window_exists            = game_window_exists,
    .game_window_minimised         = game_window_minimised,
    .minimise_window               = minimise_window,
    .release_presenter_display     = release_presenter_display,
};
