// The HD renderer's side of the GPU scene's table of calls: the entry the routine of the same name.
#include "port/scene/port_scene_hd_calls.h"

#include "port/hd/port_hd_renderer.h"

// Constant-initialised: the entries are in place before any code of the program runs, start-up included.
constinit const SceneHdCalls scene_hd_calls = {
    .prepare_hd_frame = prepare_hd_frame,
};
