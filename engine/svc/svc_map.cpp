/*
 * Holds the map's size, tile flags and terrain pointer for other code to read, starting empty
 * until a setter or direct write fills them. The repulse grid calls only report.
 */
#include "svc/svc_map.h"
#include "svc/svc_missing.h"

MapSize map_size = {};

// Pixel sizes are derived here, so set both through this call: 128 by 96 tiles gives 4096 by 3072
// pixels.
void set_map_size(uint16_t width_tiles, uint16_t height_tiles) {
    map_size.width_tiles   = width_tiles;
    map_size.height_tiles  = height_tiles;
    map_size.width_pixels  = static_cast<int32_t>(width_tiles) * 32;
    map_size.height_pixels = static_cast<int32_t>(height_tiles) * 32;
}

#include <cstdio>

std::vector<uint32_t> map_tile_flags;

// --- the pathfinder's block
// --------------------------------------------------------------------------------
namespace {
// Borrowed, not copied: the terrain must outlive its publication, or be replaced by null first.
const MapTerrain* published_terrain = nullptr;
}

void set_map_terrain(const MapTerrain* terrain) {
    published_terrain = terrain;
}

const MapTerrain* current_map_terrain() {
    if (published_terrain == nullptr) {
        svc_not_built("the map loader (no map has published its terrain)");
    }
    // Still null after the report, so callers must check it.
    return published_terrain;
}

// --- the tileset loader's block ----------------------------------------------------------------------------

void alloc_repulse_grid() {
    svc_not_built("alloc_repulse_grid");
}

void free_repulse_grid() {
    svc_not_built("free_repulse_grid");
}
