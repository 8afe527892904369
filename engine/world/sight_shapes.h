// The sight shapes: for each sight range, the tiles a unit's sight covers as nodes that walk outward from
// the unit's tile, each node naming the one or two nodes one ring inwards through which the sight must pass.
// Both the classic players' sight (map/los) and the extended players' (port/game/port_vision) walk them, so
// they sit below both; the map builds them for its width when it loads.
#pragma once

#include <cstdint>

struct SightNode {
    SightNode* parent_a;
    SightNode* parent_b;     // the same as parent_a when the node has one parent
    int32_t    tile_offset;  // dx + dy x map width
    uint32_t   result;       // the tile word after the last ground reveal, 0xFF when not revealed
    int8_t     dx;
    int8_t     dy;
    uint8_t    parent_count;  // 0 for the centre
};

struct SightShape {
    int32_t    width;
    int32_t    height;
    int32_t    inner_width;
    int32_t    inner_height;
    int32_t    inner_count;
    int32_t    extra_count;
    int32_t    map_width;  // the width the nodes' tile offsets were reckoned for
    SightNode* nodes;      // inner_count + extra_count, the centre first, then ring by ring
};

inline constexpr int kSightShapeCount = 12;

// One shape per sight range 0..11, built for the current map's width by init_fog_data.
extern SightShape sight_shapes[kSightShapeCount];

void build_sight_shapes(SightShape* shapes, int count, int map_width);
void free_sight_shapes(SightShape* shapes, int count);
