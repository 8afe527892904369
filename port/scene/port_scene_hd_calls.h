// What the GPU scene asks of the HD renderer above it, once a frame before it draws: the hand-over that
// takes the primitives with HD art out of the recorded list, where the scene's drawing starts to count as
// drawn over the HD art, whether the HD pass reads the scene's planes after the marks, and whether it wants
// the classic frame with the primitives it took drawn in it. The HD renderer draws from what the scene
// records, so the scene never names it: it calls this table, which the HD renderer defines with its
// routines (each entry carries the routine's own name). The entries are constant from the start, and every
// call does exactly what the routine called by name did.
#pragma once

#include <cstdint>
#include <vector>

#include "port/scene/port_scene_recorder.h"

namespace plat::gpu {
struct CommandBuffer;
}

struct SceneHdCalls {
    // The hand-over: answers the primitives the GPU scene draws, uploading new art on `cb`
    // (port_hd_renderer.h).
    std::vector<PortScenePrim> (*prepare_hd_frame)(const PortSceneList& list, plat::gpu::CommandBuffer* cb);
    // The primitive after the last HD item of the last prepared frame (0 without items).
    uint32_t (*hd_over_from)();
    // The last prepared frame made HD items, so the HD pass reads the scene's planes after the marks.
    bool (*hd_takes_under_planes)();
    // The classic frame is wanted with the primitives the HD renderer took drawn in it (a fade).
    bool (*hd_wants_classic_frame)();
};

// Defined by the HD renderer (port/hd/port_hd_scene_calls.cpp).
extern const SceneHdCalls scene_hd_calls;
