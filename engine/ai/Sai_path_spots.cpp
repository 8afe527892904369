/*
 * Finds where a computer player's worker can put a building, by whittling down a grid of candidate
 * top-left tiles. find_build_spot chooses the footprint type and the centre, fill_build_grid marks
 * the tiles that pass the placement and reachability checks, and run_soft_filters then removes
 * less desirable ones. The helpers share a Search, which ties the grid to map coordinates, so the
 * grid must be read with the same point it was filled with. Each soft filter copies the grid first
 * and puts the copy back if nothing survives. pick_cell finally takes the shortest walk to the
 * aim, and placement_position turns that cell into pixels.
 */
#include "ai/Sai_path_spots.h"

#include <cstring>
#include <vector>

#include "ai/AiTownRules.h"
#include "ai/SAI_Banker.h"
#include "ai/Sai_path_areas.h"
#include "ai/TAI_Captain.h"
#include "map/Gamemap.h"
#include "pathing/PathingData.h"
#include "pathing/Sai_path.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/core/CUnitQueries.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitResourceSearch.h"
#include "units/orders/CUnitAddonOrders.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

// Classic types the search treats by name.
enum : int {
    kHallType        = 106,  // the three races' resource depots
    kSwarmHallType   = 131,
    kPsionicHallType = 154,
    kSwarmLairType   = 132,
    kSwarmHiveType   = 133,
    kAddonSiteType   = 124,  // its place beside the four buildings that take add-ons is kept free
    kOutpostType     = 125,
    kTownType143     = 143,
    kTownType144     = 144,
    kTownType146     = 146,
    kPylonType       = 156,
    kSpacedType162   = 162,
};

// The lanes cleared to keep walkways open: (column or row, index), cleared in this order.
struct Lane {
    bool column;
    int  index;
};
// A cell is a building's top-left tile, so a building reaches right and down from it: one four
// tiles wide at column 29 would still cover column 32. The lanes therefore take more indices below
// 32, the search point's own row and column, than above it.
constexpr Lane kLanes[] = {
    {true, 32}, {false, 32}, {true, 31}, {false, 31}, {true, 33}, {false, 33}, {true, 30},
    {true, 29}, {false, 30}, {true, 28}, {false, 29}, {true, 27}, {false, 28},
};

// The discs that keep town buildings apart, largest first: the length of each row, each row centred.
constexpr int kDisc17[] = {5, 9, 11, 13, 15, 15, 17, 17, 17, 17, 17, 15, 15, 13, 11, 9, 5};
constexpr int kDisc13[] = {5, 7, 9, 11, 13, 13, 13, 13, 13, 11, 9, 7, 5};
constexpr int kDisc9[]  = {3, 7, 7, 9, 9, 9, 7, 7, 3};
constexpr int kDisc5[]  = {3, 5, 5, 5, 3};
struct Disc {
    const int* rows;
    int        side;
};
// The order matters: keep_away_from_town_buildings stops at the first disc that leaves a
// candidate, so the widest spacing that still works wins.
constexpr Disc kDiscs[] = {{kDisc17, 17}, {kDisc13, 13}, {kDisc9, 9}, {kDisc5, 5}};

// The other placement rule for type-143 buildings (bit 0x80 of the player's AI flags).
bool ai_player_flag_80(int player) {
    return (ai_player(player)->flags & kAiType143Placement) != 0;
}

bool is_depot_type(int type) {
    return type == kHallType || type == kSwarmHallType || type == kPsionicHallType;
}

// The type whose footprint the search places: an add-on that cannot stand beside its building looks for a
// place for its building with room for it.
int footprint_type(int type) {
    // A result that differs from the argument tells find_build_spot that a building is being
    // placed in the add-on's stead; any other type comes back unchanged.
    switch (type) {
        case 107:
        case 108:
            return 106;
        case 115:
            return 114;
        case 117:
        case 118:
            return 116;
        case 120:
            return 113;
        default:
            return type;
    }
}

// These are the four types footprint_type can substitute. Callers pass the classic type, not the
// raw one.
bool takes_addon(int type) {
    return type == 106 || type == 113 || type == 114 || type == 116;
}

// Rounds up, so a partly covered tile counts as a whole one: 96 pixels give 3 tiles, 97 give 4.
int32_t size_tiles(uint16_t pixels) {
    return (pixels + 31) / 32;
}

// The search's frame: the centre tile and the grid, with helpers in map tiles.
struct Search {
    // Held by pointer, so filters that take a const Search still change the cells.
    BuildGrid* grid;
    int32_t    centre_x;  // tiles
    int32_t    centre_y;
    // Keeps the offset inside the tile, unlike the centre. A point at 1610 lies in tile 50, and
    // the point of column 33 is 1642, while that cell's tile starts at 1632.
    int32_t    point_x;  // pixels
    int32_t    point_y;
    int        type;   // the footprint being placed
    int32_t    width;  // its placement box in tiles
    int32_t    height;
    int        player;

    // Cell 32 is the centre tile: with the centre at tile 50, columns 0 to 63 stand for tiles 18
    // to 81. Results can lie off the map, so a caller that reads map tiles checks the range first.
    int32_t cell_tile_x(int c) const { return centre_x - kBuildGridHalf + c; }
    int32_t cell_tile_y(int r) const { return centre_y - kBuildGridHalf + r; }
    // The cell's point: the search point moved by whole tiles.
    int32_t cell_point_x(int c) const { return point_x + (c - kBuildGridHalf) * 32; }
    int32_t cell_point_y(int r) const { return point_y + (r - kBuildGridHalf) * 32; }
};

bool any_candidate(const BuildGrid& g) {
    for (const auto& row : g.cells) {
        for (uint8_t cell : row) {
            if (cell != 0) {
                return true;
            }
        }
    }
    return false;
}

// Undo a soft filter that left nothing: the grid as it was when the filter began.
void restore_when_empty(BuildGrid* grid, const BuildGrid& before) {
    // One surviving cell is enough to keep the filter's work. The copy must be taken before the
    // filter clears its first cell, or the undo would bring back a half-filtered grid.
    if (!any_candidate(*grid)) {
        *grid = before;
    }
}

// clear_rect: clears the cells of rows [r0, r1) and columns [c0, c1), clipped to the grid.
void clear_rect(BuildGrid* g, int r0, int r1, int c0, int c1) {
    // Clipping lets callers pass rectangles that lie partly or wholly outside the grid; one that
    // ends up empty clears nothing.
    r0 = std::max(r0, 0);
    c0 = std::max(c0, 0);
    r1 = std::min(r1, kBuildGridSide);
    c1 = std::min(c1, kBuildGridSide);
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
            g->cells[r][c] = 0;
        }
    }
}

// clear_zone: every cell whose building would overlap the object (w x h tiles at tile (ox, oy)) widened by
// the margin on every side.
void clear_zone(const Search& s, int32_t w, int32_t h, int32_t ox, int32_t oy, int32_t margin) {
    // From map tiles to grid cells; the result may be negative for an object left of or above the
    // grid, which clear_rect copes with.
    const int32_t gx = ox - (s.centre_x - kBuildGridHalf);
    const int32_t gy = oy - (s.centre_y - kBuildGridHalf);
    // The zone grows left and up by the new building's own size, since cells name its top-left
    // tile. For an object 4 tiles wide at column 40, a building 3 wide and a margin of 1, columns
    // 37 to 44 go. A building at column 36 covers 36 to 38 and leaves 39 free; one at 45 leaves 44
    // free.
    clear_rect(s.grid, gy - margin - s.height + 1, gy + h + margin, gx - margin - s.width + 1,
               gx + w + margin);
}

void clear_zone_around(const Search& s, const CUnit* u, int32_t margin) {
    const UnitPlacementBox b = unit_placement_box(u->unit_type);
    const int32_t          w = size_tiles(b.width);
    const int32_t          h = size_tiles(b.height);
    // A unit's position is the middle of its box, so half the box is taken off to reach the
    // top-left tile: a 128-pixel box centred on 1664 starts at tile 50.
    clear_zone(s, w, h, (u->position_x - b.width / 2) / 32, (u->position_y - b.height / 2) / 32, margin);
}

bool type_is(const CUnit* u, std::initializer_list<int> types) {
    for (int t : types) {
        if (u->unit_type == t) {
            return true;
        }
    }
    return false;
}

void keep_away_from_buildings(const Search& s) {
    // An add-on's place is fixed by its building, so these distances are not applied to it.
    if ((units_dat.flags[s.type] & kTypeAddon) != 0) {
        return;
    }
    // One copy covers both loops below: if the player's own buildings and the neutral containers
    // together leave nothing, the distances to both are given up.
    const BuildGrid before = *s.grid;
    for (CUnit* u = first_player_unit(s.player); u != nullptr; u = u->player_next) {
        const uint32_t flags = units_dat.flags[u->unit_type];
        // A container counts whatever its state, while the depots below must be grounded and, in
        // general, completed.
        if ((flags & kTypeResourceContainer) != 0) {
            clear_zone_around(s, u, 2);
        } else if ((flags & kTypeResourceDepot) != 0 && (u->status & kUnitGroundedBuilding) != 0) {
            const bool completed = (u->status & kUnitCompleted) != 0;
            // The lair and hive types count even without the completed flag, and the first swarm
            // hall type counts while it is morphing. A hall of that type still under first
            // construction is passed over.
            if (completed || type_is(u, {kSwarmLairType, kSwarmHiveType}) ||
                (u->unit_type == kSwarmHallType && unit_is_morphing_building(u))) {
                clear_zone_around(s, u, 2);
            }
        }
    }
    // Type 125 may stand close to neutral containers, but still keeps its distance from the
    // player's own containers and depots.
    if (s.type != kOutpostType) {
        for (CUnit* u = first_player_unit(kNeutralPlayer); u != nullptr; u = u->player_next) {
            if ((units_dat.flags[u->unit_type] & kTypeResourceContainer) != 0) {
                clear_zone_around(s, u, 2);
            }
        }
    }
    restore_when_empty(s.grid, before);
}

void keep_addon_slots(const Search& s) {
    const BuildGrid before = *s.grid;
    for (CUnit* u = first_player_unit(s.player); u != nullptr; u = u->player_next) {
        // The unit's type is mapped to its classic one first, so types that map to one of the four
        // are covered too.
        if (!takes_addon(classic_unit_type(u->unit_type))) {
            continue;
        }
        // The tile under the unit's centre, as a grid column. With the unit at cell (40, 40) and a
        // new building 3 tiles high, the call below clears rows 38 to 41 of columns 42 and 43.
        const int32_t gx = u->position_x / 32 - (s.centre_x - kBuildGridHalf);
        const int32_t gy = u->position_y / 32 - (s.centre_y - kBuildGridHalf);
        // From the row below the unit's tile upwards, as many rows as the new building is high and one more.
        clear_rect(s.grid, gy + 1 - s.height, gy + 2, gx + 2, gx + 4);
    }
    restore_when_empty(s.grid, before);
}

void clear_disc(BuildGrid* g, const Disc& d, int centre_r, int centre_c) {
    const int top = centre_r - d.side / 2;
    for (int i = 0; i < d.side; ++i) {
        // Row lengths are odd, so half on either side plus the centre gives the full length: 5
        // gives a half of 2 and clears centre - 2 to centre + 2.
        const int half = d.rows[i] / 2;
        clear_rect(g, top + i, top + i + 1, centre_c - half, centre_c + half + 1);
    }
}

void keep_away_from_town_buildings(const Search& s) {
    // Every disc size starts from this same copy, so a larger disc that failed leaves no trace on
    // the next try. If even the smallest leaves nothing, the grid ends as it began.
    const BuildGrid before = *s.grid;
    for (const Disc& d : kDiscs) {
        for (CUnit* u = first_player_unit(s.player); u != nullptr; u = u->player_next) {
            // The three town types push away whatever is being placed; the other listed types push
            // away only a new building of their own type.
            const bool town = type_is(u, {kTownType143, kTownType144, kTownType146});
            const bool same =
                u->unit_type == s.type && type_is(u, {kAddonSiteType, kOutpostType, kSpacedType162});
            if (!town && !same) {
                continue;
            }
            const int r = u->position_y / 32 - (s.centre_y - kBuildGridHalf);
            const int c = u->position_x / 32 - (s.centre_x - kBuildGridHalf);
            // The disc is centred one tile up and left of the unit's tile because cells are
            // top-left tiles. A building with a box two tiles wide has its centre one tile right
            // of its cell, so this compares centre with centre.
            clear_disc(s.grid, d, r - 1, c - 1);
        }
        // Tested only after all the units have been applied, since a later unit may remove the
        // last candidate an earlier one left.
        if (any_candidate(*s.grid)) {
            return;
        }
        *s.grid = before;
    }
}

void space_out_buildings(const Search& s) {
    const BuildGrid before = *s.grid;
    for (CUnit* u = first_player_unit(s.player); u != nullptr; u = u->player_next) {
        // The margin depends on the standing building's type, not on the new one: one free tile
        // around this group, two around the next, none around others.
        if (type_is(u, {111, kOutpostType, kTownType143})) {
            clear_zone_around(s, u, 1);
        } else if (type_is(u, {113, kAddonSiteType, 155, 160, kSpacedType162})) {
            clear_zone_around(s, u, 2);
        }
    }
    const int t = s.type;
    if (t == 111 || t == 113 || t == kAddonSiteType || t == kOutpostType || t == 155 || t == 160 ||
        t == kSpacedType162) {
        // A spaced building keeps a ring of free tiles: only cells whose eight neighbours were all
        // candidates.
        const BuildGrid zoned = *s.grid;
        for (int r = 0; r < kBuildGridSide; ++r) {
            for (int c = 0; c < kBuildGridSide; ++c) {
                if (zoned.cells[r][c] == 0) {
                    continue;
                }
                bool ringed = true;
                for (int dr = -1; dr <= 1 && ringed; ++dr) {
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int rr = r + dr;
                        const int cc = c + dc;
                        // The grid's edge counts as blocked. Neighbours are looked up in the copy
                        // made before the margins were cleared, so a cell lost to another
                        // building's margin does not also cost the cells around it.
                        if (rr < 0 || cc < 0 || rr >= kBuildGridSide || cc >= kBuildGridSide ||
                            before.cells[rr][cc] == 0) {
                            ringed = false;
                            break;
                        }
                    }
                }
                if (!ringed) {
                    s.grid->cells[r][c] = 0;
                }
            }
        }
    }
    // Undoes the margins and the ring together; the ring is not dropped on its own.
    restore_when_empty(s.grid, before);
}

// Type 162 buildings in the way of a type-156 building at the cell.
void drop_cells_blocked_by_162(const Search& s) {
    struct Box {
        int32_t left, top, right, bottom;
    };
    std::vector<Box> boxes;
    // Walks the visible units of all owners, not just the player's.
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->unit_type != kSpacedType162) {
            continue;
        }
        // The unit's bounds include their last pixel, so 1 is added to the right and bottom to
        // give an exclusive end, which the overlap test needs.
        const UnitBounds& b = units_dat.bounds[u->unit_type];
        boxes.push_back(Box{u->position_x - b.left, u->position_y - b.up, u->position_x + b.right + 1,
                            u->position_y + b.down + 1});
    }
    if (boxes.empty()) {
        return;
    }
    const BuildGrid before = *s.grid;
    for (int r = 0; r < kBuildGridSide; ++r) {
        for (int c = 0; c < kBuildGridSide; ++c) {
            if (s.grid->cells[r][c] == 0) {
                continue;
            }
            const int32_t left = s.cell_tile_x(c) * 32;
            const int32_t top  = s.cell_tile_y(r) * 32;
            for (const Box& b : boxes) {
                // Strict comparisons let edges touch: a building from 1600 to 1664 does not
                // overlap a box that starts at 1664.
                if (b.left < left + s.width * 32 && b.right > left && b.top < top + s.height * 32 &&
                    b.bottom > top) {
                    s.grid->cells[r][c] = 0;
                    break;
                }
            }
        }
    }
    restore_when_empty(s.grid, before);
}

// The soft filters, once the hard ones left candidates.
void run_soft_filters(const Search& s, uint16_t* far_region) {
    // The classic type picks the rules, while s.type still supplies the footprint. Each filter
    // works on what the ones before it left and undoes only its own work, so changing their order
    // changes which preference wins when they conflict.
    const int classic = classic_unit_type(s.type);
    {
        const BuildGrid before = *s.grid;
        // The level is that of the search point, so the building stays on the same height as the
        // point it was asked for.
        const int       level  = get_elevation_at(s.point_x, s.point_y);
        for (int r = 0; r < kBuildGridSide; ++r) {
            for (int c = 0; c < kBuildGridSide; ++c) {
                if (s.grid->cells[r][c] != 0 &&
                    get_elevation_at(s.cell_point_x(c), s.cell_point_y(r)) != level) {
                    s.grid->cells[r][c] = 0;
                }
            }
        }
        restore_when_empty(s.grid, before);
    }
    {
        // A building never stands within a tile of ground that cannot be walked.
        const BuildGrid before = *s.grid;
        for (int r = 0; r < kBuildGridSide; ++r) {
            const int32_t ty = s.cell_tile_y(r);
            // Tiles off the map have no flags to read.
            if (ty < 0 || ty >= map_size.height_tiles) {
                continue;
            }
            for (int c = 0; c < kBuildGridSide; ++c) {
                const int32_t tx = s.cell_tile_x(c);
                if (tx < 0 || tx >= map_size.width_tiles) {
                    continue;
                }
                // The blocked tile is treated as a one-tile object with a margin of 1. For a
                // building 3 wide and 2 high it removes the cells from 3 columns left to 1 right
                // and from 2 rows above to 1 below.
                if (!tile_flags_match(tx, ty, kTileWalkable, 0)) {
                    clear_zone(s, 1, 1, tx, ty, 1);
                }
            }
        }
        // Like the other soft filters this one gives way, so on cramped ground a building can
        // still end up beside unwalkable tiles.
        restore_when_empty(s.grid, before);
    }
    if (!is_depot_type(classic)) {
        keep_away_from_buildings(s);
    }
    keep_addon_slots(s);
    // Returns without choosing a region, so far_region keeps kAiRegionNone and the caller aims at
    // the search point.
    if (classic == kTownType143 && ai_player_flag_80(s.player)) {
        keep_away_from_town_buildings(s);
        return;
    }
    if (classic == kTownType143 || classic == kOutpostType) {
        // With a region chosen, the spacing discs are skipped: the walk to that region decides
        // among all remaining cells.
        if (pick_far_region(s.player, far_region)) {
            return;
        }
        keep_away_from_town_buildings(s);
        return;
    }
    if (classic == kAddonSiteType || classic == kSpacedType162) {
        keep_away_from_town_buildings(s);
    } else if (classic == kPylonType) {
        drop_cells_blocked_by_162(s);
    } else if (!is_depot_type(classic)) {
        space_out_buildings(s);
    }
}

// Gives the middle of the placement box, not its corner: tile 50 with a 128-pixel box gives 1664.
// The box is that of s.type, so when a building replaces an add-on the position is the building's.
void placement_position(const Search& s, int r, int c, int32_t* x, int32_t* y) {
    const UnitPlacementBox b = unit_placement_box(s.type);
    *x                       = s.cell_tile_x(c) * 32 + b.width / 2;
    *y                       = s.cell_tile_y(r) * 32 + b.height / 2;
}

Search make_search(BuildGrid* grid, int type, int player, int32_t x, int32_t y) {
    const UnitPlacementBox b = unit_placement_box(type);
    // The values are matched to Search's fields by position, so the two must stay in the same
    // order.
    return Search{grid, x / 32, y / 32, x, y, type, size_tiles(b.width), size_tiles(b.height), player};
}

// pick_cell: the candidate nearest on foot to the aim, preferring those within the limit; false when the
// grid has none.
bool pick_cell(const Search& s, int32_t aim_x, int32_t aim_y, int limit, int* out_r, int* out_c) {
    // Two winners are tracked, one within the limit and one beyond it. A row of -1 marks a winner
    // not yet found, so these zeros are never compared with a distance. With a limit of 10, walks
    // of 14, 9 and 7 yield 7; walks of 14 and 12 alone yield 12.
    int32_t best_in  = 0;
    int32_t best_out = 0;
    int     in_r     = -1;
    int     in_c     = -1;
    int     out_r_   = -1;
    int     out_c_   = -1;
    for (int r = 0; r < kBuildGridSide; ++r) {
        for (int c = 0; c < kBuildGridSide; ++c) {
            if (s.grid->cells[r][c] == 0) {
                continue;
            }
            // Measured to the corner of the cell's tile. The strict comparisons below keep the
            // earlier cell on a tie.
            const int32_t d = region_path_tiles(aim_x, aim_y, s.cell_tile_x(c) * 32, s.cell_tile_y(r) * 32);
            if (d <= limit) {
                if (in_r < 0 || d < best_in) {
                    best_in = d;
                    in_r    = r;
                    in_c    = c;
                }
            } else if (out_r_ < 0 || d < best_out) {
                best_out = d;
                out_r_   = r;
                out_c_   = c;
            }
        }
    }
    if (in_r >= 0) {
        *out_r = in_r;
        *out_c = in_c;
        return true;
    }
    if (out_r_ >= 0) {
        *out_r = out_r_;
        *out_c = out_c_;
        return true;
    }
    return false;
}

}  // namespace

bool ai_build_failed(int player) {
    // Any nonzero countdown counts as a failure, not just the 1 that ai_set_build_failed stores.
    return ai_player(player)->placement_countdown != 0;
}

void ai_set_build_failed(int player) {
    ai_player(player)->placement_countdown = 1;
}

bool pick_far_region(int player, uint16_t* region) {
    *region = kAiRegionNone;
    // The region has already been set to kAiRegionNone, so a caller that ignores the result still
    // sees that none was chosen.
    if (ai_target_regions.count == 0) {
        return false;
    }
    if (ai_target_regions.count == 1) {
        *region = ai_target_regions.regions[0];
        return true;
    }
    int32_t best = -2;  // below the -1 of a region no building of the player can walk to
    for (int i = 0; i < ai_target_regions.count; ++i) {
        const uint16_t r = ai_target_regions.regions[i];
        int32_t        rx;
        int32_t        ry;
        region_center_xy(r, &rx, &ry);
        // Stays -1 when the player has no building of the three types. Then all regions tie and
        // the first in the list is taken, as only a larger value replaces it.
        int32_t nearest = -1;
        for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
            if (!type_is(u, {kOutpostType, kTownType143, kTownType146})) {
                continue;
            }
            const int32_t d = region_path_tiles(u->position_x, u->position_y, rx, ry);
            if (nearest < 0 || d < nearest) {
                nearest = d;
            }
        }
        // The largest of the smallest distances wins: if the nearest building is 12 tiles from one
        // region and 30 from another, the second is chosen.
        if (nearest > best) {
            best    = nearest;
            *region = r;
        }
    }
    return true;
}

void keep_lanes_open(BuildGrid* grid) {
    // One copy serves all the lanes, so the result is all or nothing: either all thirteen end up
    // clear or the grid is as it came.
    const BuildGrid before = *grid;
    for (const Lane& lane : kLanes) {
        for (int i = 0; i < kBuildGridSide; ++i) {
            if (lane.column) {
                grid->cells[i][lane.index] = 0;
            } else {
                grid->cells[lane.index][i] = 0;
            }
        }
        if (!any_candidate(*grid)) {
            *grid = before;
            return;
        }
    }
}

void fill_build_grid(int type, BuildGrid* grid, int player, int32_t x, int32_t y, int limit,
                     uint16_t* far_region) {
    *far_region    = kAiRegionNone;
    const Search s = make_search(grid, type, player, x, y);
    // find_build_spot reuses one static grid, so the candidates of the previous search must be
    // wiped before this one marks its own.
    std::memset(grid->cells, 0, sizeof grid->cells);
    const int classic = classic_unit_type(type);
    // The square is clipped to the grid: a limit past 64 searches the whole grid and no more.
    const int first = kBuildGridHalf - limit / 2;
    // The end is exclusive: a limit of 3 checks cells 31 to 33, a limit of 10 checks 27 to 36. A
    // limit of 100 gives -18 to 82, which the loops cut to 0 to 63.
    const int last  = first + limit;
    for (int r = std::max(first, 0); r < std::min(last, kBuildGridSide); ++r) {
        for (int c = std::max(first, 0); c < std::min(last, kBuildGridSide); ++c) {
            const int32_t tx = s.cell_tile_x(c);
            const int32_t ty = s.cell_tile_y(r);
            if (check_build_site(nullptr, player, tx, ty, type, 0, false, true, false) != kSiteFine) {
                continue;
            }
            // A building that takes add-ons must also have room for one, tested as a type-124
            // building four tiles right of and one below its top-left tile.
            if (takes_addon(classic) && check_build_site(nullptr, player, tx + 4, ty + 1, kAddonSiteType, 0,
                                                         false, true, false) != kSiteFine) {
                continue;
            }
            grid->cells[r][c] = 1;
        }
    }
    const uint16_t group        = region_group(region_at(x, y));
    // Depots and type 156 may go next to a contested region. Other types are refused a region if
    // any neighbour's captain is lost, holds a threat or carries the attacked flag.
    const bool     check_region = classic != kPylonType && !is_depot_type(classic);
    for (int r = 0; r < kBuildGridSide; ++r) {
        for (int c = 0; c < kBuildGridSide; ++c) {
            if (grid->cells[r][c] == 0) {
                continue;
            }
            const int32_t  px     = s.cell_point_x(c);
            const int32_t  py     = s.cell_point_y(r);
            const uint16_t region = region_at(px, py);
            // The walk comes last so that it is not computed for cells the cheaper tests already
            // refuse. Cells outside the search point's region group cannot be reached on foot.
            if (region_group(region) != group || (check_region && !region_neighbours_clear(player, region)) ||
                region_path_tiles(x, y, px, py) > limit) {
                grid->cells[r][c] = 0;
            }
        }
    }
    // An empty grid must stop here, as the undo of the soft filters relies on starting with at
    // least one candidate. Past this point the grid is never left empty, so pick_cell fails only
    // when these hard checks left nothing.
    if (!any_candidate(*grid)) {
        return;
    }
    run_soft_filters(s, far_region);
}

int find_build_spot(CUnit* worker, int type, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y,
                    int limit) {
    const int player = worker->owner;
    // For an add-on the worker is the building that will carry it, and the place beside it is
    // tried first. If that is refused, the code goes on to search for a new place for the
    // building.
    if ((units_dat.flags[type] & kTypeAddon) != 0) {
        int32_t cx;
        int32_t cy;
        addon_centre(worker->unit_type, type, worker->position_x, worker->position_y, &cx, &cy);
        const UnitPlacementBox a  = unit_placement_box(type);
        // Half the box in tiles is taken off the centre tile: a centre at 1664 and a 64-pixel box
        // give 52 - 1 = 51.
        const int32_t          tx = cx / 32 - a.width / 64;
        const int32_t          ty = cy / 32 - a.height / 64;
        if (check_build_site(worker, player, tx, ty, type, 0, false, true, false) == kSiteFine) {
            *out_x = tx * 32 + a.width / 2;
            *out_y = ty * 32 + a.height / 2;
            return 1;
        }
    }
    const int classic = classic_unit_type(type);
    // Without a substitution the caller's own type is kept rather than its classic one, so the
    // footprint stays that of the type asked for.
    const int placed  = footprint_type(classic) != classic ? footprint_type(classic) : type;
    bool      lanes   = !is_depot_type(classic);
    bool      aim_far = false;
    if (classic == kTownType143 && ai_player_flag_80(player)) {
        lanes = true;
    } else if (classic == kTownType143 || classic == kOutpostType) {
        uint16_t region;
        aim_far = pick_far_region(player, &region);
        // A far aim leaves the lanes uncleared; they matter only when the building goes up around
        // the search point.
        lanes   = !aim_far;
    } else if (classic == kPylonType) {
        if (const CUnit* centre = find_unit_for_build_centre(player, x, y)) {
            // The whole search moves to the unit found: the grid, the walking limit and the aim
            // below all use the new point.
            x     = centre->position_x;
            y     = centre->position_y;
            lanes = false;
        }
    }
    // The candidates never depend on the aim, so a grid left empty under the far region's aim stays empty
    // under any other: one fill answers.
    static BuildGrid grid;
    uint16_t         far_region = kAiRegionNone;
    // The placement checks ask on the worker's behalf: it never stands in its own way.
    CUnit* const asker     = build_site_search_unit;
    build_site_search_unit = worker;
    fill_build_grid(placed, &grid, player, x, y, limit, &far_region);
    build_site_search_unit = asker;
    if (lanes || (aim_far && far_region == kAiRegionNone)) {
        keep_lanes_open(&grid);
    }
    // Rounded down to the tile's corner, as pick_cell measures to corners: 1610 becomes 1600, the
    // corner of the centre cell.
    int32_t aim_x = (x / 32) * 32;
    int32_t aim_y = (y / 32) * 32;
    if (far_region != kAiRegionNone) {
        // Distances are now measured from the region's centre, so every candidate may lie beyond
        // the limit; pick_cell then falls back on the nearest of those.
        region_center_xy(far_region, &aim_x, &aim_y);
    }
    // Built from the same type and point as the fill, after any move of the centre. Another point
    // would map the cells to the wrong tiles.
    const Search s = make_search(&grid, placed, player, x, y);
    int          r = 0;
    int          c = 0;
    if (!pick_cell(s, aim_x, aim_y, limit, &r, &c)) {
        // The output position is left unwritten, so callers must look at the result first.
        return 0;
    }
    placement_position(s, r, c, out_x, out_y);
    return 1;
}

int find_build_spot_near_worker(CUnit* worker, int type, int32_t* out_x, int32_t* out_y, bool check) {
    const int limit = type == kAddonSiteType ? 40 : 3;
    return find_build_spot_for_unit(worker, type, worker->position_x, worker->position_y, out_x, out_y, check,
                                    limit);
}

int find_build_spot_for_unit(CUnit* worker, int type, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y,
                             bool check, int limit) {
    // Overrides whatever limit the caller passed.
    if (type == kAddonSiteType) {
        limit = 40;
    }
    const int player = worker->owner;
    // Only checked searches read or set the failure mark; an unchecked one runs even while the
    // mark stands and leaves it unchanged.
    if (check && ai_build_failed(player)) {
        return 0;
    }
    const int found = find_build_spot(worker, type, x, y, out_x, out_y, limit);
    if (found == 0 && check) {
        ai_set_build_failed(player);
    }
    return found;
}
