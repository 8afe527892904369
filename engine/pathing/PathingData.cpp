#include "pathing/PathingData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/engine_capacities.h"
#include "pathing/Sai_path.h"
#include "pathing/path_units.h"
#include "pathing/sai_ContoursCreate.h"
#include "pathing/sai_PathCreate.h"
#include "port/base/port_alloc.h"
#include "port/svc/svc_modes.h"
#include "world/map_state.h"

PathingLimits pathing_limits          = {};
PathingData*  pathing_data            = nullptr;
uint32_t      path_build_milliseconds = 0;

namespace {

// What an id off the table answers: no group, no neighbours, inaccessible.
const PathRegion kNoRegion = [] {
    PathRegion r{};
    r.kind  = kKindInaccessible;
    r.group = 0;
    // The neighbour counts are already zero from the value initialisation; the fill makes an entry
    // read in spite of that another id off the table, not region 0.
    for (auto& n : r.inline_neighbors) {
        n = kRegionNone;
    }
    return r;
}();

const PathRegion& region_ref(uint16_t region) {
    if (pathing_data == nullptr || region >= pathing_data->region_count) {
        return kNoRegion;
    }
    return pathing_data->regions[region];
}

// Tile of a pixel coordinate, clamped to the map.
int32_t clamp_tile(int32_t pixel, int32_t tiles) {
    // The shift divides by 32: on a 256-tile side, pixel 70 gives tile 2 and pixel 9000 gives 281,
    // clamped to 255. The inner max keeps the upper bound from dropping below 0 when the side is
    // 0, as std::clamp requires.
    int32_t t = pixel >> 5;
    return std::clamp(t, 0, std::max(0, tiles - 1));
}

bool unit_position(const CUnit* unit, int32_t* x, int32_t* y) {
    return unit_path_position(unit, x, y);
}

}  // namespace

void set_pathing_limits() {
    const MapTerrain* terrain = current_map_terrain();
    int32_t           width   = terrain != nullptr ? terrain->width : 0;
    int32_t           height  = terrain != nullptr ? terrain->height : 0;
    PathingLimits     limits{};
    limits.map_width  = width;
    limits.map_height = height;
    bool large        = width > kClassicMapSide || height > kClassicMapSide;
    // Large maps need more regions and larger search budgets to cross them; a classic-sized map keeps the
    // classic values so that its regions and paths stay what classic saves expect.
    limits.stride                    = large ? 1024 : 256;
    // Ids count up from 0, so a table of 8176 ends at 8175, below the reserved ids kRegionNoNext
    // (8190) and kRegionNone (8191).
    limits.region_capacity           = large ? 8176 : 5000;
    limits.build_mode                = large ? 2 : 1;
    // Rules flag 1 withholds only the larger search budgets and the changed final stretch; a large
    // map still gets its wide stride, region capacity and build mode.
    bool large_budgets               = large && (rules_flags() & 1) == 0;
    limits.region_search_nodes       = large_budgets ? 4000 : 350;
    limits.region_search_open        = large_budgets ? 2000 : 125;
    limits.local_search_nodes        = large_budgets ? 1000 : 250;
    limits.local_search_open         = large_budgets ? 600 : 150;
    limits.final_stretch_regions     = large_budgets ? 2 : 4;
    limits.final_stretch_whole_chain = large_budgets;
    pathing_limits                   = limits;
}

uint32_t region_points_generation = 0;

void index_region_points(PathingData& data) {
    for (int32_t i = 0; i < data.region_count; ++i) {
        const PathRegion& r = data.regions[i];
        data.points[i]      = RegionPoint{r.center_x, r.center_y, r.group};
    }
    // prepare_edge_costs compares this count with the one its kept steps were worked out under.
    // Without the increase, region searches would go on using distances between the old centres.
    ++region_points_generation;
}

bool alloc_pathing_data() {
    set_pathing_limits();
    // The tile map has room for 1024 by 1024 entries, so a larger side would index past it.
    if (pathing_limits.map_width <= 0 || pathing_limits.map_height <= 0 ||
        pathing_limits.map_width > kTileMapSide || pathing_limits.map_height > kTileMapSide) {
        return false;
    }
    if (pathing_data != nullptr) {
        // The contour set is reached through the block's pointer, so it has to be destroyed before
        // the block is freed.
        destroy_contour_set(pathing_data->contours);
        kovel_free(pathing_data, "sai_PathCreate", __LINE__, 0);
    }
    pathing_data = static_cast<PathingData*>(kovel_alloc(sizeof(PathingData), "sai_PathCreate", __LINE__, 0));
    pathing_data->neighbor_cursor = pathing_data->neighbor_pool;
    pathing_data->split_cursor    = pathing_data->splits;
    // A fresh block's points are all zero until the build or the load indexes them.
    ++region_points_generation;
    return true;
}

void free_pathing_data() {
    free_path_records();
    release_minitile_storage();
    if (pathing_data != nullptr) {
        destroy_contour_set(pathing_data->contours);
        kovel_free(pathing_data, "sai_PathCreate", __LINE__, 0);
        // Null is what the accessors test for, so later queries get the no-block answers and a
        // second call here skips the block.
        pathing_data = nullptr;
    }
}

bool build_map_regions() {
    const MapTerrain* terrain = current_map_terrain();
    if (terrain == nullptr) {
        return false;
    }
    return build_path_regions(terrain->width, terrain->height, terrain->tile_flags);
}

uint16_t tile_map_value(int32_t tx, int32_t ty) {
    if (pathing_data == nullptr) {
        return kRegionNone;
    }
    tx = std::clamp(tx, 0, std::max(0, pathing_limits.map_width - 1));
    ty = std::clamp(ty, 0, std::max(0, pathing_limits.map_height - 1));
    // Rows lie a stride apart, not a map width: on a 128-tile-wide map tile (3, 2) is entry 2 *
    // 256 + 3 = 515.
    return pathing_data->tile_map[ty * pathing_limits.stride + tx];
}

uint16_t region_at(int32_t x, int32_t y) {
    if (pathing_data == nullptr) {
        return kRegionNone;
    }
    int32_t  tx    = clamp_tile(x, pathing_limits.map_width);
    int32_t  ty    = clamp_tile(y, pathing_limits.map_height);
    uint16_t value = pathing_data->tile_map[ty * pathing_limits.stride + tx];
    if (value < kSplitTileBase) {
        return value;
    }
    // Mini-tile of the clamped position, so a point off the map reads the nearest edge mini-tile.
    int32_t          cx    = std::clamp(x, tx * 32, tx * 32 + 31);
    int32_t          cy    = std::clamp(y, ty * 32, ty * 32 + 31);
    const SplitTile& split = pathing_data->splits[value - kSplitTileBase];
    // Pixel (70, 45) lies in tile (2, 1), mini-tile column 0 and row 1, so bit 4 decides.
    // Unclamped, x = -5 would read column 3 instead of the edge column 0.
    int              bit   = ((cy >> 3) & 3) * 4 + ((cx >> 3) & 3);
    return (split.mask >> bit) & 1 ? split.blocked_region : split.walkable_region;
}

// Takes pixels, not tile numbers. A split tile answers its walkable region whichever mini-tile the
// point is in, so the result can differ from region_at for the same point.
uint16_t region_at_tile(int32_t x, int32_t y) {
    if (pathing_data == nullptr) {
        return kRegionNone;
    }
    uint16_t value =
        tile_map_value(clamp_tile(x, pathing_limits.map_width), clamp_tile(y, pathing_limits.map_height));
    return value < kSplitTileBase ? value : pathing_data->splits[value - kSplitTileBase].walkable_region;
}

uint16_t unit_region(const CUnit* unit) {
    int32_t x;
    int32_t y;
    if (!unit_position(unit, &x, &y)) {
        return kRegionNone;
    }
    return region_at(x, y);
}

uint16_t region_group(uint16_t region) {
    return region_ref(region).group;
}

int region_count() {
    return pathing_data != nullptr ? pathing_data->region_count : 0;
}

bool region_is_valid(uint16_t region) {
    return pathing_data != nullptr && region < pathing_data->region_count;
}

void region_center(uint16_t region, int16_t* x, int16_t* y) {
    const PathRegion& r = region_ref(region);
    *x                  = static_cast<int16_t>(normalise_coordinate(r.center_x >> 8));
    *y                  = static_cast<int16_t>(normalise_coordinate(r.center_y >> 8));
}

void region_center_xy(uint16_t region, int32_t* x, int32_t* y) {
    const PathRegion& r = region_ref(region);
    *x                  = r.center_x >> 8;
    *y                  = r.center_y >> 8;
}

void region_bounds(uint16_t region, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    const PathRegion& r = region_ref(region);
    *left               = r.left;
    *top                = r.top;
    *right              = r.right;
    *bottom             = r.bottom;
}

int region_neighbor_list(uint16_t region, const uint16_t** list) {
    const PathRegion& r = region_ref(region);
    *list               = r.neighbors != nullptr ? r.neighbors : r.inline_neighbors;
    // Walkable neighbours stand first in the list, so this count alone leaves out the rest.
    return r.walkable_neighbor_count;
}

int region_neighbor_list_all(uint16_t region, const uint16_t** list) {
    const PathRegion& r = region_ref(region);
    *list               = r.neighbors != nullptr ? r.neighbors : r.inline_neighbors;
    return r.neighbor_count - r.region0_neighbors;
}

int region_obstacle_groups(uint16_t region) {
    return region_ref(region).obstacle_groups;
}

uint16_t region_size(uint16_t region) {
    return region_ref(region).tile_count;
}

bool region_is_inaccessible(uint16_t region) {
    return region_ref(region).kind == kKindInaccessible;
}

bool position_is_inaccessible(int32_t x, int32_t y) {
    return region_is_inaccessible(region_at(x, y));
}

bool tile_value_is_inaccessible(uint16_t value) {
    // A split tile has a walkable part and so never counts as inaccessible here; kRegionNone lies
    // below kSplitTileBase and does count.
    return value < kSplitTileBase && region_is_inaccessible(value);
}

bool units_in_same_region_group(const CUnit* a, const CUnit* b) {
    uint16_t ra = unit_region(a);
    uint16_t rb = unit_region(b);
    // Ids off the table all answer group 0, so without the validity checks two units with no
    // region would seem to share one.
    return region_is_valid(ra) && region_is_valid(rb) && region_group(ra) == region_group(rb);
}

bool unit_region_group_matches(const CUnit* unit, int32_t x, int32_t y) {
    uint16_t ru = unit_region(unit);
    uint16_t rp = region_at(x, y);
    return region_is_valid(ru) && region_is_valid(rp) && region_group(ru) == region_group(rp);
}

bool unit_can_reach_point(const CUnit* unit, int32_t x, int32_t y) {
    if (unit == nullptr) {
        return false;
    }
    // Units off the ground layer are not bound by regions. For the others equal groups settle the
    // matter without a path search.
    if (!unit_on_ground_layer(unit)) {
        return true;
    }
    return unit_region_group_matches(unit, normalise_coordinate(x), normalise_coordinate(y));
}
