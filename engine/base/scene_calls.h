// What the sprites' drawing hands the scene recorder and asks of it: each picture it draws, so that the GPU
// can draw the same scene. The recorder is the modern layer's (port/scene), above every folder that draws, so
// those folders never name it: they call this table, which the recorder defines with its routines (each entry
// carries the routine's own name). The entries are constant from the start. A `record_` entry answers true
// when the recorder took the drawing and the GPU draws it, which the sprites then leave out of their own
// picture; nothing here is game state. Where a drawing lies against the game view's mask is the screen's
// (video/vidblit.h screen_area_drawn_on_gpu), above the sprites, and the recorder answers with it. The
// beginning of the view's drawing, the ends of its stages and of the screen's layers, the screen's bitmaps
// copied, lines filled and glyphs drawn, a tileset's load, each terrain tile, creep edge and star picture
// drawn and the view's fog the recorder hears as the drawing's events (video/view_draw_events.h,
// video/screen_events.h, map/map_events.h), and the image whose frame is drawn and a picture block freed as
// the sprites' (sprites/sprite_draw_events.h); the tiles drawn and the view's vision serial the terrain view
// keeps (map/terrain_view.h). Whether the GPU draws the scene, a recording, the fog's light and the zoomed
// render view, whether a recording of the view began and whether the view is as the recorder's kept terrain
// the recorder notes in base/scene_marks.h, where the view's redraw, the screen, the star field and the fog
// read them.
#pragma once

#include <cstdint>

struct FrameRect;
struct GrpFrame;

struct SceneCalls {
    // --- the sprites' pictures
    bool (*record_scene_draw)(int kind, int x, int y, const GrpFrame* frame, const FrameRect* rect,
                              const uint8_t* table, uint32_t table_length, uint32_t param);
    bool (*record_scene_cloak)(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                               const uint8_t* remap, const uint8_t* brightness, int level, bool mirrored);
};
extern const SceneCalls scene_calls;
