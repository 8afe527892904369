// The recorder's side of the engine's table of scene calls: each entry the routine of the same name.
#include "engine/base/scene_calls.h"

#include "port/scene/port_scene_recorder.h"
#include "port/scene/port_terrain_rings.h"

// Constant-initialised: the entries are in place before any of the engine's code draws, start-up included.
constinit const SceneCalls scene_calls = {
    .begin_scene               = begin_scene,
    .end_scene_view            = end_scene_view,
    .scene_after_terrain       = scene_after_terrain,
    .scene_after_sprites       = scene_after_sprites,
    .finish_scene_frame        = finish_scene_frame,
    .scene_on_gpu              = scene_on_gpu,
    .scene_recording_on_gpu    = scene_recording_on_gpu,
    .reset_scene_tileset       = reset_scene_tileset,
    .record_scene_tile         = record_scene_tile,
    .record_scene_tile_edge    = record_scene_tile_edge,
    .scene_tile_count          = scene_tile_count,
    .scene_view_unchanged      = scene_view_unchanged,
    .scene_vision_serial       = scene_vision_serial,
    .gpu_fog_light_on          = gpu_fog_light_on,
    .record_scene_fog          = record_scene_fog,
    .record_scene_star_picture = record_scene_star_picture,
    .set_scene_source          = set_scene_source,
    .forget_scene_picture      = forget_scene_picture,
    .record_scene_draw         = record_scene_draw,
    .record_scene_cloak        = record_scene_cloak,
    .record_scene_glyph        = record_scene_glyph,
    .record_scene_bitmap       = record_scene_bitmap,
    .record_scene_line         = record_scene_line,
};
