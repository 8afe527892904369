#include "engine/svc/svc_map.h"

MapSize map_size = {};

void set_map_size(uint16_t width_tiles, uint16_t height_tiles) {
    map_size.width_tiles   = width_tiles;
    map_size.height_tiles  = height_tiles;
    map_size.width_pixels  = static_cast<int32_t>(width_tiles) * 32;
    map_size.height_pixels = static_cast<int32_t>(height_tiles) * 32;
}
