// Terrain rings: which tile lies where in the view, for the GPU's own terrain drawing.
//
// The GPU draws the terrain from the tileset's megatiles and mini-tiles; per frame it needs only which tile
// each cell of the view holds. A ring keeps one cell per tile of the view, addressed by map tile
// coordinates modulo the ring's size, so that a scroll rewrites only the cells that came into view, and it
// keeps the range of cells changed since the GPU last took it. The normal view's ring is written by the
// engine's terrain draw; the render view's ring (a zoomed or widened view) is filled from the map's tiles.
//
// The pass-keep check (VANTRELL_PASS_KEEP_CHECK set): a pass that would keep what it drew before redraws
// anyway and logs what would have changed to "vantrell_pass_keep.log" in the data folder.
#pragma once

#include "engine/base/pass_keep_check.h"  // the check of the kept passes, which the rings take part in

#include <cstdint>
#include <vector>

struct GrpFrame;

// One ring cell, uploaded as is (`Slot`).
struct PortSceneSlot {
    uint32_t mtx;        // the map's tile word: megatile in bits 0-14, bit 15 a creep edge; 0 below the map
    uint32_t tile;       // column | row << 16; 0xFFFFFFFF for an empty cell
    int32_t  edge;       // image id of the creep edge frame, -1 none
    uint32_t edgeFrame;  // with an edge: 0x80000000 | y offset << 16 | x offset << 8 | edge index
};
static_assert(sizeof(PortSceneSlot) == 16);

inline constexpr PortSceneSlot kEmptySceneSlot = {0, 0xFFFFFFFFu, -1, 0};

// record_scene_tile: a terrain tile drawn at (column, row) with its tile word; the drawing answer.
bool record_scene_tile(uint32_t tile_word, int column, int row);
// record_scene_tile_edge: the creep edge frame (entry `edge_index` of the edge table) over a tile.
bool record_scene_tile_edge(int column, int row, const GrpFrame* frame, int edge_index);
// scene_ring_cell: the current ring's cell of a tile (grown to the view, its changed range widened); null
// for negative coordinates.
PortSceneSlot* scene_ring_cell(int column, int row);
// set_ring_size: the ring's size in tiles (the view's); its address tables follow.
void set_ring_size(int width, int height);
int  scene_ring_width();
int  scene_ring_height();
// scene_ring: the ring of the normal view (0) or the render view (1), its cells and changed range.
struct PortSceneRing {
    std::vector<PortSceneSlot> cells;
    uint64_t                   dirty_first = ~0ull;
    uint64_t                   dirty_end   = 0;
};
PortSceneRing& scene_ring(int index);
int            current_scene_ring();
// scene_view_unchanged: true when nothing that shapes the terrain view changed since the last call.
bool scene_view_unchanged();
// set_render_view_tiles: the render view's origin in map pixels and its size in tiles (its preparation).
void set_render_view_tiles(int origin_x, int origin_y, int width, int height);
// set_render_view_camera: the render view's exact origin on the map (map pixels, not rounded to the buffer's
// tiles) and its scale (map pixels per screen pixel), from which the screen samples the render view.
void set_render_view_camera(double origin_x, double origin_y, double scale);
// render_view_placement: the render view's buffer origin in map pixels and the camera set above.
void render_view_placement(int* buffer_x, int* buffer_y, double* camera_x, double* camera_y, double* scale);
// render_view_source: the pixel of the render view's buffer (of `size` pixels from `buffer_origin` on the
// map) that screen pixel `i` of a column or row shows: floor((i + 0.5) x scale + camera) - buffer_origin, in
// double precision, held inside [0, size - 1]. The engine's resample and the GPU's HUD pass both sample by
// it.
int32_t render_view_source(int i, double scale, double camera, int32_t buffer_origin, int32_t size);

void begin_render_view_scene();
void end_render_view_scene();
bool render_view_scene_active();
// refresh_render_view_ring: the render view's ring from the map's tiles; true when it took care of the
// render view's terrain.
bool refresh_render_view_ring();
// reset_scene_tileset: at every tileset load (when the scene mode is set): counts of megatiles and
// mini-tiles in use, new serials, empty images and an empty, whole-changed normal ring.
void     reset_scene_tileset();
int32_t  scene_megatile_count();  // -1 until a tileset was counted
int32_t  scene_minitile_count();
uint32_t scene_tileset_serial();
uint32_t scene_ring_serial();
