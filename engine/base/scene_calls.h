// What the engine's drawing asks of the scene recorder and hands it: each picture, glyph, line and fog grid
// it draws, and where a game view's recording begins, so that the GPU can draw the same scene. The recorder
// is the modern layer's (port/scene), above every folder that draws, so those folders never name it: they
// call this table, which the recorder defines with its routines (each entry carries the routine's own name).
// The entries are constant from the start. A `record_` entry answers true when the recorder took the drawing,
// which the engine then leaves out of its own picture; nothing here is game state. The ends of the view's
// stages and of the screen's layers, a tileset's load and each terrain tile and creep edge drawn the recorder
// hears as the drawing's events (video/view_draw_events.h, video/screen_events.h, map/map_events.h), and the
// image whose frame is drawn and a picture block freed as the sprites' (sprites/sprite_draw_events.h); the
// tiles drawn and the view's vision serial the terrain view keeps (map/terrain_view.h). A star picture of the
// star field the recorder hears as the map's event too, and the field reads in base/scene_marks.h whether
// the GPU draws it.
#pragma once

#include <cstdint>

struct FrameRect;
struct GrpFrame;

struct SceneCalls {
    // --- frame control
    // begin_scene: a recording starts (the mode set, the presenter active, the tileset known): true, and the
    // engine redraws the whole game view. Whether the GPU draws the scene, a recording and the fog's light
    // the recorder notes in base/scene_marks.h.
    bool (*begin_scene)();

    // --- the terrain (the tiles and the creep's edges drawn the recorder hears as the map's events,
    // map/map_events.h)
    bool (*scene_view_unchanged)();
    bool (*record_scene_fog)(const uint8_t* light_grid, int pitch, uint32_t size, uint32_t first_cell,
                             const uint8_t* fog_tables, const uint8_t* coarse, int coarse_pitch,
                             int ring_width, int ring_height, const uint8_t* light_ramp);

    // --- pictures, glyphs, bitmaps and lines
    bool (*record_scene_draw)(int kind, int x, int y, const GrpFrame* frame, const FrameRect* rect,
                              const uint8_t* table, uint32_t table_length, uint32_t param);
    bool (*record_scene_cloak)(int x, int y, const GrpFrame* frame, const FrameRect* rect,
                               const uint8_t* remap, const uint8_t* brightness, int level, bool mirrored);
    bool (*record_scene_glyph)(uint8_t* destination, const uint8_t* runs, int width, int height, int row_skip,
                               const uint8_t* colours);
    bool (*record_scene_bitmap)(uint8_t* destination, const uint8_t* source, int width, int height,
                                int destination_pitch, int source_pitch, const uint8_t* table, int mode);
    bool (*record_scene_line)(uint8_t* first, int count, int step, uint8_t colour);
};
extern const SceneCalls scene_calls;
