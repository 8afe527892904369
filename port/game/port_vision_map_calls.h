// What the vision of the extended player slots asks of the map above it: the ground level at a map pixel,
// by which a unit's sight on the ground stops behind higher ground as the classic players' sight does. The
// vision never names the map; it calls this constant table, which the map defines
// (engine/map/vision_map_calls.cpp): a missing definition fails the link.
#pragma once

struct VisionMapCalls {
    // The ground level at a map pixel (0 low, 1 middle, 2 high); 0 off the map.
    int (*get_elevation_at)(int x, int y);
};

extern const VisionMapCalls vision_map_calls;
