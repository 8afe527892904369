// What the drawing reads of the scene recorder's state (port/scene): whether the GPU draws the scene, whether
// a recording runs that it draws, and whether it shades the fog's light as well. The recorder notes them as
// its mode, its presenter, its GPU drawing and its recording change, so the terrain view, the tile cache's
// copy and the fog read them without asking it. As the game view's drawing begins (video/view_draw_events.h
// GameViewDrawStep `begun`) the recorder notes whether it began a recording of the view and whether the view
// is as its kept terrain was drawn from, and the view's redraw reads both right after. Nothing here is game
// state.
#pragma once

#include "base/screen.h"

struct SceneMarks {
    // The recorder's mode draws a scene and the GPU draws it (GPU drawing on, the presenter active).
    bool scene_on_gpu = false;
    // As scene_on_gpu, while a recording runs.
    bool recording_on_gpu = false;
    // While the GPU draws a recording with its fog light: the processor leaves the view's uncovered rows'
    // light to it.
    bool fog_light_on_gpu = false;
    // The recorder records the zoomed render view's scene: what is drawn into the view's buffer is the
    // view's, all of it drawn on the GPU (video/vidblit.h screen_area_drawn_on_gpu).
    bool render_view_recorded = false;
    // The recorder began a recording as the game view's drawing began (its mode set, the presenter active,
    // the tileset known): the view's redraw draws the whole view into it.
    bool view_recording_begun = false;
    // While the GPU draws the scene: the view is as the recorder's kept terrain was drawn from (the frame,
    // the vision, the view's place and size, the map's grids and the replay's shown players), so its tiles
    // need not be drawn again; the recorder keeps the view anew when it differs. False while the GPU draws
    // none.
    bool view_as_kept_terrain = false;
};
extern SceneMarks scene_marks;

// The drawing goes onto the screen's own bitmap, the frame the GPU composes: a draw into another bitmap (a
// dialog's own picture) is not part of it.
inline bool drawing_onto_screen() {
    return current_surface == &screen_bitmap && screen_bitmap.data != nullptr && screen_bitmap.width > 0;
}

// What is drawn onto the screen now the GPU draws from the recording, so the engine leaves it out of its own
// picture.
inline bool screen_drawing_on_gpu() {
    return scene_marks.recording_on_gpu && drawing_onto_screen();
}
