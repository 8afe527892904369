#include "svc/svc_map.h"

#include "svc/svc_missing.h"

MapSize map_size = {};

void set_map_size(uint16_t width_tiles, uint16_t height_tiles) {
    map_size.width_tiles   = width_tiles;
    map_size.height_tiles  = height_tiles;
    map_size.width_pixels  = static_cast<int32_t>(width_tiles) * 32;
    map_size.height_pixels = static_cast<int32_t>(height_tiles) * 32;
}

std::vector<uint32_t> map_tile_flags;
uint8_t               local_vision_mask      = 0;
uint8_t               replay_viewer_mask     = 0;
bool                  replay_viewers_see_all = false;

bool sprite_rect_vision(int, int, int, int, bool, uint8_t*, VisionMask128*) {
    // Classic games have no extended grids, so they never answer; only extended games are missing here.
    return false;
}

void set_sprite_vision_mask128(CSprite*, const VisionMask128&) {
    svc_not_built("set_sprite_vision_mask128");
}

bool tile_visible_to_viewers(int, int) {
    svc_not_built("tile_visible_to_viewers");
    return false;
}

bool tile_explored_by_viewers(int, int) {
    svc_not_built("tile_explored_by_viewers");
    return false;
}

// --- the pathfinder's block
// --------------------------------------------------------------------------------
namespace {
const MapTerrain* published_terrain = nullptr;
}

void set_map_terrain(const MapTerrain* terrain) {
    published_terrain = terrain;
}

const MapTerrain* current_map_terrain() {
    if (published_terrain == nullptr) {
        svc_not_built("the map loader (no map has published its terrain)");
    }
    return published_terrain;
}

void toggle_terrain_view() {
    svc_not_built("toggle_terrain_view");
}

// --- the tileset loader's block ----------------------------------------------------------------------------

void start_creep_layer(uint16_t*, int, int, const char*) {
    svc_not_built("start_creep_layer");
}

void free_creep_layer() {
    svc_not_built("free_creep_layer");
}

void reset_creep_recession() {
    svc_not_built("reset_creep_recession");
}

void reset_terrain_view() {
    svc_not_built("reset_terrain_view");
}

void alloc_repulse_grid() {
    svc_not_built("alloc_repulse_grid");
}

void free_repulse_grid() {
    svc_not_built("free_repulse_grid");
}
