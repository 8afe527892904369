/*
 * Judges a building site by filling one shared scratch grid with a code per tile and returning the
 * worst code. check_build_site first tries refusals that hold for the whole site, then runs one
 * ground pass (terrain or creep) that writes the cells, then a units pass that looks just at cells
 * still fine. That order matters, because the units pass builds on the codes the ground pass left.
 * The result is the larger of the two worst codes, and the grid is copied to a placement box. The
 * single-pass functions further down make no map-edge test, so their callers must pass a site
 * inside the map.
 */
#include "units/economy/CUnitBuildSite.h"

#include <algorithm>
#include <vector>

#include "base/compress.h"
#include "base/player_slot.h"
#include "motion/CThingy.h"
#include "pathing/PathingData.h"
#include "port/game/port_vision.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/Bullets.h"
#include "units/combat/CUnitDetection.h"
#include "units/core/CUnitQueries.h"
#include "units/core/UnitLists.h"
#include "units/finder/UnitSearch.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

// A check that runs its passes writes just the cells its type covers: after a 4 x 3 type the other
// cells keep codes from an earlier check. Read no further than the type's own width and height.
uint8_t placement_cells[kPlacementBoxes][kPlacementCells] = {};
// Takes the builder's place in the units pass of check_build_site; the reach and tunnel-exit tests
// there still use the builder argument.
CUnit*  build_site_search_unit                            = nullptr;

namespace {

// The masks combine the header's tile flags: 0x20800000 is no-build plus partly walkable. Types
// outside the swarm also refuse creep, by its real bit (0x00400000) or, in view, by the shown bit
// (0x40000000). The NoBuilder masks add the building footprint (0x08000000), which the builder
// checks leave to the units pass.
constexpr uint32_t kSwarmForbidden          = 0x20800000;
constexpr uint32_t kOtherForbidden          = 0x20c00000;
constexpr uint32_t kOtherForbiddenInView    = 0x60800000;
constexpr uint32_t kSwarmForbiddenNoBuilder = 0x28800000;
constexpr uint32_t kOtherForbiddenNoBuilder = 0x28c00000;
constexpr int      kGeyser                  = 188;
constexpr int      kGeyserSprite            = 275;  // the remembered geyser's sprite under the fog
constexpr int      kTunnelExit              = 134;

// The cells of one check: the type's box may be larger than the 6 x 8 cells a placement box draws (mod
// data), so every tile gets its code here and the drawn part is copied out at the end.
struct SiteCells {
    int                  x;
    int                  y;
    int                  w;
    int                  h;
    std::vector<uint8_t> cells;
    // Rows are as wide as the type, not as the placement box: with w = 4, cell (1, 2) is index 9
    // here but 2 x 6 + 1 = 13 in placement_cells.
    uint8_t&             at(int c, int r) { return cells[static_cast<size_t>(r) * w + c]; }
};

// Hands out the same static grid each time, so a new check overwrites the last one and two checks
// must not be interleaved. Sizes are whole tiles: a box of 128 x 96 pixels gives 4 x 3 cells, and
// a remainder is dropped.
SiteCells& scratch(int x, int y, int type) {
    static SiteCells       s;
    const UnitPlacementBox b = unit_placement_box(type);
    s.x                      = x;
    s.y                      = y;
    s.w                      = b.width / 32;
    s.h                      = b.height / 32;
    s.cells.assign(static_cast<size_t>(s.w) * s.h, kSiteFine);
    return s;
}

// A box number outside 0 and 1 means that no cells are wanted. Cells beyond 6 columns or 8 rows
// are not drawn, but they have already counted in the worst code.
void copy_out(SiteCells& s, int box) {
    if (box < 0 || box >= kPlacementBoxes) {
        return;
    }
    for (int r = 0; r < s.h && r < kPlacementRows; ++r) {
        for (int c = 0; c < s.w && c < kPlacementColumns; ++c) {
            placement_cells[box][r * kPlacementColumns + c] = s.at(c, r);
        }
    }
}

// Returns the code it was given, so that a refusal can fill the box and leave the check in one
// statement.
int fill_box(int box, int code) {
    if (box >= 0 && box < kPlacementBoxes) {
        std::fill(std::begin(placement_cells[box]), std::end(placement_cells[box]),
                  static_cast<uint8_t>(code));
    }
    return code;
}

// The fog tests apply to human players; for other slots the checks read the map as if it were
// fully explored and visible.
bool player_is_human(int player) {
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    return slot != nullptr && slot->type == 2;
}

int tile_index(int column, int row) {
    return row * map_size.width_tiles + column;
}

// Must come before the tile lookups, since tile_index does not check its range. The far edges are
// exclusive: on a map 128 tiles wide a type of 4 tiles fits at x = 124 and is refused at 125.
bool outside_map(int x, int y, int w, int h) {
    return x < 0 || y < 0 || x + w > map_size.width_tiles || y + h > map_size.height_tiles;
}

bool is_swarm_type(int type) {
    return (units_dat.group_flags[type] & kGroupSwarm) != 0;
}

// Lifts the whole forbidden mask for these types on a marked tile, not just one of its bits.
bool special_doodad_allows(int type, uint32_t flags) {
    return type >= 194 && type <= 199 && (flags & kTileFlagSpecialDoodad) != 0;
}

bool accept_resource_container(CUnit* u, void*) {
    return is_resource_container_unit(u);
}

// A resource depot keeps 3 tiles away from every resource: the square of 3 tiles around the tile.
bool resource_near_tile(int column, int row) {
    // For column 10 the square runs from pixel 224 to 448: 96 pixels on either side of the tile's
    // own 320 to 352.
    const FinderRect r{column * 32 - 96, row * 32 - 96, column * 32 + 128, row * 32 + 128};
    return get_unit_in_rect(r, accept_resource_container, nullptr) != nullptr;
}

// In view the answer comes from the creep the player is shown, otherwise from the creep that is
// really there.
bool tile_has_creep(uint32_t flags, bool view) {
    return (flags & (view ? kTileFlagCreepShown : kTileFlagCreep)) != 0;
}

// Cloaked and not detected by the builder's owner: such a unit is hidden from the builder.
bool hidden_from_builder(const CUnit* candidate, const CUnit* builder) {
    // Without a builder no unit counts as hidden, so cloaked units are treated like the others.
    return builder != nullptr && unit_is_hidden_from(candidate, builder->owner);
}

bool sprite_is_hidden(const CUnit* u) {
    return u->sprite == nullptr || (u->sprite->flags & kSpriteHidden) != 0;
}

// The unit's box (right and bottom exclusive) against a tile's 32 x 32 square.
bool box_overlaps_tile(const CUnit* u, int column, int row) {
    if (u->sprite == nullptr) {
        return false;
    }
    const UnitBounds& b      = units_dat.bounds[u->unit_type];
    const int32_t     left   = u->sprite->x - b.left;
    const int32_t     right  = u->sprite->x + b.right + 1;
    const int32_t     top    = u->sprite->y - b.up;
    const int32_t     bottom = u->sprite->y + b.down + 1;
    // Both ranges are half-open, so touching edges do not overlap: a box whose right is 64 covers
    // tile column 1 but not column 2, which starts at 64.
    return left < column * 32 + 32 && column * 32 < right && top < row * 32 + 32 && row * 32 < bottom;
}

// Tests run from what the player may know to what is there: an unexplored tile is answered before
// its flags are read, and blocked ground comes before a nearby resource.
int terrain_cell(int type, int column, int row, int player, bool view, bool human) {
    const int tile = tile_index(column, row);
    if (human && !tile_explored_by(tile, player)) {
        return kSiteNotExplored;
    }
    const uint32_t flags = tile_flags_at(column, row);
    const uint32_t forbid =
        is_swarm_type(type) ? kSwarmForbidden : (view ? kOtherForbiddenInView : kOtherForbidden);
    // Outside view, a human's tile under the fog is not refused for its flags. The resource test
    // below still applies to it.
    const bool unseen = !view && human && !tile_visible_to(tile, player);
    if (!unseen && (flags & forbid) != 0 && !special_doodad_allows(type, flags)) {
        return kSiteBlocked;
    }
    if (units_dat.flags[type] & kTypeResourceDepot) {
        // The placement box shows what the local player remembers under the fog: a resource seen there once.
        if ((view && find_fog_resource_near_tile(column, row, 3) != nullptr) ||
            resource_near_tile(column, row)) {
            return kSiteNearResource;
        }
    }
    return kSiteFine;
}

// Adds unit and footprint codes to a grid whose ground pass has run. The finder's list stays in
// use until the pop at the end, so no path may return from inside the loops.
int check_cells_units(SiteCells& s, CUnit* builder, int player, int type, bool mobile, bool cloaked,
                      bool hidden) {
    const UnitPlacementBox place = unit_placement_box(type);
    const UnitBounds&      b     = units_dat.bounds[type];
    // The finder is asked for the type's unit bounds around the centre of its placement box, which
    // may differ in size from the tiles. box_overlaps_tile then settles which cells a unit really
    // touches.
    const int32_t          cx    = s.x * 32 + place.width / 2;
    const int32_t          cy    = s.y * 32 + place.height / 2;
    CUnit** list = get_units_in_rect(FinderRect{cx - b.left, cy - b.up, cx + b.right + 1, cy + b.down + 1});
    const bool human                  = player_is_human(player);
    // A grounded building that asks for a site over its own footprint must not be blocked by
    // itself. This excuses the tiles under its box, while footprints elsewhere still block.
    const bool builder_owns_footprint = builder != nullptr && (builder->status & kUnitGroundedBuilding) &&
                                        builder->unit_type != kTunnelExit && !sprite_is_hidden(builder);
    int worst = kSiteFine;
    for (int r = 0; r < s.h; ++r) {
        for (int c = 0; c < s.w; ++c) {
            uint8_t&  cell   = s.at(c, r);
            const int column = s.x + c;
            const int row    = s.y + r;
            // A cell the ground pass marked keeps its code and is left out of this worst value;
            // callers take the maximum of both passes to bring it back in.
            if (cell != kSiteFine ||
                (human && !hidden && !tile_visible_to(tile_index(column, row), player))) {
                continue;
            }
            if ((tile_flags_at(column, row) & kTileFlagBuilding) &&
                !(builder_owns_footprint && box_overlaps_tile(builder, column, row))) {
                cell = kSiteBlocked;
            } else {
                for (CUnit** p = list; *p != nullptr; ++p) {
                    CUnit* u = *p;
                    // Grounded buildings are skipped here because their footprint flag was tested
                    // above. Units in the air leave the ground free. With `mobile` false, units
                    // able to move do not block either.
                    if ((!mobile && (u->status & kUnitCanMove)) || u == builder ||
                        (u->status & (kUnitGroundedBuilding | kUnitInAir)) || u->unit_type == 202 ||
                        u->unit_type == 105 || (!cloaked && hidden_from_builder(u, builder)) ||
                        sprite_is_hidden(u) || !box_overlaps_tile(u, column, row)) {
                        continue;
                    }
                    // The first unit that counts settles the cell. The hidden code can arise just
                    // when `cloaked` is set, as such units were passed over otherwise.
                    cell = hidden_from_builder(u, builder) ? kSiteHiddenUnit : kSiteBlocked;
                    break;
                }
            }
            worst = std::max<int>(worst, cell);
        }
    }
    finder_pop_result();
    return worst;
}

// Overwrites each cell, so it has to run before the units pass and not after it.
int check_cells_terrain(SiteCells& s, int type, int player, bool view) {
    const bool human = player_is_human(player);
    int        worst = kSiteFine;
    for (int r = 0; r < s.h; ++r) {
        for (int c = 0; c < s.w; ++c) {
            s.at(c, r) = static_cast<uint8_t>(terrain_cell(type, s.x + c, s.y + r, player, view, human));
            worst      = std::max<int>(worst, s.at(c, r));
        }
    }
    return worst;
}

// Takes no player and reads no fog: the real flags decide, with the building footprint part of the
// mask.
int check_cells_occupied(SiteCells& s, int type) {
    const uint32_t forbid = is_swarm_type(type) ? kSwarmForbiddenNoBuilder : kOtherForbiddenNoBuilder;
    int            worst  = kSiteFine;
    for (int r = 0; r < s.h; ++r) {
        for (int c = 0; c < s.w; ++c) {
            const int      column = s.x + c;
            const int      row    = s.y + r;
            const uint32_t flags  = tile_flags_at(column, row);
            uint8_t        cell   = kSiteFine;
            if ((flags & forbid) && !special_doodad_allows(type, flags)) {
                cell = kSiteBlocked;
            } else if ((units_dat.flags[type] & kTypeResourceDepot) && resource_near_tile(column, row)) {
                cell = kSiteNearResource;
            }
            s.at(c, r) = cell;
            worst      = std::max<int>(worst, cell);
        }
    }
    return worst;
}

// The creep rules: a tunnel exit asks about every tile for what the player knows; a type that needs creep
// refuses visible (or, with `hidden`, any) tiles without it.
int check_cells_creep(SiteCells& s, bool tunnel_exit, int player, bool view, bool hidden) {
    const bool human = player_is_human(player);
    int        worst = kSiteFine;
    for (int r = 0; r < s.h; ++r) {
        for (int c = 0; c < s.w; ++c) {
            const int      column   = s.x + c;
            const int      row      = s.y + r;
            const int      tile     = tile_index(column, row);
            const uint32_t flags    = tile_flags_at(column, row);
            const bool     explored = !human || tile_explored_by(tile, player);
            const bool     visible  = !human || tile_visible_to(tile, player);
            uint8_t        cell     = kSiteFine;
            if (tunnel_exit) {
                if (!explored) {
                    cell = kSiteNotExplored;
                } else if (view && !visible) {
                    cell = kSiteNotVisible;
                } else if (!tile_has_creep(flags, view)) {
                    cell = kSiteNoCreep;
                }
            } else {
                // An explored tile under the fog stays fine when neither `view` nor `hidden` is
                // set, even if it lacks creep.
                cell = explored ? kSiteFine : kSiteNotExplored;
                if ((view || hidden || visible) && !tile_has_creep(flags, view)) {
                    cell = kSiteNoCreep;
                }
                // The worst code still counts the unexplored tile, whatever the cell shows.
                if (!explored) {
                    worst = std::max<int>(worst, kSiteNotExplored);
                }
            }
            s.at(c, r) = cell;
            worst      = std::max<int>(worst, cell);
        }
    }
    return worst;
}

}  // namespace

int check_build_site(CUnit* builder, int player, int x, int y, int type, int box, bool view, bool cloaked,
                     bool hidden) {
    SiteCells& s = scratch(x, y, type);
    // Comes first because the steps below look up tiles by index.
    if (outside_map(x, y, s.w, s.h)) {
        return fill_box(box, kSiteOutsideMap);
    }
    // Walking builders alone must be able to reach the site's top-left pixel; grounded buildings
    // and flyers skip the test.
    if (builder != nullptr && !(builder->status & (kUnitGroundedBuilding | kUnitInAir)) &&
        !unit_can_reach_point(builder, x * 32, y * 32)) {
        return fill_box(box, kSiteUnreachable);
    }
    // The geyser test is the whole answer for these types: units standing on the site are not
    // looked at.
    if (is_gas_building_type(type)) {
        return fill_box(box, check_gas_site(x, y, player, view));
    }
    const UnitPlacementBox place = unit_placement_box(type);
    const uint32_t         flags = units_dat.flags[type];
    // Power is asked for once, at the pixel centre of the placement box, not tile by tile.
    if ((flags & kTypeRequiresPsi) &&
        !position_is_powered(type, x * 32 + place.width / 2, y * 32 + place.height / 2, player)) {
        return fill_box(box, kSiteNotPowered);
    }
    int terrain;
    // The creep pass replaces the terrain pass, so the forbidden flag masks are not applied to
    // these sites.
    if (builder != nullptr && builder->unit_type == kTunnelExit) {
        terrain = check_cells_creep(s, true, player, view, hidden);
    } else if (flags & kTypeRequiresCreep) {
        terrain = check_cells_creep(s, false, player, view, hidden);
    } else {
        terrain = check_cells_terrain(s, type, player, view);
    }
    CUnit*    asker = build_site_search_unit != nullptr ? build_site_search_unit : builder;
    // An add-on passes `mobile` as false, so units that can move do not block its site.
    const int units = check_cells_units(s, asker, player, type, !(flags & kTypeAddon), cloaked, hidden);
    copy_out(s, box);
    return std::max(terrain, units);
}

int check_site_without_builder(int player, int x, int y, int type, int box) {
    SiteCells& s = scratch(x, y, type);
    if (outside_map(x, y, s.w, s.h)) {
        return fill_box(box, kSiteOutsideMap);
    }
    const int terrain = check_cells_occupied(s, type);
    // With no builder nothing is hidden, so `cloaked` makes no difference here and a cloaked unit
    // gives the ordinary blocked code.
    const int units =
        check_cells_units(s, nullptr, player, type, !(units_dat.flags[type] & kTypeAddon), false, false);
    copy_out(s, box);
    return std::max(terrain, units);
}

int check_landing_site(CUnit* unit, int player, int x, int y, int type) {
    SiteCells& s = scratch(x, y, type);
    if (outside_map(x, y, s.w, s.h)) {
        // Unlike the other refusals for a site outside the map, this one leaves the cells of box 0
        // as they were.
        return kSiteOutsideMap;
    }
    // Uses the view rules, and passes the landing unit as builder so that it does not block
    // itself. Units that can move are ignored.
    const int terrain = check_cells_terrain(s, type, player, true);
    const int units   = check_cells_units(s, unit, player, type, false, false, false);
    copy_out(s, 0);
    return std::max(terrain, units);
}

int check_site_terrain(int type, int x, int y, int player, int box, bool view) {
    SiteCells& s     = scratch(x, y, type);
    const int  worst = check_cells_terrain(s, type, player, view);
    copy_out(s, box);
    return worst;
}

int check_site_terrain_occupied(int type, int x, int y, int box) {
    SiteCells& s     = scratch(x, y, type);
    const int  worst = check_cells_occupied(s, type);
    copy_out(s, box);
    return worst;
}

int check_site_units(CUnit* builder, int x, int y, int player, int type, int box, bool mobile, bool cloaked,
                     bool hidden) {
    // Alone, the units check sees every cell as the terrain left it: fine.
    SiteCells& s     = scratch(x, y, type);
    const int  worst = check_cells_units(s, builder, player, type, mobile, cloaked, hidden);
    copy_out(s, box);
    return worst;
}

// The footprint is the geyser's. For a human one unexplored tile refuses the site, while one
// visible tile is enough to look for the real geyser.
int check_gas_site(int x, int y, int player, bool view) {
    const UnitPlacementBox place = unit_placement_box(kGeyser);
    const int              w     = place.width / 32;
    const int              h     = place.height / 32;
    const int32_t          cx    = x * 32 + place.width / 2;
    const int32_t          cy    = y * 32 + place.height / 2;
    if (player_is_human(player)) {
        bool sees_any = false;
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                const int tile = tile_index(x + c, y + r);
                if (!tile_explored_by(tile, player)) {
                    return kSiteNotExplored;
                }
                sees_any = sees_any || tile_visible_to(tile, player);
            }
        }
        if (!sees_any) {
            // Outside view an explored but unseen site is accepted without looking for a geyser;
            // the caller has to find it on arrival.
            if (!view) {
                return kSiteFine;
            }
            // Under the fog only a remembered geyser standing exactly on the site will do.
            const FogThingy* geyser =
                find_fog_thingy_of_sprite(kGeyserSprite, cx, cy, place.width, place.height);
            const bool exact = geyser != nullptr && geyser->sprite->x == cx && geyser->sprite->y == cy;
            return exact ? kSiteFine : kSiteNoGeyser;
        }
    }
    return find_unit_of_type_at_tile(kGeyser, cx, cy) != nullptr ? kSiteFine : kSiteNoGeyser;
}

// Tests the rows above and below and the columns at either side; the four corner tiles are not
// asked. One open tile ends the search, and a unit without a sprite is not walled in.
bool unit_is_walled_in(const CUnit* u) {
    if (u->sprite == nullptr) {
        return false;
    }
    const UnitBounds& b     = units_dat.bounds[u->unit_type];
    const int32_t     x     = u->sprite->x;
    const int32_t     y     = u->sprite->y;
    // Neighbours are clamped to the map to keep the lookups in range. With y = 112 and b.up = 48
    // the box starts in tile row 2, so row 1 is tested.
    const int         above = std::max((y - b.up) / 32 - 1, 0);
    const int         below = std::min((y + b.down) / 32 + 1, map_size.height_tiles - 1);
    const int         left  = std::max((x - b.left) / 32 - 1, 0);
    const int         right = std::min((x + b.right) / 32 + 1, map_size.width_tiles - 1);
    const int         col0  = (x - b.left) / 32;
    // Counts whole tiles: extents of 64 left and 63 right give 128 / 32 = 4 columns.
    for (int c = col0; c < col0 + (b.left + b.right + 1) / 32; ++c) {
        if (!(tile_flags_at(c, above) & kTileFlagBuilding) ||
            !(tile_flags_at(c, below) & kTileFlagBuilding)) {
            return false;
        }
    }
    const int row0 = (y - b.up) / 32;
    for (int r = row0; r < row0 + (b.up + b.down + 1) / 32; ++r) {
        if (!(tile_flags_at(left, r) & kTileFlagBuilding) || !(tile_flags_at(right, r) & kTileFlagBuilding)) {
            return false;
        }
    }
    return true;
}

CUnit* find_unit_of_type_at_tile(int type, int32_t x, int32_t y) {
    CUnit* found = nullptr;
    for (CUnit** p = units_containing_point(x, y); *p != nullptr; ++p) {
        CUnit* u = *p;
        if (u->unit_type == type && u->sprite != nullptr && u->sprite->x / 32 == x / 32 &&
            u->sprite->y / 32 == y / 32) {
            found = u;
            // Leaves the loop rather than the function, because the finder's result still has to
            // be popped.
            break;
        }
    }
    finder_pop_result();
    return found;
}

bool is_resource_container_unit(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeResourceContainer) != 0;
}

// For a length of 0 the result is the register's starting value, 0xFFFFFFFF.
uint32_t crc32_of_buffer(const void* data, size_t length) {
    // The standard CRC-32 inverts the register at both ends; the file identities keep the register as is.
    return ~crc32_update(0, data, length);
}
