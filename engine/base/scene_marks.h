// What the drawing reads of the scene recorder's state (port/scene): whether the GPU draws the scene, whether
// a recording runs that it draws, and whether it shades the fog's light as well. The recorder notes them as
// its mode, its presenter, its GPU drawing and its recording change, so the terrain view, the tile cache's
// copy and the fog read them without asking it. As the game view's drawing begins (video/view_draw_events.h
// GameViewDrawStep `begun`) the recorder notes whether it began a recording of the view and whether the view
// is as its kept terrain was drawn from, and the view's redraw reads both right after. From these marks and
// the screen's game-view mask every folder that draws onto the screen, the sprites' blitters included, tells
// what of its drawing the GPU draws (screen_area_drawn_on_gpu) and leaves it out of its own picture. Nothing
// here is game state.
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

// screen_area_drawn_on_gpu: whether the GPU draws a drawing onto the screen over its pixels left..right x
// top..bottom (inclusive, clipped to the screen here), so that the engine leaves it out of its own picture:
// never while the GPU draws no recording onto the screen; always while the recorder records the zoomed render
// view (what is drawn into its buffer is the view's) and for a drawing of which nothing lies on the screen;
// else where the game view's mask (base/screen.h screen_view_mask) holds every pixel of it (without a mask of
// the screen's width, where it lies above the view's last row). The presenter shows the GPU's pixels only
// under the view mask and the screen's own everywhere else, so whatever reaches past the game view (the
// console, the dialogs, a sprite under the console's edge) is drawn by the processor as well. The screen,
// the sprites' blitters and the scene recorder alike read it.
bool screen_area_drawn_on_gpu(int64_t left, int64_t top, int64_t right, int64_t bottom);
