#include "pathing/sai_PathCreate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/game_error.h"
#include "base/local_player.h"
#include "pathing/PathingData.h"
#include "pathing/sai_ContoursCreate.h"
#include "platform/clock.h"
#include "world/map_state.h"

namespace {

// Merging aims below this many regions: enough to follow the terrain, few enough for the region search's
// budgets to cross a map.
constexpr int kMergeTarget = 2500;
// A large build must keep this many free region slots after an intermediate merge to carve on.
constexpr int kLargeSpareSlots = 64;

const char* refusal = "";

struct Build {
    PathingData* data;
    int32_t      width;
    int32_t      height;
    int32_t      stride;
    int32_t      capacity;
    int32_t      mode;
};

Build b;

inline uint16_t& tile(int32_t x, int32_t y) {
    return b.data->tile_map[y * b.stride + x];
}

inline bool is_unassigned(uint16_t value) {
    return value >= b.capacity;
}

uint16_t tile_class(uint32_t flags) {
    if ((flags & (kTileWalkable | kTileEntryBit15)) == 0) {
        return kKindInaccessible;
    }
    switch (flags & (kTileMiddleGround | kTileHighGround | kTileWalkable)) {
        case 0:
            return kKindInaccessible;
        case kTileMiddleGround | kTileWalkable:
            return kKindMiddleGround;
        case kTileHighGround | kTileWalkable:
            return kKindHighGround;
        default:
            return kKindOtherGround;
    }
}

struct Rect {
    int32_t x0;
    int32_t y0;
    int32_t x1;  // exclusive
    int32_t y1;  // exclusive
    int32_t area() const { return (x1 - x0) * (y1 - y0); }
};

Rect grow_rectangle(int32_t x, int32_t y, uint16_t v) {
    int32_t xl       = std::min(x + 8 * b.mode, b.width);
    int32_t yl       = std::min(y + 7 * b.mode, b.height);
    int32_t x1       = x + 1;
    int32_t y1       = y + 1;
    bool    down     = true;
    bool    right    = true;
    bool    diagonal = true;
    while (x1 < xl && y1 < yl) {
        if (right) {
            for (int32_t yy = y; yy < y1 && right; ++yy) {
                right = tile(x1, yy) == v;
            }
        } else if (!down) {
            break;
        }
        if (down) {
            for (int32_t xx = x; xx < x1 && down; ++xx) {
                down = tile(xx, y1) == v;
            }
        }
        int32_t new_right = x1;
        if (!down && right) {
            new_right = x1 + 1;
        }
        if (diagonal && tile(x1, y1) == v) {
            if (right) {
                new_right = x1 + 1;
            }
        } else {
            diagonal = false;
        }
        if (down) {
            ++y1;
        }
        x1 = new_right;
    }
    int32_t w = x1 - x;
    int32_t h = y1 - y;
    // Long thin regions make poor waypoints for the region search: keep the shape within 3:1.
    if (h > 3 * w) {
        h = 3 * w;
    }
    if (w > 3 * h) {
        w = 3 * h;
    }
    return Rect{x, y, x + w, y + h};
}

Rect enlarge(const Rect& r) {
    return Rect{std::max(0, r.x0 - 1), std::max(0, r.y0 - 1), std::min(b.width, r.x1 + 1),
                std::min(b.height, r.y1 + 1)};
}

// Two row-by-row passes over the rectangle: a tile of class v touching the region (4-neighbourhood) joins it.
void flood(uint16_t id, uint16_t v, const Rect& r) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t y = r.y0; y < r.y1; ++y) {
            for (int32_t x = r.x0; x < r.x1; ++x) {
                if (tile(x, y) != v) {
                    continue;
                }
                if ((y > 0 && tile(x, y - 1) == id) || (x > 0 && tile(x - 1, y) == id) ||
                    (x + 1 < b.width && tile(x + 1, y) == id) || (y + 1 < b.height && tile(x, y + 1) == id)) {
                    tile(x, y) = id;
                }
            }
        }
    }
}

void set_tile_bounds(PathRegion& r, const Rect& rect) {
    r.left   = rect.x0;
    r.top    = rect.y0;
    r.right  = rect.x1;
    r.bottom = rect.y1;
}

Rect tile_bounds(const PathRegion& r) {
    return Rect{r.left, r.top, r.right, r.bottom};
}

enum class Carve { kDone, kFull };

Carve carve_regions() {
    const int32_t total      = b.width * b.height;
    int32_t       threshold  = b.mode * b.mode * 56;
    int32_t       scan_start = 0;
    const int32_t first_id   = b.data->region_count;
    bool          reflooded  = false;
    for (;;) {
        Rect    best{0, 0, 0, 0};
        int32_t measured      = 0;
        bool    stopped_early = false;
        // The scan walks the map from scan_start in reading order, wrapping once round: a run of assigned
        // tiles is stepped over at once, and a measured rectangle's width is skipped.
        int32_t x = scan_start % b.width;
        int32_t y = scan_start / b.width;
        for (int32_t advanced = 0; advanced < total;) {
            const uint16_t* row = &tile(0, y);
            uint16_t        v   = row[x];
            if (is_unassigned(v)) {
                Rect r = grow_rectangle(x, y, v);
                ++measured;
                if (r.area() > best.area()) {
                    best = r;
                }
                if (best.area() >= threshold || measured > 25) {
                    stopped_early = true;
                    break;
                }
                advanced += r.x1 - r.x0;
                x += r.x1 - r.x0;
            } else {
                int32_t limit = std::min(b.width, x + (total - advanced));
                int32_t next  = x + 1;
                // Most of the row is carved already: eight tiles are tested at once (the compiler makes one
                // vector test of them) before the last few are stepped one by one.
                const uint16_t capacity = static_cast<uint16_t>(b.capacity);
                while (next + 8 <= limit) {
                    uint32_t open = 0;
                    for (int k = 0; k < 8; ++k) {
                        open |= row[next + k] >= capacity ? 1u : 0u;
                    }
                    if (open != 0) {
                        break;
                    }
                    next += 8;
                }
                while (next < limit && !is_unassigned(row[next])) {
                    ++next;
                }
                advanced += next - x;
                x = next;
            }
            // A rectangle never reaches past the row, so the scan lands on the row's end at most.
            if (x >= b.width) {
                x = 0;
                y = y + 1 < b.height ? y + 1 : 0;
            }
        }
        if (best.area() == 0) {
            return Carve::kDone;
        }
        if (b.data->region_count >= b.capacity) {
            return Carve::kFull;
        }
        uint16_t    id = static_cast<uint16_t>(b.data->region_count++);
        uint16_t    v  = tile(best.x0, best.y0);
        PathRegion& r  = b.data->regions[id];
        r              = PathRegion{};
        for (auto& n : r.inline_neighbors) {
            n = kRegionNone;
        }
        r.kind = v;
        for (int32_t y = best.y0; y < best.y1; ++y) {
            for (int32_t x = best.x0; x < best.x1; ++x) {
                tile(x, y) = id;
            }
        }
        r.tile_count = static_cast<uint16_t>(best.area());
        r.center_x   = best.x0 + (best.x1 - best.x0) / 2;
        r.center_y   = best.y0 + (best.y1 - best.y0) / 2;
        Rect grown   = enlarge(best);
        flood(id, v, grown);
        set_tile_bounds(r, grown);
        // Once the carving is down to crumbs, let every region made so far soak up the crumbs beside it.
        if (best.area() <= 6 && !reflooded) {
            reflooded = true;
            for (int32_t other = first_id; other <= id; ++other) {
                PathRegion& o     = b.data->regions[other];
                Rect        again = enlarge(tile_bounds(o));
                flood(static_cast<uint16_t>(other), o.kind, again);
                set_tile_bounds(o, again);
            }
        }
        threshold = best.area();
        if (stopped_early) {
            scan_start = (best.y0 * b.width + best.x1) % total;
        }
    }
}

bool fail(const char* why) {
    refusal = why;
    return false;
}

// Mini-tile block of 2 x 2 at column c0, row r0 (0 or 2) inside tile (tx, ty) is all walkable.
bool corner_block_walkable(int32_t tx, int32_t ty, int c0, int r0) {
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            if (!minitile_walkable(tx * 4 + c0 + c, ty * 4 + r0 + r)) {
                return false;
            }
        }
    }
    return true;
}

// Two walkable tiles that meet only at a corner are linked only when a unit can pass that corner.
bool corner_passable(int32_t tx, int32_t ty, int dx, int dy) {
    int near_c = dx < 0 ? 0 : 2;
    int far_c  = dx < 0 ? 2 : 0;
    int near_r = dy < 0 ? 0 : 2;
    int far_r  = dy < 0 ? 2 : 0;
    if (!corner_block_walkable(tx, ty, near_c, near_r) ||
        !corner_block_walkable(tx + dx, ty + dy, far_c, far_r)) {
        return false;
    }
    return corner_block_walkable(tx + dx, ty, far_c, near_r) ||
           corner_block_walkable(tx, ty + dy, near_c, far_r);
}

// Neighbour lists in the making, one per region: the ids in the order the region's tiles (row by row) and
// their eight neighbours (in kNeighborDx order) first show them. A list that passes 255 has failed the build
// already, so the room stops there.
constexpr int kListRoom = 256;

struct ListScratch {
    std::vector<uint16_t> ids;     // kListRoom per region
    std::vector<uint16_t> counts;  // per region; kListRoom + 1 once past the room
    std::vector<uint8_t>  zero;    // per region: region 0 is a neighbour
    // Per region: whether it is walkable, read once from the records. The pass asks it of every neighbour it
    // meets; the records are too wide to stay in the cache beside the tile map.
    std::vector<uint8_t> walkable;
    // Per tile of the row being read: whether its eight neighbours are all its own region's.
    std::vector<uint8_t> surrounded;
};

ListScratch lists;

constexpr int kNeighborDx[8] = {0, -1, 1, 0, -1, 1, -1, 1};
constexpr int kNeighborDy[8] = {-1, 0, 0, 1, -1, -1, 1, 1};

// Whether nb is on id's list already (or the list is past its room). Only whether it is there counts, not
// where: the newest entry is tried first (a region meets the same neighbour along a whole border), then the
// list eight entries at a time (the compiler makes one vector test of them) with the last few one by one.
inline bool neighbor_known(uint16_t id, uint16_t nb) {
    if (nb == 0) {
        return lists.zero[id] != 0;
    }
    const uint16_t count = lists.counts[id];
    if (count > kListRoom) {
        return true;
    }
    const uint16_t* ids = &lists.ids[static_cast<size_t>(id) * kListRoom];
    if (count == 0) {
        return false;
    }
    if (ids[count - 1] == nb) {
        return true;
    }
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        uint32_t hit = 0;
        for (int j = 0; j < 8; ++j) {
            hit |= ids[k + j] == nb ? 1u : 0u;
        }
        if (hit != 0) {
            return true;
        }
    }
    for (; k < count; ++k) {
        if (ids[k] == nb) {
            return true;
        }
    }
    return false;
}

// Writes region id's list from the scratch: walkable neighbours first, then blocked ones, each in the order
// found, then region 0.
bool store_neighbor_list(uint16_t id) {
    PathRegion& r     = b.data->regions[id];
    uint16_t    found = lists.counts[id];
    bool        zero  = lists.zero[id] != 0;
    size_t      n     = static_cast<size_t>(found) + (zero ? 1 : 0);
    if (n > 255) {
        return fail("a region has more than 255 neighbours");
    }
    for (auto& e : r.inline_neighbors) {
        e = kRegionNone;
    }
    uint16_t* out;
    if (n <= static_cast<size_t>(kInlineNeighbors)) {
        r.neighbors = nullptr;
        out         = r.inline_neighbors;
    } else {
        uint16_t* pool_end = b.data->neighbor_pool + kNeighborPoolRoom;
        if (static_cast<size_t>(pool_end - b.data->neighbor_cursor) < n) {
            return fail("the neighbour pool is full");
        }
        r.neighbors = b.data->neighbor_cursor;
        out         = b.data->neighbor_cursor;
        b.data->neighbor_cursor += n;
    }
    const uint16_t* ids      = &lists.ids[static_cast<size_t>(id) * kListRoom];
    size_t          walkable = 0;
    for (int k = 0; k < found; ++k) {
        if (lists.walkable[ids[k]] != 0) {
            out[walkable++] = ids[k];
        }
    }
    size_t next = walkable;
    for (int k = 0; k < found; ++k) {
        if (lists.walkable[ids[k]] == 0) {
            out[next++] = ids[k];
        }
    }
    if (zero) {
        out[n - 1] = 0;
    }
    r.walkable_neighbor_count = static_cast<uint8_t>(walkable);
    r.neighbor_count          = static_cast<uint8_t>(n);
    r.region0_neighbors       = zero ? 1 : 0;
    return true;
}

// Adds nb to id's list once neighbor_known has said it is not there, so the list is not searched twice.
inline void add_unknown_neighbor(uint16_t id, uint16_t nb) {
    if (nb == 0) {
        lists.zero[id] = 1;
        return;
    }
    uint16_t& count = lists.counts[id];
    if (count == kListRoom) {
        count = kListRoom + 1;
        return;
    }
    lists.ids[static_cast<size_t>(id) * kListRoom + count++] = nb;
}

// The last few neighbours a run of tiles of one region has found on its list. A list only grows while the map
// is read, so one of these is known without looking at the list again: along a border the same few
// neighbours come back tile after tile. It starts filled with the run's own id, which is never a neighbour.
struct RunKnown {
    uint16_t v[4];
    explicit RunKnown(uint16_t id) : v{id, id, id, id} {}
    bool has(uint16_t nb) const {
        return ((nb ^ v[0]) == 0) | ((nb ^ v[1]) == 0) | ((nb ^ v[2]) == 0) | ((nb ^ v[3]) == 0);
    }
    void note(uint16_t nb) {
        v[3] = v[2];
        v[2] = v[1];
        v[1] = v[0];
        v[0] = nb;
    }
};

// The neighbours of one tile of region id, read from its row and the rows above and below (null at the map's
// top and bottom). A place outside the map reads as the tile's own id, which is passed over like one.
void gather_tile_neighbors(int32_t tx, uint16_t id, bool own_walkable, int32_t count, const uint16_t* row,
                           const uint16_t* up, const uint16_t* down, int32_t ty, RunKnown& known) {
    const bool     left      = tx > 0;
    const bool     right     = tx + 1 < b.width;
    const uint16_t around[8] = {
        up != nullptr ? up[tx] : id,
        left ? row[tx - 1] : id,
        right ? row[tx + 1] : id,
        down != nullptr ? down[tx] : id,
        up != nullptr && left ? up[tx - 1] : id,
        up != nullptr && right ? up[tx + 1] : id,
        down != nullptr && left ? down[tx - 1] : id,
        down != nullptr && right ? down[tx + 1] : id,
    };
    for (int k = 0; k < 8; ++k) {
        uint16_t nb = around[k];
        if (nb == id || nb >= count || known.has(nb)) {
            continue;
        }
        if (neighbor_known(id, nb)) {
            known.note(nb);
            continue;
        }
        if (k >= 4 && own_walkable && lists.walkable[nb] != 0 &&
            !corner_passable(tx, ty, kNeighborDx[k], kNeighborDy[k])) {
            continue;
        }
        add_unknown_neighbor(id, nb);
        known.note(nb);
    }
}

// Marks each tile of a row with rows above and below whose eight neighbours all belong to its own region, a
// byte of 1 for such a tile and 0 for the others (the row's first and last tile among them). The compiler
// makes the pass into vector compares of whole stretches of the three rows, where a test tile by tile
// branched on each.
void mark_surrounded_tiles(uint8_t* __restrict marks, const uint16_t* __restrict row,
                           const uint16_t* __restrict up, const uint16_t* __restrict down, int32_t width) {
    marks[0]         = 0;
    marks[width - 1] = 0;
    for (int32_t x = 1; x + 1 < width; ++x) {
        const uint16_t id = row[x];
        marks[x]          = ((row[x - 1] ^ id) | (row[x + 1] ^ id) | (up[x - 1] ^ id) | (up[x] ^ id) |
                    (up[x + 1] ^ id) | (down[x - 1] ^ id) | (down[x] ^ id) | (down[x + 1] ^ id)) == 0;
    }
}

// Tile counts, bounds in tiles and the neighbours of every tile of the map, in one pass. A tile inside the
// map whose eight neighbours are all of its own region is passed over by its mark, eight marks at a time.
void gather_regions(int32_t count, std::vector<int32_t>& tiles, std::vector<Rect>& box) {
    lists.ids.resize(static_cast<size_t>(count) * kListRoom);
    lists.counts.assign(static_cast<size_t>(count), 0);
    lists.zero.assign(static_cast<size_t>(count), 0);
    lists.walkable.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        lists.walkable[i] = b.data->regions[i].kind != kKindInaccessible ? 1 : 0;
    }
    lists.surrounded.resize(static_cast<size_t>(b.width));
    uint8_t* const marks = lists.surrounded.data();
    for (int32_t ty = 0; ty < b.height; ++ty) {
        const uint16_t* row   = &tile(0, ty);
        const uint16_t* up    = ty > 0 ? row - b.stride : nullptr;
        const uint16_t* down  = ty + 1 < b.height ? row + b.stride : nullptr;
        bool            inner = up != nullptr && down != nullptr;
        if (inner) {
            mark_surrounded_tiles(marks, row, up, down, b.width);
        }
        int32_t x0 = 0;
        for (int32_t tx = 0; tx < b.width; tx = x0) {
            uint16_t id = row[tx];
            // The run of tiles of one value: counts and bounds take it whole.
            x0 = tx + 1;
            while (x0 < b.width && row[x0] == id) {
                ++x0;
            }
            if (id >= count) {
                continue;
            }
            tiles[id] += x0 - tx;
            Rect& r                 = box[id];
            r.x0                    = std::min(r.x0, tx);
            r.y0                    = std::min(r.y0, ty);
            r.x1                    = std::max(r.x1, x0);
            r.y1                    = std::max(r.y1, ty + 1);
            const bool own_walkable = lists.walkable[id] != 0;
            RunKnown   known(id);
            for (int32_t x = tx; x < x0; ++x) {
                if (inner) {
                    uint64_t eight;
                    while (x + 8 <= x0 &&
                           (std::memcpy(&eight, marks + x, 8), eight == 0x0101010101010101ull)) {
                        x += 8;
                    }
                    while (x < x0 && marks[x] != 0) {
                        ++x;
                    }
                    if (x == x0) {
                        break;
                    }
                }
                gather_tile_neighbors(x, id, own_walkable, count, row, up, down, ty, known);
            }
        }
    }
}

// Recounts tiles and bounds (pixels) from the tile map and rebuilds every neighbour list.
bool rebuild_bounds_and_lists() {
    b.data->neighbor_cursor    = b.data->neighbor_pool;
    int32_t              count = b.data->region_count;
    std::vector<int32_t> tiles(count, 0);
    std::vector<Rect>    box(count, Rect{INT32_MAX, INT32_MAX, -1, -1});
    gather_regions(count, tiles, box);
    for (int32_t i = 0; i < count; ++i) {
        PathRegion& r = b.data->regions[i];
        r.tile_count  = static_cast<uint16_t>(std::min(tiles[i], 0xFFFF));
        if (tiles[i] == 0) {
            r.left = r.top = 0x7FFF;
            r.right = r.bottom        = -1;
            r.kind                    = kKindEmpty;
            r.neighbors               = nullptr;
            r.walkable_neighbor_count = r.neighbor_count = 0;
            r.region0_neighbors                          = 0;
            for (auto& e : r.inline_neighbors) {
                e = kRegionNone;
            }
            continue;
        }
        r.left   = box[i].x0 * 32;
        r.top    = box[i].y0 * 32;
        r.right  = box[i].x1 * 32;
        r.bottom = box[i].y1 * 32;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (b.data->regions[i].tile_count != 0 && !store_neighbor_list(static_cast<uint16_t>(i))) {
            return false;
        }
    }
    return true;
}

void number_groups() {
    int32_t count = b.data->region_count;
    for (int32_t i = 0; i < count; ++i) {
        if (b.data->regions[i].group < kRegionZeroGroup) {
            b.data->regions[i].group = 0;
        }
    }
    uint16_t              next = 1;
    std::vector<uint16_t> stack;
    for (int32_t i = 0; i < count; ++i) {
        PathRegion& start = b.data->regions[i];
        if (start.tile_count == 0 || start.group != 0) {
            continue;
        }
        uint16_t group = next++;
        start.group    = group;
        stack.assign(1, static_cast<uint16_t>(i));
        while (!stack.empty()) {
            const PathRegion& r = b.data->regions[stack.back()];
            stack.pop_back();
            const uint16_t* list = region_neighbors(r);
            bool            walk = r.kind != kKindInaccessible;
            int             from = walk ? 0 : r.walkable_neighbor_count;
            int             to   = walk ? r.walkable_neighbor_count : r.neighbor_count;
            for (int k = from; k < to; ++k) {
                PathRegion& n = b.data->regions[list[k]];
                if (n.group == 0 && n.tile_count != 0) {
                    n.group = group;
                    stack.push_back(list[k]);
                }
            }
        }
    }
}

bool finalize_regions() {
    if (!rebuild_bounds_and_lists()) {
        return false;
    }
    int32_t in_tiles = b.mode == 1 ? 256 : 4096;
    for (int32_t i = 0; i < b.data->region_count; ++i) {
        PathRegion& r = b.data->regions[i];
        if (r.tile_count != 0 && r.center_x < in_tiles && r.center_y < in_tiles) {
            r.center_x = r.center_x * 8192 + 4096;
            r.center_y = r.center_y * 8192 + 4096;
        }
    }
    number_groups();
    return true;
}

// The merge rounds' view of the regions, beside the records: the size of each region that may still merge
// (it has tiles, lies outside region 0's group and has neighbours), 0 for one that may not, and how many
// regions hold tiles. A sweep visits every region for the few it merges, and reads the 16 KiB of sizes where
// the records, 72 bytes each, spread over half a megabyte; merge_into keeps the view up to date.
//
// A region that a sweep found no neighbour to merge into is stuck until its list is rebuilt: a neighbour
// only ever loses its tiles or gains some, so none that failed the tests grows to pass them. The sweeps pass
// a stuck region over without reading its list again; its size still counts towards the next limit.
struct MergeView {
    std::vector<uint16_t> size;
    std::vector<uint8_t>  stuck;
    int32_t               with_tiles = 0;
};

MergeView merging;

uint16_t merge_size(const PathRegion& r) {
    return r.group < kRegionZeroGroup && r.neighbor_count != 0 ? r.tile_count : 0;
}

// Fills the view from the records, once they have their sizes and neighbour lists.
void view_regions_for_merge() {
    const int32_t count = b.data->region_count;
    merging.size.resize(static_cast<size_t>(count));
    merging.stuck.assign(static_cast<size_t>(count), 0);
    merging.with_tiles = 0;
    for (int32_t i = 0; i < count; ++i) {
        const PathRegion& r = b.data->regions[i];
        merging.size[i]     = merge_size(r);
        merging.with_tiles += r.tile_count != 0;
    }
}

void merge_into(uint16_t from, uint16_t into) {
    PathRegion& r = b.data->regions[from];
    PathRegion& t = b.data->regions[into];
    for (int32_t y = r.top / 32; y < r.bottom / 32; ++y) {
        for (int32_t x = r.left / 32; x < r.right / 32; ++x) {
            if (tile(x, y) == from) {
                tile(x, y) = into;
            }
        }
    }
    // A classic sum past 65,535 wraps as the classic count did, and may wrap to none.
    const bool had_tiles = t.tile_count != 0;
    t.tile_count         = static_cast<uint16_t>(t.tile_count + r.tile_count);
    t.left               = std::min(t.left, r.left);
    t.top                = std::min(t.top, r.top);
    t.right              = std::max(t.right, r.right);
    t.bottom             = std::max(t.bottom, r.bottom);
    merging.with_tiles -= (r.tile_count != 0 ? 1 : 0) + (had_tiles ? 1 : 0) - (t.tile_count != 0 ? 1 : 0);
    r.tile_count       = 0;
    r.kind             = kKindEmpty;
    merging.size[from] = 0;
    merging.size[into] = merge_size(t);
}

// One sweep from the highest id down; returns whether anything merged.
bool merge_sweep(int32_t limit, bool large) {
    bool    any   = false;
    int32_t count = b.data->region_count;
    for (int32_t i = count - 1; i >= 0; --i) {
        const int32_t size = merging.size[i];
        if (size == 0 || size >= limit || merging.stuck[i] != 0) {
            continue;
        }
        PathRegion&     r    = b.data->regions[i];
        const uint16_t* list = region_neighbors(r);
        int32_t         best = -1;
        for (int k = 0; k < r.neighbor_count; ++k) {
            uint16_t nb = list[k];
            if (nb >= count) {
                continue;
            }
            const PathRegion& n = b.data->regions[nb];
            if (n.tile_count == 0 || n.group >= kRegionZeroGroup || n.kind != r.kind) {
                continue;
            }
            if (large && r.tile_count + n.tile_count > 0xFFFF) {
                continue;
            }
            if (best < 0 || n.tile_count < b.data->regions[best].tile_count) {
                best = nb;
            }
        }
        if (best >= 0) {
            merge_into(static_cast<uint16_t>(i), static_cast<uint16_t>(best));
            any = true;
        } else {
            merging.stuck[i] = 1;
        }
    }
    return any;
}

void merge_regions_classic() {
    view_regions_for_merge();
    int32_t largest = 0;
    for (int32_t i = 0; i < b.data->region_count; ++i) {
        largest = std::max<int32_t>(largest, b.data->regions[i].tile_count);
    }
    // The classic rounds went on while too many regions remained, even when none could merge any more; a
    // round that merges nothing once the limit is past every region's size ends them, keeping the map.
    for (int32_t limit = 6; merging.with_tiles >= kMergeTarget; limit += 2) {
        if (!merge_sweep(limit, false) && limit > largest) {
            return;
        }
        for (int32_t i = 0; i < b.data->region_count; ++i) {
            largest = std::max<int32_t>(largest, b.data->regions[i].tile_count);
        }
    }
}

bool merge_regions_large(int32_t target) {
    view_regions_for_merge();
    int32_t limit              = 6;
    bool    rebuilt            = false;
    bool    merged_since_build = false;
    for (;;) {
        bool merged = merge_sweep(limit, true);
        if (merging.with_tiles < target) {
            return true;
        }
        if (merged) {
            merged_since_build = true;
            limit += 2;
            continue;
        }
        int32_t smallest = INT32_MAX;
        for (const uint16_t size : merging.size) {
            if (size != 0 && size >= limit) {
                smallest = std::min<int32_t>(smallest, size);
            }
        }
        if (smallest != INT32_MAX) {
            limit = smallest + 1;
            continue;
        }
        if (rebuilt && !merged_since_build) {
            return false;
        }
        if (!rebuild_bounds_and_lists()) {
            return false;
        }
        view_regions_for_merge();
        rebuilt            = true;
        merged_since_build = false;
        limit              = 6;
    }
}

void compact_regions() {
    int32_t               old_count = b.data->region_count;
    std::vector<uint16_t> map(old_count, kRegionNone);
    int32_t               next = 0;
    for (int32_t i = 0; i < old_count; ++i) {
        if (b.data->regions[i].tile_count != 0) {
            map[i] = static_cast<uint16_t>(next);
            if (next != i) {
                b.data->regions[next] = b.data->regions[i];
            }
            ++next;
        }
    }
    for (int32_t i = 0; i < next; ++i) {
        PathRegion& r    = b.data->regions[i];
        uint16_t*   list = region_neighbors(r);
        for (int k = 0; k < r.neighbor_count; ++k) {
            list[k] = list[k] < old_count ? map[list[k]] : kRegionNone;
        }
    }
    for (int32_t y = 0; y < b.height; ++y) {
        for (int32_t x = 0; x < b.width; ++x) {
            uint16_t& v = tile(x, y);
            if (v < old_count) {
                v = map[v];
            }
        }
    }
    b.data->region_count = static_cast<int16_t>(next);
}

bool region_is_inaccessible_in_build(uint16_t region) {
    return region < b.data->region_count && b.data->regions[region].kind == kKindInaccessible;
}

void split_partly_walkable_tiles(const MapTerrain& terrain, const uint32_t* tile_flags) {
    const int32_t capacity  = b.capacity;
    auto          region_of = [&](uint16_t value) -> const PathRegion* {
        return value < capacity && value < b.data->region_count ? &b.data->regions[value] : nullptr;
    };
    for (int32_t ty = 0; ty < b.height; ++ty) {
        for (int32_t tx = 0; tx < b.width; ++tx) {
            if ((tile_flags[ty * b.width + tx] & kTilePartlyWalking) == 0) {
                continue;
            }
            uint16_t        own = tile(tx, ty);
            const uint16_t* minis =
                &terrain.minitile_flags[(terrain.tile_entries[ty * b.width + tx] & 0x7FFF) * 16];
            uint16_t mask = 0;
            for (int k = 0; k < 16; ++k) {
                if ((minis[k] & 1) == 0) {
                    mask = static_cast<uint16_t>(mask | (1u << k));
                }
            }
            const PathRegion* own_r = region_of(own);
            if (own_r == nullptr) {
                continue;
            }
            bool own_walkable = own_r->kind != kKindInaccessible;
            // Counts of mini-tiles of the wanted kind (blocked for a walkable tile, walkable for an
            // inaccessible one) along the sides and at the corners, from the grid.
            auto wanted = [&](int c, int r) {
                bool walk = minitile_walkable(tx * 4 + c, ty * 4 + r);
                return own_walkable ? !walk : walk;
            };
            int side[4] = {0, 0, 0, 0};  // top, left, right, bottom
            for (int k = 0; k < 4; ++k) {
                side[0] += wanted(k, 0);
                side[1] += wanted(0, k);
                side[2] += wanted(3, k);
                side[3] += wanted(k, 3);
            }
            // A split neighbour's mask bits along the side it shares with this tile.
            auto shared_bits = [](int dx, int dy) -> uint16_t {
                if (dx == 0 && dy == 1)
                    return 0x000F;  // below: its top row
                if (dx == 0 && dy == -1)
                    return 0xF000;  // above: its bottom row
                if (dx == 1 && dy == 0)
                    return 0x1111;  // right: its left column
                if (dx == -1 && dy == 0)
                    return 0x8888;  // left: its right column
                if (dx == 1 && dy == 1)
                    return 0x0001;
                if (dx == -1 && dy == 1)
                    return 0x0008;
                if (dx == 1 && dy == -1)
                    return 0x1000;
                return 0x8000;
            };
            struct Try {
                int dx;
                int dy;
                int count;
            };
            std::vector<Try> tries;
            if (own_walkable) {
                tries = {{1, 1, wanted(3, 3)},   {-1, 1, wanted(0, 3)}, {1, -1, wanted(3, 0)},
                         {-1, -1, wanted(0, 0)}, {0, 1, side[3]},       {1, 0, side[2]},
                         {-1, 0, side[1]},       {0, -1, side[0]}};
            } else {
                tries = {{0, 1, side[3]}, {1, 0, side[2]}, {-1, 0, side[1]}, {0, -1, side[0]}};
            }
            int      best_count = 0;
            uint16_t taken      = kRegionNone;
            for (const Try& t : tries) {
                int32_t nx = tx + t.dx;
                int32_t ny = ty + t.dy;
                if (t.count <= best_count || nx < 0 || ny < 0 || nx >= b.width || ny >= b.height) {
                    continue;
                }
                uint16_t nv        = tile(nx, ny);
                uint16_t candidate = kRegionNone;
                if (nv >= kSplitTileBase) {
                    const SplitTile& s    = b.data->splits[nv - kSplitTileBase];
                    uint16_t         bits = shared_bits(t.dx, t.dy);
                    if (own_walkable && (s.mask & bits) != 0) {
                        candidate = s.blocked_region;
                    } else if (!own_walkable && (~s.mask & bits) != 0) {
                        candidate = s.walkable_region;
                    }
                } else if (const PathRegion* n = region_of(nv)) {
                    bool n_walkable = n->kind != kKindInaccessible;
                    if (n_walkable != own_walkable) {
                        candidate = nv;
                    }
                }
                if (candidate != kRegionNone && candidate != own) {
                    taken      = candidate;
                    best_count = t.count;
                }
            }
            SplitTile rec;
            rec.mask = mask;
            if (taken == kRegionNone) {
                rec.walkable_region = own;
                rec.blocked_region  = own;
                rec.mask            = own_walkable ? 0 : 0xFFFF;
            } else if (own_walkable) {
                rec.walkable_region = own;
                rec.blocked_region  = taken;
            } else {
                rec.walkable_region = taken;
                rec.blocked_region  = own;
            }
            if (region_is_inaccessible_in_build(rec.walkable_region) &&
                region_is_inaccessible_in_build(rec.blocked_region)) {
                rec.mask = 0xFFFF;
            }
            if (b.data->split_cursor - b.data->splits < kSplitRecordMax) {
                *b.data->split_cursor = rec;
                tile(tx, ty) =
                    static_cast<uint16_t>(kSplitTileBase + (b.data->split_cursor - b.data->splits));
                ++b.data->split_cursor;
            } else {
                tile(tx, ty) = rec.walkable_region;
            }
        }
    }
}

void count_obstacle_groups() {
    for (int32_t i = 0; i < b.data->region_count; ++i) {
        PathRegion&     r    = b.data->regions[i];
        const uint16_t* list = region_neighbors(r);
        uint16_t        noted[5];
        int             n = 0;
        for (int k = r.walkable_neighbor_count; k < r.neighbor_count && n < 5; ++k) {
            const PathRegion& o = b.data->regions[list[k]];
            if (o.tile_count <= 3) {
                continue;
            }
            if (std::find(noted, noted + n, o.group) == noted + n) {
                noted[n++] = o.group;
            }
        }
        r.obstacle_groups = static_cast<uint8_t>(n < 2 ? 0 : n);
    }
}

bool refuse(const char* why) {
    // A refused build may leave part of its regions in the block: the search's side table follows them.
    if (pathing_data != nullptr) {
        index_region_points(*pathing_data);
    }
    refusal = why;
    free_minitile_grid();
    map_load_error_reported = true;
    std::fprintf(stderr, "pathing: map refused: %s\n", why);
    raise_game_error(kTooManyObstructionsCode, kTooManyObstructionsText, __FILE__, __LINE__, true);
    return false;
}

bool region_step() {
    Carve c = carve_regions();
    if (b.mode == 1) {
        if (c == Carve::kFull) {
            return refuse("more regions than the classic capacity");
        }
        if (!finalize_regions()) {
            return refuse(refusal);
        }
        merge_regions_classic();
    } else {
        while (c == Carve::kFull) {
            if (!finalize_regions()) {
                return refuse(refusal);
            }
            merge_regions_large(b.capacity / 2);
            compact_regions();
            if (b.data->region_count >= b.capacity - kLargeSpareSlots) {
                return refuse("the regions cannot be merged below the capacity");
            }
            c = carve_regions();
        }
        if (!finalize_regions()) {
            return refuse(refusal);
        }
        if (!merge_regions_large(kMergeTarget)) {
            return refuse("the regions cannot be merged below 2,500");
        }
    }
    compact_regions();
    if (!finalize_regions()) {
        return refuse(refusal);
    }
    return true;
}

}  // namespace

const char* path_build_refusal() {
    return refusal;
}

bool build_path_regions(int32_t width, int32_t height, const uint32_t* tile_flags) {
    uint64_t started          = plat::perf_counter();
    refusal                   = "";
    const MapTerrain* terrain = current_map_terrain();
    if (terrain == nullptr || tile_flags == nullptr || width != terrain->width || height != terrain->height) {
        return refuse("the map's terrain is not available");
    }
    if (!alloc_pathing_data()) {
        return refuse("the map's size is out of range");
    }
    b.data               = pathing_data;
    b.width              = width;
    b.height             = height;
    b.stride             = pathing_limits.stride;
    b.capacity           = pathing_limits.region_capacity;
    b.mode               = pathing_limits.build_mode;
    b.data->region_count = 0;
    if (build_minitile_grid() == nullptr) {
        return refuse("the map's tiles name megatiles the tileset lacks");
    }
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            tile(x, y) = tile_class(tile_flags[y * width + x]);
        }
    }
    // Region 0: the bottom row, which the console covers and no ground unit may enter.
    PathRegion& zero = b.data->regions[0];
    zero             = PathRegion{};
    for (auto& n : zero.inline_neighbors) {
        n = kRegionNone;
    }
    zero.kind       = kKindInaccessible;
    zero.center_x   = (width * 16 + 16) << 8;
    zero.center_y   = (height * 32 - 16) << 8;
    zero.left       = 0;
    zero.top        = (height - 1) * 32;
    zero.right      = width * 32;
    zero.bottom     = height * 32;
    zero.tile_count = static_cast<uint16_t>(width);
    zero.group      = kRegionZeroGroup;
    for (int32_t x = 0; x < width; ++x) {
        tile(x, height - 1) = 0;
    }
    b.data->region_count    = 1;
    map_load_error_reported = false;
    if (!region_step()) {
        return false;
    }
    b.data->split_cursor = b.data->splits;
    split_partly_walkable_tiles(*terrain, tile_flags);
    for (int32_t i = b.data->region_count; i < kRegionRoom; ++i) {
        b.data->regions[i] = PathRegion{};
    }
    if (!create_contours(b.data)) {
        return refuse("the obstacle contours could not be traced");
    }
    count_obstacle_groups();
    index_region_points(*b.data);
    path_build_milliseconds =
        static_cast<uint32_t>((plat::perf_counter() - started) * 1000 / plat::perf_frequency());
    return true;
}
