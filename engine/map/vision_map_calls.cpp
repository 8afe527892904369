// The map's side of the extended players' vision's table of calls: the ground level at a map pixel.
#include "map/Gamemap.h"
#include "port/game/port_vision_map_calls.h"

constinit const VisionMapCalls vision_map_calls = {
    .get_elevation_at = get_elevation_at,
};
