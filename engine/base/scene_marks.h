// What the drawing reads of the scene recorder's state (port/scene): whether the GPU draws the scene, whether
// a recording runs that it draws, and whether it shades the fog's light as well. The recorder notes them as
// its mode, its presenter, its GPU drawing and its recording change, so the terrain view, the tile cache's
// copy and the fog read them without asking it. Nothing here is game state.
#pragma once

struct SceneMarks {
    // The recorder's mode draws a scene and the GPU draws it (GPU drawing on, the presenter active).
    bool scene_on_gpu = false;
    // As scene_on_gpu, while a recording runs.
    bool recording_on_gpu = false;
    // While the GPU draws a recording with its fog light: the processor leaves the view's uncovered rows'
    // light to it.
    bool fog_light_on_gpu = false;
};
extern SceneMarks scene_marks;
