// The window's side of the scene's table of calls: each entry the routine of the same name.
#include "port/scene/port_scene_window_calls.h"

#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"

// Constant-initialised: the entries are in place before any code of the game runs, start-up included.
constinit const SceneWindowCalls scene_window_calls = {
    .frame_size        = frame_size,
    .set_frame_width   = set_frame_width,
    .clear_cover_mask  = clear_cover_mask,
    .cover_from_bitmap = cover_from_bitmap,
    .write_render_log  = write_render_log,
};
