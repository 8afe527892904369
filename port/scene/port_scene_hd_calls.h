// The GPU scene's hand-over to the HD renderer above it, once a frame before it draws: the HD renderer takes
// the primitives with HD art out of the recorded list and answers the ones the scene draws, deciding from
// the art it holds and its settings at that moment, and uploading new art as it answers. The HD renderer
// draws from what the scene records, so the scene never names it: it calls this table, which the HD renderer
// defines with its routine (the entry carries the routine's own name); the entry is constant from the start.
//
// As it answers, the HD renderer leaves in the scene's record what the scene draws by: where the scene's
// drawing starts to count as drawn over the HD art, whether the HD pass reads the scene's planes after the
// marks, and whether it wants the classic frame with the primitives it took drawn in it.
#pragma once

#include <cstdint>
#include <vector>

#include "port/scene/port_scene_passes.h"
#include "port/scene/port_scene_recorder.h"

namespace plat::gpu {
struct CommandBuffer;
}

struct SceneHdCalls {
    // The hand-over: answers the primitives the GPU scene draws, uploading new art on `cb`
    // (port_hd_renderer.h).
    std::vector<PortScenePrim> (*prepare_hd_frame)(const PortSceneList& list, plat::gpu::CommandBuffer* cb);
};

// Defined by the HD renderer (port/hd/port_hd_scene_calls.cpp).
extern const SceneHdCalls scene_hd_calls;

// What the last hand-over left for the scene's drawing, set by the HD renderer each time it prepares a frame.
struct SceneHdFrame {
    // marks.over_from: the primitive after the last HD item (0 without items); marks.under_planes: the
    // frame made HD items, so the HD pass reads the scene's planes after the marks.
    SceneMarks marks;
    // The classic frame is wanted with the primitives the HD renderer took drawn in it (a fade).
    bool wants_classic_frame = false;
};

SceneHdFrame& scene_hd_frame();
