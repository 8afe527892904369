// The creep layer: the swarm race's ground cover, kept in the map's tile grid itself. A creep tile holds a
// tile of group 1 (value AND 0x7FF0 equal to 0x10); the tile it replaced waits in a grid of its own so that
// it can come back when the creep recedes. Beside creep, non-creep tiles draw an edge picture chosen from the
// 3 x 3 neighbourhood.
//
// Creep spreads one tile at a time around a building, always onto the candidate with the most creep
// neighbours. Every choice comes from synchronised state (game_random, and for the tile variants a random
// source of the layer's own that is saved and hashed with the game), so every copy of a game grows the same
// creep. The edge bytes depend on what the local viewer sees and are kept out of the state hash.
#pragma once

#include <cstddef>
#include <cstdint>

struct GrpFrame;

struct CreepRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The rules of apply_creep_change, and the kinds of change the map hears of (creep_tile_changed in
// CreepRecede.h, which also answers for the edges whether a tile shows creep and whether it is hidden).
inline constexpr int kCreepAdd    = 0;
inline constexpr int kCreepRemove = 1;
inline constexpr int kCreepEdge   = 2;

// The order of every 3 x 3 walk: (dx, dy) with y growing downwards; entry 8 is the tile itself.
inline constexpr int8_t kCreepNeighbourDx[9] = {1, 0, -1, 1, -1, 1, 0, -1, 0};
inline constexpr int8_t kCreepNeighbourDy[9] = {1, 1, 1, 0, 0, -1, -1, -1, 0};

// init_creep_layer: allocates both grids for width x height tiles (freeing old ones) and loads the edge
// pictures of the ".grp" path (a missing file leaves creep without edge pictures); builds the edge tables
// once. The tileset loader calls it with the map's tile grid.
void init_creep_layer(uint16_t* tile_grid, int width, int height, const char* grp_path);
void free_creep_layer();

// get_creep_tile_grid / get_creep_flag_grid: the replaced-tile grid (width x height x 2 bytes) and the edge
// grid (width x height bytes), as saved games write them.
uint16_t* get_creep_tile_grid(size_t* size);
uint8_t*  get_creep_flag_grid(size_t* size);

// The layer's own random source for the tile variants: game state, seeded at set-up and saved.
void     seed_creep_random(uint32_t seed);
uint32_t creep_random_state();

// apply_creep_change: one rule on the tile; true (and the map told through creep_tile_changed) when it
// changed something.
bool apply_creep_change(int col, int row, int rule, uint32_t value);
void add_creep_at(int col, int row);
void remove_creep_at(int col, int row);
void refresh_creep_edges_around(int col, int row);
// refresh_creep_edge: the edge byte of one non-creep tile from its creep neighbours; 1 when done.
int refresh_creep_edge(int col, int row);

bool tile_value_is_creep(uint16_t value);
bool tile_is_creep(int col, int row);
int  creep_neighbour_count(int col, int row);

// draw_creep_edge_to_cache: the tile's edge picture (frame edge byte - 1) over its 32 x 32 pixels at a
// tile-cache ring position, offered to the GPU scene first. Nothing for a tile without an edge, a frame the
// pictures lack, or one that would reach past its tile or whose rows leave the file.
void draw_creep_edge_to_cache(int col, int row, uint32_t position);

// creep_edge_picture: the GRP frame record of edge picture `frame`, or null without pictures or past
// their count.
const GrpFrame* creep_edge_picture(int frame);

// creep_edge_shape / creep_edge_frame: the 512-entry and 128-entry edge tables.
uint8_t creep_edge_shape(int mask);
uint8_t creep_edge_frame(int shape);

// building_spreads_creep: the type makes creep (131 and 143 only once completed).
bool building_spreads_creep(int type, int completed);
// creep_area: the tile rectangle the building covers with creep, clipped to the map; 1 for the large area
// (the ellipse applies), 0 for the footprint.
int  creep_area(int type, int x, int y, int completed, CreepRect* out);
bool outside_creep_ellipse(int dx, int dy);
bool tile_in_creep_range(int col, int row, int type, int x, int y, int completed);

// spread_creep_step: creep on at most one more tile; 1 when added, 2 when not and some candidate carries a
// building, else 0.
int spread_creep_step(int type, int x, int y);
// spread_creep_for_building: creep under the footprint, then steps until one adds nothing; the last result.
int spread_creep_for_building(int type, int x, int y);

using CreepKeepTest    = int (*)(int col, int row, const CreepRect& support, int large);
using CreepSupportTest = int (*)(int col, int row, const CreepRect& pixels);
void remove_creep_in_area(int type, int x, int y, CreepKeepTest keep);
// creep_support_rect: the pixel rectangle a creep source must overlap to cover the tile.
CreepRect creep_support_rect(int col, int row);
int       ask_creep_support(int col, int row, CreepSupportTest test);
