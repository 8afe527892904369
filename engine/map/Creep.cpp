/*
 * Keeps the creep on the map's tile grid and grows, removes and outlines it. Tile and edge changes
 * go through apply_creep_change, which writes the grid and then tells the map through
 * creep_tile_changed; the add and remove helpers then refresh the nine edges around, unless the
 * tile is hidden from the viewer. Spreading collects the free tiles that touch creep, picks one
 * and repeats until a step adds nothing. The state sits in the single layer object, so
 * init_creep_layer must run before creep can be placed.
 */
#include "map/Creep.h"

#include <vector>

#include "base/frame_counter.h"
#include "base/game_random.h"
#include "base/state_regions.h"
#include "map/CreepRecede.h"
#include "map/map_events.h"
#include "map/tile_cache.h"
#include "port/base/port_alloc.h"
#include "port/svc/svc_presenter.h"
#include "sprites/group.h"
#include "sprites/grp.h"
#include "sprites/sprite_draw_events.h"
#include "sprites/unit_links.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/record/mod_counterparts.h"
#include "world/map_state.h"

namespace {

struct CreepLayer {
    uint16_t*             tiles  = nullptr;  // the map's tile grid, not ours
    int                   width  = 0;
    int                   height = 0;
    // 0 means no tile is kept here, so the value doubles as the mark that there is nothing to take
    // back.
    std::vector<uint16_t> replaced;
    // 0 for no edge, otherwise the picture's frame number plus 1.
    std::vector<uint8_t>  edges;
    // Owned by the layer and freed in free_creep_layer; null when the pictures could not be
    // loaded.
    void*                 pictures = nullptr;
    uint32_t              random   = 0;
};

CreepLayer layer;

// What creep leaves behind changes during play and a rewind must give it back with the tile grid: the tiles
// the creep replaced, the edge bytes and the variants' random source. Without them a game played again
// after a rewind grows other creep tiles than the first time.
void replaced_tiles_span(void** start, uint64_t* bytes) {
    *start = layer.replaced.data();
    *bytes = layer.replaced.size() * sizeof(uint16_t);
}
void edge_bytes_span(void** start, uint64_t* bytes) {
    *start = layer.edges.data();
    *bytes = layer.edges.size();
}
// The two grids are registered through functions because init_creep_layer gives them new storage
// and a new size; random has a fixed address and is registered directly.
[[maybe_unused]] const bool creep_kept = register_state_source(&replaced_tiles_span) &&
                                         register_state_source(&edge_bytes_span) &&
                                         register_state_region(&layer.random, sizeof layer.random);

uint8_t edge_shape[512];
uint8_t edge_frame[128];
bool    tables_built = false;

// A spread step keeps its candidates in these fixed buckets, one per count of creep neighbours. The large
// area holds at most 21 x 13 tiles, so a bucket of 240 overflows only when nearly the whole area waits with
// the same count; the extra candidates are left for a later step, which keeps the choice deterministic.
constexpr int kBucketRoom = 240;
struct SpreadBucket {
    int     count;
    int16_t col[kBucketRoom];
    int16_t row[kBucketRoom];
};
SpreadBucket buckets[8];

// The index is a nine-bit mask: bit n is set when neighbour n of the 3 x 3 order holds creep, bit
// 8 for the tile itself. A neighbour at a side sets shape bits alone; a corner counts only
// together with the creep above or below the tile. Creep on the left alone, mask 0x10, gives shape
// 0x09; on left and right, mask 0x18, it gives 0x2D, and 0x40 joins to make 0x6D.
void build_edge_tables() {
    for (int m = 0; m < 512; ++m) {
        if (m & 0x100) {
            edge_shape[m] = 127;
            continue;
        }
        auto    has = [m](int n) { return (m >> n) & 1; };
        uint8_t s   = 0;
        if (has(4))
            s |= 0x09;
        if (has(3))
            s |= 0x24;
        if (has(6))
            s |= 0x02;
        if (has(1))
            s |= 0x10;
        if (has(6) && has(7))
            s |= 0x01;
        if (has(5) && has(6))
            s |= 0x04;
        if (has(1) && has(2))
            s |= 0x08;
        if (has(0) && has(1))
            s |= 0x20;
        if ((s & 0x21) == 0x21 || (s & 0x0C) == 0x0C) {
            s |= 0x40;
        }
        edge_shape[m] = s;
    }
    // Only shapes that some mask produces get a frame number, counted upwards from 0. Shape 0
    // takes number 0, which the edge grid reads as no edge; creep above alone, shape 0x02, is the
    // next to occur and takes 1, drawn as picture 0.
    bool seen[128] = {};
    for (int m = 0; m < 512; ++m) {
        seen[edge_shape[m]] = true;
    }
    uint8_t next = 0;
    for (int v = 0; v < 128; ++v) {
        edge_frame[v] = seen[v] ? next++ : 0;
    }
    tables_built = true;
}

bool inside(int col, int row) {
    return col >= 0 && row >= 0 && col < layer.width && row < layer.height;
}

size_t cell(int col, int row) {
    return static_cast<size_t>(row) * layer.width + col;
}

// The classic game drew the variants from a random sequence no copy kept in step; this one is game state.
int next_creep_random() {
    layer.random = layer.random * 1103515245u + 12345u;
    return static_cast<int>((layer.random >> 16) & 0x7FFF);
}

// In both branches about 4 in 100 tiles get a variant from 6 to 12 and the rest one from 0 to 5.
// The extended game hashes the position and frame number and leaves the layer's random source
// untouched; the other branch takes two draws each time, so an extra call would shift the variants
// that follow.
uint32_t creep_variant(int col, int row) {
    if (game_is_extended()) {
        uint32_t h = (uint32_t(col) * 0x9E3779B1u) ^ (game_frame_count() * 0xC2B2AE3Du) ^
                     (uint32_t(row) * 0x85EBCA77u);
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        h *= 0x297A2D39u;
        h ^= h >> 15;
        return (h % 100 < 4) ? (h >> 8) % 7 + 6 : (h >> 8) % 6;
    }
    if (next_creep_random() % 100 < 4) {
        return next_creep_random() % 7 + 6;
    }
    return next_creep_random() % 6;
}

bool in_large_area_ellipse(int col, int row, int x, int y) {
    return !outside_creep_ellipse(col * 32 + 16 - x, row * 32 + 16 - y);
}

// A box of 128 x 96 pixels at (320, 208) gives left 10 - 2 = 8, top 6 - 1 = 5, right 11 and bottom
// 7; both ends belong to the rectangle.
void footprint_rect(int type, int x, int y, CreepRect* out) {
    UnitPlacementBox box = unit_placement_box(type);
    out->left            = x / 32 - box.width / 64;
    out->top             = y / 32 - box.height / 64;
    out->right           = out->left + box.width / 32 - 1;
    out->bottom          = out->top + box.height / 32 - 1;
}

}  // namespace

void init_creep_layer(uint16_t* tile_grid, int width, int height, const char* grp_path) {
    free_creep_layer();
    if (!tables_built) {
        build_edge_tables();
    }
    layer.tiles  = tile_grid;
    layer.width  = width;
    layer.height = height;
    layer.replaced.assign(static_cast<size_t>(width) * height, 0);
    note_map_grid_rewritten(kMapGridCreep);
    layer.edges.assign(static_cast<size_t>(width) * height, 0);
    std::vector<uint8_t> file;
    if (grp_path != nullptr && load_game_file_bytes(grp_path, &file, nullptr) && !file.empty()) {
        layer.pictures = widen_grp_bytes(file.data(), file.size());
    }
}

void free_creep_layer() {
    layer.replaced = {};
    note_map_grid_rewritten(kMapGridCreep);
    layer.edges = {};
    if (layer.pictures != nullptr) {
        picture_block_freed.raise({layer.pictures});
        kovel_free(layer.pictures, "Creep", __LINE__, 0);
    }
    layer.pictures = nullptr;
    layer.tiles    = nullptr;
    layer.width    = 0;
    layer.height   = 0;
}

const GrpFrame* creep_edge_picture(int frame) {
    const auto* grp = static_cast<const GrpHeader*>(layer.pictures);
    if (grp == nullptr || frame < 0 || frame >= grp_frame_count(grp)) {
        return nullptr;
    }
    return &grp_frames(grp)[frame];
}

void draw_creep_edge_to_cache(int col, int row, uint32_t position) {
    if (!inside(col, row) || layer.edges[cell(col, row)] == 0) {
        return;
    }
    const int frame = layer.edges[cell(col, row)] - 1;
    // Into the cache as well when the GPU draws the edge: the view's covered rows are copied from it.
    creep_edge_drawn.raise({col, row, creep_edge_picture(frame), frame});
    if (layer.pictures == nullptr || tile_cache.buffer == nullptr || tile_cache.size == 0) {
        return;
    }
    // The edge pictures come with the tileset, and a mod's may be damaged: each pixel is placed through
    // the ring, and only inside its own tile.
    const auto*          grp = static_cast<const GrpHeader*>(layer.pictures);
    GrpFrame             record;
    uint16_t             width  = 0;
    uint16_t             height = 0;
    std::vector<int16_t> pixels;
    if (frame >= grp_frame_count(grp) || !grp_frame_info(grp, frame, &record, &width, &height) ||
        !grp_decode_frame(grp, frame, &pixels)) {
        return;
    }
    for (int y = 0; y < record.height; ++y) {
        const int ty = record.y + y;
        for (int x = 0; x < record.width; ++x) {
            const int     tx = record.x + x;
            const int16_t v  = pixels[static_cast<size_t>(y) * record.width + x];
            if (v < 0 || tx >= 32 || ty >= 32) {
                continue;
            }
            // A tile that starts near the end of the ring continues at its beginning: position
            // 1000 plus 30 in a ring of 1024 lands on 6. The sum is made in 64 bits so that it
            // does not wrap before the modulo.
            const uint64_t at = (static_cast<uint64_t>(position) +
                                 static_cast<uint64_t>(ty) * tile_cache.pitch + static_cast<uint64_t>(tx)) %
                                tile_cache.size;
            tile_cache.buffer[at] = static_cast<uint8_t>(v);
        }
    }
}

// The size is in bytes, not tiles, and the pointer lasts only until the next init_creep_layer or
// free_creep_layer.
uint16_t* get_creep_tile_grid(size_t* size) {
    *size = layer.replaced.size() * 2;
    return layer.replaced.data();
}

uint8_t* get_creep_flag_grid(size_t* size) {
    *size = layer.edges.size();
    return layer.edges.data();
}

void seed_creep_random(uint32_t seed) {
    layer.random = seed;
}

uint32_t creep_random_state() {
    return layer.random;
}

bool apply_creep_change(int col, int row, int rule, uint32_t value) {
    if (!inside(col, row) || layer.tiles == nullptr) {
        return false;
    }
    size_t    i    = cell(col, row);
    uint16_t& tile = layer.tiles[i];
    switch (rule) {
        case kCreepAdd:
            // Adding creep over creep keeps the tile saved the first time; saving the current one
            // would lose the ground for good. The variant is still drawn anew.
            if (layer.replaced[i] == 0) {
                layer.replaced[i] = tile;
            }
            // 16 is the first tile of group 1 and the variants run to 12, so the value stays
            // within 16 to 28.
            tile = static_cast<uint16_t>(16 + creep_variant(col, row));
            break;
        case kCreepRemove:
            if (layer.replaced[i] == 0) {
                return false;
            }
            tile              = layer.replaced[i];
            layer.replaced[i] = 0;
            break;
        case kCreepEdge:
            layer.edges[i] = edge_frame[edge_shape[value & 0xFF]];
            break;
        default:
            return false;
    }
    if (rule != kCreepEdge) {
        note_map_rect_written(kMapGridTiles, col, row, col, row);
        note_map_rect_written(kMapGridCreep, col, row, col, row);
    }
    // The call comes after the grid is written, since the map counts creep neighbours anew from
    // it.
    creep_tile_changed(col, row, rule, tile);
    return true;
}

void add_creep_at(int col, int row) {
    apply_creep_change(col, row, kCreepAdd, 0);
    if (!creep_tile_hidden(col, row)) {
        refresh_creep_edges_around(col, row);
    }
}

void remove_creep_at(int col, int row) {
    apply_creep_change(col, row, kCreepRemove, 0);
    if (!creep_tile_hidden(col, row)) {
        refresh_creep_edges_around(col, row);
    }
}

// Entry 8 is included, so a tile that just lost its creep gets an edge of its own. A 0 comes only
// from a refused change and ends the walk.
void refresh_creep_edges_around(int col, int row) {
    for (int n = 0; n < 9; ++n) {
        if (refresh_creep_edge(col + kCreepNeighbourDx[n], row + kCreepNeighbourDy[n]) == 0) {
            return;
        }
    }
}

int refresh_creep_edge(int col, int row) {
    if (!inside(col, row)) {
        // A neighbour outside the map has no edge to draw; the walk goes on.
        return 1;
    }
    // Goes by the creep the viewer is shown, not by the tile grid, so an edge does not reveal a
    // change on a hidden tile. A tile showing creep keeps its old edge byte.
    if (creep_shown_at(col, row)) {
        return 1;
    }
    uint32_t mask = 0;
    for (int n = 0; n < 8; ++n) {
        int c = col + kCreepNeighbourDx[n];
        int r = row + kCreepNeighbourDy[n];
        if (inside(c, r) && creep_shown_at(c, r)) {
            mask |= 1u << n;
        }
    }
    return apply_creep_change(col, row, kCreepEdge, mask) ? 1 : 0;
}

bool tile_value_is_creep(uint16_t value) {
    return (value & 0x7FF0) == 0x10;
}

bool tile_is_creep(int col, int row) {
    return inside(col, row) && layer.tiles != nullptr && tile_value_is_creep(layer.tiles[cell(col, row)]);
}

int creep_neighbour_count(int col, int row) {
    int count = 0;
    for (int n = 0; n < 8; ++n) {
        if (tile_is_creep(col + kCreepNeighbourDx[n], row + kCreepNeighbourDy[n])) {
            ++count;
        }
    }
    return count;
}

uint8_t creep_edge_shape(int mask) {
    if (!tables_built) {
        build_edge_tables();
    }
    return edge_shape[mask & 0x1FF];
}

uint8_t creep_edge_frame(int shape) {
    if (!tables_built) {
        build_edge_tables();
    }
    return edge_frame[shape & 0x7F];
}

bool building_spreads_creep(int type, int completed) {
    // A mod building makes creep like the classic building it counts as.
    switch (mod_creep_building(type)) {
        case 132:
        case 133:
        case 144:
        case 146:
            return true;
        case 131:
        case 143:
            return completed != 0;
        default:
            return false;
    }
}

int creep_area(int type, int x, int y, int completed, CreepRect* out) {
    int result = 0;
    if (building_spreads_creep(type, completed)) {
        // At (1000, 1000) this spans columns 21 to 41 and rows 25 to 37, which is the 21 x 13
        // limit the spread buckets count on.
        out->left   = (x - 320) / 32;
        out->right  = (x + 320) / 32;
        out->top    = (y - 200) / 32;
        out->bottom = (y + 200) / 32;
        result      = 1;
    } else {
        footprint_rect(type, x, y, out);
    }
    if (out->left < 0)
        out->left = 0;
    if (out->top < 0)
        out->top = 0;
    if (out->right >= layer.width)
        out->right = layer.width - 1;
    if (out->bottom >= layer.height)
        out->bottom = layer.height - 1;
    return result;
}

// The half axes are 320 and 200 pixels and the rim counts as inside: 100 * 320 * 320 and 256 * 200
// * 200 both equal 10240000. The 64-bit products matter, as an offset of 8192 pixels already gives
// 6.7 billion.
bool outside_creep_ellipse(int dx, int dy) {
    int64_t x = dx;
    int64_t y = dy;
    return 100 * x * x + 256 * y * y > 10240000;
}

bool tile_in_creep_range(int col, int row, int type, int x, int y, int completed) {
    if (type < 0 || type >= kUnitTypeRoom || (units_dat.flags[type] & 0x1) == 0 ||
        (units_dat.group_flags[type] & 0x1) == 0) {
        return false;
    }
    CreepRect area;
    creep_area(type, x, y, completed, &area);
    return col >= area.left && col <= area.right && row >= area.top && row <= area.bottom &&
           in_large_area_ellipse(col, row, x, y);
}

// Scans the area row by row, sorts the candidates by neighbour count and takes one from the
// highest count present. The scan order fixes what each index in a bucket means, so changing it
// changes which tile the same random number picks.
int spread_creep_step(int type, int x, int y) {
    CreepRect area;
    int       large  = creep_area(type, x, y, 1, &area);
    int       result = 0;
    for (SpreadBucket& b : buckets) {
        b.count = 0;
    }
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int col = area.left; col <= area.right; ++col) {
            if (tile_is_creep(col, row) || tile_blocks_creep(col, row)) {
                continue;
            }
            if (tile_has_creep_flag(col, row)) {
                result = 2;
                continue;
            }
            int count = creep_neighbour_count(col, row);
            if (count == 0 || (large && !in_large_area_ellipse(col, row, x, y))) {
                continue;
            }
            SpreadBucket& b = buckets[count - 1];
            if (b.count < kBucketRoom) {
                b.col[b.count] = static_cast<int16_t>(col);
                b.row[b.count] = static_cast<int16_t>(row);
                ++b.count;
            }
        }
    }
    for (int n = 7; n >= 0; --n) {
        const SpreadBucket& b = buckets[n];
        if (b.count != 0) {
            // Drops the low four bits of the draw: 1000 gives 62, and with 5 candidates 62 % 5
            // picks entry 2. Nothing is drawn when all buckets are empty.
            int pick = (game_random(26) / 16) % b.count;
            add_creep_at(b.col[pick], b.row[pick]);
            return 1;
        }
    }
    return result;
}

// The footprint has to come first, since a step only takes tiles that touch creep. The loop ends
// because each step that returns 1 turns one more tile of a bounded area into creep.
int spread_creep_for_building(int type, int x, int y) {
    CreepRect foot;
    footprint_rect(type, x, y, &foot);
    for (int row = foot.top; row <= foot.bottom; ++row) {
        for (int col = foot.left; col <= foot.right; ++col) {
            if (inside(col, row) && !tile_blocks_creep(col, row)) {
                add_creep_at(col, row);
            }
        }
    }
    int result;
    do {
        result = spread_creep_step(type, x, y);
    } while (result == 1);
    return result;
}

// The box reaches 640 pixels sideways and 400 up and down from the tile's centre, twice the half
// axes of the ellipse. Tile (30, 20) with its centre at (976, 656) gives 336 to 1616 and 256 to
// 1056 before clipping.
CreepRect creep_support_rect(int col, int row) {
    CreepRect r{col * 32 - 624, row * 32 - 384, col * 32 + 656, row * 32 + 416};
    int       last_x = layer.width * 32 - 1;
    int       last_y = layer.height * 32 - 1;
    if (r.left < 0)
        r.left = 0;
    if (r.top < 0)
        r.top = 0;
    if (r.right > last_x)
        r.right = last_x;
    if (r.bottom > last_y)
        r.bottom = last_y;
    return r;
}

int ask_creep_support(int col, int row, CreepSupportTest test) {
    return test(col, row, creep_support_rect(col, row));
}

// Passes completed as 1, so the types that need completion are taken at their large area. keep is
// asked for each creep tile in turn while earlier ones may already be gone, so it must not count
// on the creep it first saw.
void remove_creep_in_area(int type, int x, int y, CreepKeepTest keep) {
    CreepRect area;
    int       large = creep_area(type, x, y, 1, &area);
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int col = area.left; col <= area.right; ++col) {
            if (!tile_is_creep(col, row) || (large && !in_large_area_ellipse(col, row, x, y))) {
                continue;
            }
            if (keep(col, row, creep_support_rect(col, row), large) == 0) {
                apply_creep_change(col, row, kCreepRemove, 0);
                if (!creep_tile_hidden(col, row)) {
                    refresh_creep_edges_around(col, row);
                }
            }
        }
    }
}
