/*
 * Reads a scenario into one kept analysis, with its starts, its resource clusters and a walk grid
 * of four by four cells a tile, and answers distances and walkability from it. read_map_for_mode
 * finds the bytes, analyse_scenario_for_mode fills the analysis, and the queries read it, so a map
 * has to be analysed before they have anything to answer. Walks go through a few distance maps
 * kept inside the analysis and dropped along with it. Pointers to the analysis or its distance
 * maps refer to this shared state, which the next map replaces.
 */
#include "port/data/port_modemap.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/little_endian.h"
#include "port/base/port_log.h"
#include "port/data/port_current_map.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modtileset.h"

// Starts empty, which read_map_for_mode takes as no current map.
char current_map_path[kMapPathRoom] = {};

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

constexpr int32_t kCellPixels   = 8;
constexpr int32_t kTilePixels   = 32;
constexpr int32_t kCellsPerTile = 4;
// Four straight steps of 10 cross one tile, so a distance divided by 40 is in tiles; this value
// has to follow kStraight and kCellsPerTile.
constexpr int32_t kTileDistance = 40;
constexpr int32_t kStraight     = 10;
// 14 to 10 stands for the square root of two in whole numbers. kBuckets has to stay above the
// dearest step, or two waiting levels would share a bucket.
constexpr int32_t kDiagonal     = 14;
constexpr int32_t kBuckets      = 15;
// The side of a cluster cell: two resources of one cluster lie in the same or neighbouring cells.
constexpr int64_t kClusterCell = 224;
// The tileset files' records the walk grid reads: a ".cv5" group's megatile words, a ".vf4" megatile's 16
// mini-tile flag words.
constexpr size_t kGroupBytes       = 52;
// Sixteen words of two bytes from byte 20 on end exactly at the group's 52.
constexpr size_t kGroupMegatilesAt = 20;
constexpr size_t kMegatileBytes    = 32;

PortModeMap analysis;

// A pixel place's cell, rounded down so that a place left of or above the map lies outside it.
int32_t cell_of(int32_t pixels) {
    // Plain division rounds toward zero and would put pixel -1 in cell 0, inside the map. Here -1
    // gives -((1 + 7) / 8) = -1 and -9 gives -2, while 7 gives 0. Widening before the negation
    // keeps the lowest 32-bit value from overflowing.
    return pixels >= 0 ? pixels / kCellPixels
                       : -((-static_cast<int64_t>(pixels) + kCellPixels - 1) / kCellPixels);
}

// Rounds down for a positive `by`: with 224, 223 gives 0, -1 gives -1 and -225 gives -2.
int64_t floor_div(int64_t value, int64_t by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

bool inside(int32_t columns, int32_t rows, int32_t column, int32_t row) {
    return column >= 0 && row >= 0 && column < columns && row < rows;
}

// The largest whole number whose square is at most `value` (value not negative).
int64_t whole_root(int64_t value) {
    // The floating root can be off by one for large values, so the loops settle it in whole
    // numbers. For 200 the answer is 14, as 196 fits and 225 does not.
    auto root = static_cast<int64_t>(std::sqrt(static_cast<double>(value)));
    while (root > 0 && root * root > value) {
        --root;
    }
    while ((root + 1) * (root + 1) <= value) {
        ++root;
    }
    return root;
}

int64_t squared_distance(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

// Top to bottom, then left to right. The sort is stable, so items at the same place keep the order
// they came in.
template <typename T>
void sort_by_place(std::vector<T>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const T& a, const T& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
}

// The grid the modes' scripts walk on: the kept analysis.
class KeptWalkGrid final : public GenerateWalkGrid {
public:
    // A walk answered from a kept distance map reports 0 cells; only a walk that has to make a new
    // map reports its work.
    int32_t walk_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int64_t* cells) override {
        int64_t       visited  = 0;
        const int32_t distance = mode_map_walk(x1, y1, x2, y2, &visited);
        if (cells != nullptr) {
            *cells = visited;
        }
        return distance;
    }
    // Takes tile numbers, where walk_distance takes pixels.
    bool tile_walkable(int32_t tx, int32_t ty) override { return mode_map_walkable(tx, ty); }
};
KeptWalkGrid kept_grid;

}  // namespace

const PortModeMap& mode_map() {
    return analysis;
}

// Fills `grid` row by row with one byte a cell, 1 for walkable, by following each map tile to its
// group, then its megatile, then that megatile's 16 flag words. False leaves the grid empty, and
// analyse_scenario_for_mode then supplies one of its own.
bool preview_walk_grid(const PortMapPreview& preview, std::vector<uint8_t>* grid) {
    grid->clear();
    const size_t width = static_cast<size_t>(std::max(preview.width, 0));
    const size_t tiles = width * static_cast<size_t>(std::max(preview.height, 0));
    // The tile list has to match the stated size exactly, since the loop below indexes it by that
    // size.
    if (tiles == 0 || preview.tiles.size() != tiles) {
        return false;
    }
    std::vector<uint8_t> groups, flags;
    if (!kovel_file_read_whole(tileset_file_path(preview.tileset & 7, ".cv5"), &groups) ||
        groups.size() < kGroupBytes ||
        !kovel_file_read_whole(tileset_file_path(preview.tileset & 7, ".vf4"), &flags) ||
        flags.size() < kMegatileBytes) {
        return false;
    }
    const size_t group_count    = groups.size() / kGroupBytes;
    const size_t megatile_count = flags.size() / kMegatileBytes;
    const size_t columns        = width * kCellsPerTile;
    // Everything starts as not walkable, so a tile whose group or megatile lies past the end of
    // its file stays blocked when the loop skips it.
    grid->assign(tiles * kCellsPerTile * kCellsPerTile, 0);
    for (size_t i = 0; i < tiles; ++i) {
        const uint16_t value = preview.tiles[i];
        // A tile word holds the group in bits 4 to 14 and the place within the group in the low
        // four. 0x0123 is group 18, place 3, so its megatile word lies at 18 * 52 + 20 + 6 = 962.
        const size_t   group = (value >> 4) & 0x7FF;
        if (group >= group_count) {
            continue;
        }
        const size_t megatile =
            plat::read_le16(&groups[group * kGroupBytes + kGroupMegatilesAt + 2 * size_t{value & 0xFu}]) &
            0x7FFF;
        if (megatile >= megatile_count) {
            continue;
        }
        const size_t   tx = i % width, ty = i / width;
        const uint8_t* minis = &flags[megatile * kMegatileBytes];
        for (size_t r = 0; r < kCellsPerTile; ++r) {
            // On a map 64 tiles wide, tile 130 is column 2, row 2; its second row of cells begins
            // at (2 * 4 + 1) * 256 + 8 = 2312.
            uint8_t* cells = grid->data() + (ty * kCellsPerTile + r) * columns + tx * kCellsPerTile;
            for (size_t c = 0; c < kCellsPerTile; ++c) {
                // The lowest bit of a mini tile's flag word says that it can be walked on; the
                // other bits are dropped.
                cells[c] = static_cast<uint8_t>(plat::read_le16(minis + 2 * (r * kCellsPerTile + c)) & 1);
            }
        }
    }
    return true;
}

void reset_mode_map() {
    analysis = PortModeMap{};
}

// A null or empty path means the game's own map: the replay's when there is one, otherwise the
// file at current_map_path. `name` is filled only on success, and it is the key the kept analysis
// is found by.
bool read_map_for_mode(const std::string* path, std::vector<uint8_t>* bytes, std::string* name) {
    bytes->clear();
    name->clear();
    std::string chosen;
    if (path == nullptr || path->empty()) {
        // 1.
        if (mode_map_calls.replay_map(bytes)) {
            *name = "the replay's map";
            return true;
        }
        chosen = current_map_path;
        if (chosen.empty()) {
            return false;
        }
    } else {
        chosen = *path;
    }
    // 2.
    if (!mode_map_calls.read_scenario(chosen, bytes) || bytes->empty()) {
        bytes->clear();
        return false;
    }
    *name = std::move(chosen);
    return true;
}

const PortModeMap* analyse_map_for_mode(const std::string* path) {
    std::vector<uint8_t> bytes;
    std::string          name;
    // 1.
    if (!read_map_for_mode(path, &bytes, &name)) {
        // When the game's own map cannot be read again, the analysis already held still answers. A
        // map asked for by its path gets null instead, so that it is never answered with another
        // map's analysis.
        return (path == nullptr || path->empty()) && analysis.valid ? &analysis : nullptr;
    }
    return analyse_scenario_for_mode(name, bytes.data(), bytes.size());
}

const PortModeMap* analyse_scenario_for_mode(const std::string& name, const uint8_t* bytes, size_t size) {
    // 2.
    if (analysis.valid && analysis.name == name) {
        return &analysis;
    }
    // 3. The preview states no size past the engine's largest, so nothing below is made larger than that.
    reset_mode_map();
    // The old analysis is already gone here, so a scenario without a usable size leaves none
    // valid.
    const PortMapPreview preview = mode_map_calls.map_preview_from_chk(bytes, size);
    if (preview.width < 1 || preview.height < 1) {
        return nullptr;
    }
    // 4.
    analysis.name   = name;
    analysis.width  = preview.width;
    analysis.height = preview.height;
    for (const PortMapStart& start : preview.starts) {
        analysis.starts.push_back(
            {start.x, start.y, start.x / kTilePixels, start.y / kTilePixels, start.owner});
    }
    // mode_map_description passes the starts on in this order, so a start's index follows its
    // place on the map and not the scenario's order.
    sort_by_place(analysis.starts);
    // 5.
    analysis.clusters = cluster_map_resources(preview.resources);
    // 6.
    const size_t cells = static_cast<size_t>(preview.width) * kCellsPerTile *
                         static_cast<size_t>(preview.height) * kCellsPerTile;
    // The size is checked as well, because the walk code indexes this grid by the map's width and
    // height without looking at its length. A map of 128 by 96 tiles needs 512 * 384 = 196608
    // cells.
    if (!preview_walk_grid(preview, &analysis.walk) || analysis.walk.size() != cells) {
        analysis.walk.assign(cells, 1);
        log_printf(kModsLog, "modes: %s's tileset does not read, so every tile is taken as walkable",
                   name.c_str());
    }
    // 7.
    analysis.valid = true;
    log_printf(kModsLog, "modes: the map %s read: %u starts, %u resource clusters", name.c_str(),
               static_cast<unsigned>(analysis.starts.size()),
               static_cast<unsigned>(analysis.clusters.size()));
    return &analysis;
}

// Works in stages: group the resources by place, sort the places into cells, flood from each
// resource not yet taken, then turn every flood into one cluster with its mean place, count and
// spread. Indices change meaning on the way, from resources to places and back, so watch which one
// a vector holds.
std::vector<PortModeCluster> cluster_map_resources(const std::vector<PortMapResource>& resources) {
    // Resources of one place join together, and the places go into 224-pixel cells, so that a flood looks
    // only at the places not yet taken in the 3 x 3 cells round a member rather than at every other resource;
    // a place leaves its cell once taken. The clusters are those of comparing every pair, in time near linear
    // in the map.
    const size_t        count_of = resources.size();
    std::vector<size_t> by_place(count_of);
    for (size_t i = 0; i < count_of; ++i) {
        by_place[i] = i;
    }
    std::sort(by_place.begin(), by_place.end(), [&](size_t a, size_t b) {
        const PortMapResource &ra = resources[a], &rb = resources[b];
        // The index settles ties, which makes the order of stacked resources fixed even though
        // std::sort is not stable.
        return ra.y != rb.y ? ra.y < rb.y : (ra.x != rb.x ? ra.x < rb.x : a < b);
    });
    // The places: their first entry in by_place, and each resource's place.
    std::vector<size_t> place_from;
    std::vector<size_t> place_of(count_of);
    for (size_t k = 0; k < count_of; ++k) {
        const PortMapResource& r = resources[by_place[k]];
        if (k == 0 || r.x != resources[by_place[k - 1]].x || r.y != resources[by_place[k - 1]].y) {
            place_from.push_back(k);
        }
        place_of[by_place[k]] = place_from.size() - 1;
    }
    const size_t places = place_from.size();
    // The extra entry closes the last place: place p's resources are by_place from place_from[p]
    // up to, not including, place_from[p + 1].
    place_from.push_back(count_of);
    auto place_resource = [&](size_t place) -> const PortMapResource& {
        return resources[by_place[place_from[place]]];
    };

    // The cells by their keys in order, each with its places not yet taken.
    struct Cell {
        int64_t             x, y;
        std::vector<size_t> open;
    };
    std::vector<Cell> cells;
    for (size_t place = 0; place < places; ++place) {
        const PortMapResource& r  = place_resource(place);
        const int64_t          cx = floor_div(r.x, kClusterCell), cy = floor_div(r.y, kClusterCell);
        // Only the last cell is compared, so a cell can appear more than once. Places (0, 10),
        // (300, 10) and (5, 20) give cells (0, 0), (1, 0) and (0, 0) again; the merge below joins
        // the two.
        if (cells.empty() || cells.back().x != cx || cells.back().y != cy) {
            cells.push_back({cx, cy, {}});
        }
        cells.back().open.push_back(place);
    }
    // The places sorted by y then x give their cells sorted by y then x only within a row of cells; sort the
    // cells and merge those that came apart.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<Cell> merged;
    for (Cell& cell : cells) {
        if (!merged.empty() && merged.back().x == cell.x && merged.back().y == cell.y) {
            merged.back().open.insert(merged.back().open.end(), cell.open.begin(), cell.open.end());
        } else {
            merged.push_back(std::move(cell));
        }
    }
    cells.swap(merged);
    // Needs the cells sorted and without doubles, as the merge leaves them. No cell is added or
    // removed after this, so the pointers it gives stay good while places leave the `open` lists.
    auto find_cell = [&](int64_t x, int64_t y) -> Cell* {
        auto at = std::lower_bound(cells.begin(), cells.end(), std::pair{x, y},
                                   [](const Cell& c, const std::pair<int64_t, int64_t>& key) {
                                       return c.y != key.second ? c.y < key.second : c.x < key.first;
                                   });
        return at != cells.end() && at->x == x && at->y == y ? &*at : nullptr;
    };

    // 1. and 2. Clusters are numbered by their first resource in the scenario's order.
    constexpr size_t    kNone = SIZE_MAX;
    std::vector<size_t> place_cluster(places, kNone);
    std::vector<size_t> first_place;  // each cluster's places start here in members_of
    std::vector<size_t> members_of;   // the places, cluster by cluster
    std::vector<size_t> stack;
    // A place is marked when it is put on the stack, not when it comes off, so it enters a cluster
    // once.
    auto                take = [&](size_t place, size_t cluster) {
        place_cluster[place] = cluster;
        members_of.push_back(place);
        stack.push_back(place);
    };
    // Requires that the place is still in its cell's list, which holds for a flood's first place:
    // places leave the list just as they are taken.
    auto leave_cell = [&](size_t place) {
        const PortMapResource& r    = place_resource(place);
        Cell*                  cell = find_cell(floor_div(r.x, kClusterCell), floor_div(r.y, kClusterCell));
        cell->open.erase(std::find(cell->open.begin(), cell->open.end(), place));
    };
    size_t count = 0;
    for (size_t i = 0; i < count_of; ++i) {
        if (place_cluster[place_of[i]] != kNone) {
            continue;
        }
        first_place.push_back(members_of.size());
        take(place_of[i], count);
        // Without this the first place would find itself at distance 0 in its own cell and be
        // taken a second time.
        leave_cell(place_of[i]);
        while (!stack.empty()) {
            const PortMapResource& a = place_resource(stack.back());
            stack.pop_back();
            const int64_t cx = floor_div(a.x, kClusterCell), cy = floor_div(a.y, kClusterCell);
            // Nine cells are enough only while the cluster reach is no longer than a cell's side;
            // a longer reach needs a larger kClusterCell.
            for (int64_t y = cy - 1; y <= cy + 1; ++y) {
                for (int64_t x = cx - 1; x <= cx + 1; ++x) {
                    Cell* cell = find_cell(x, y);
                    if (cell == nullptr) {
                        continue;
                    }
                    std::vector<size_t>& open = cell->open;
                    for (size_t k = 0; k < open.size();) {
                        const PortMapResource& b = place_resource(open[k]);
                        if (squared_distance(a.x, a.y, b.x, b.y) <= kModeMapClusterReach2) {
                            // Taken before its slot is overwritten by the list's last entry. `k`
                            // then stays where it is, because the entry moved in has not been
                            // tested yet.
                            take(open[k], count);
                            open[k] = open.back();
                            open.pop_back();
                        } else {
                            ++k;
                        }
                    }
                }
            }
        }
        ++count;
    }
    // Closes the last cluster, so that first_place[c + 1] can be read for every c.
    first_place.push_back(members_of.size());
    // Each cluster's resources: those of its places.
    std::vector<size_t> first_member;
    std::vector<size_t> cluster_members;
    for (size_t c = 0; c < count; ++c) {
        first_member.push_back(cluster_members.size());
        for (size_t m = first_place[c]; m < first_place[c + 1]; ++m) {
            // Each place brings all the resources stacked on it, so every one of them counts in
            // the cluster's fields and mean.
            for (size_t k = place_from[members_of[m]]; k < place_from[members_of[m] + 1]; ++k) {
                cluster_members.push_back(by_place[k]);
            }
        }
    }
    first_member.push_back(cluster_members.size());
    // From here members_of holds resource indices, no longer places.
    members_of.swap(cluster_members);

    // 3.
    std::vector<PortModeCluster> clusters;
    clusters.reserve(count);
    for (size_t c = 0; c < count; ++c) {
        int64_t      sum_x = 0, sum_y = 0;
        const size_t from = first_member[c], to = first_member[c + 1];
        for (size_t m = from; m < to; ++m) {
            sum_x += resources[members_of[m]].x;
            sum_y += resources[members_of[m]].y;
        }
        // At least 1, since a cluster starts from a resource, so the divisions below cannot meet a
        // zero.
        const auto    fields = static_cast<int64_t>(to - from);
        const int64_t mean_x = sum_x / fields, mean_y = sum_y / fields;
        int64_t       farthest = 0;
        for (size_t m = from; m < to; ++m) {
            const PortMapResource& r = resources[members_of[m]];
            // Measured from the mean after rounding: resources at x 0 and 101 on one row have mean
            // 50, a farthest square of 51 * 51 = 2601 and so a spread of 51.
            farthest                 = std::max(farthest, squared_distance(r.x, r.y, mean_x, mean_y));
        }
        PortModeCluster made;
        made.x      = static_cast<int32_t>(mean_x);
        made.y      = static_cast<int32_t>(mean_y);
        made.tile_x = static_cast<int32_t>(mean_x / kTilePixels);
        made.tile_y = static_cast<int32_t>(mean_y / kTilePixels);
        made.fields = static_cast<int32_t>(std::min<int64_t>(fields, INT32_MAX));
        made.spread = static_cast<int32_t>(std::min<int64_t>(whole_root(farthest), INT32_MAX));
        clusters.push_back(made);
    }
    // 4.
    sort_by_place(clusters);
    return clusters;
}

// Moves a blocked or outside place to the first walkable cell in square rings round it. When
// `rings` rings hold none, the place is left unchanged, even outside the grid, so callers have to
// be ready for that.
void nearest_walkable_cell(const std::vector<uint8_t>& grid, int32_t columns, int32_t rows, int32_t* column,
                           int32_t* row, int32_t rings) {
    auto walkable = [&](int64_t c, int64_t r) {
        return c >= 0 && r >= 0 && c < columns && r < rows &&
               grid[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] != 0;
    };
    if (walkable(*column, *row)) {
        return;
    }
    for (int32_t ring = 1; ring <= rings; ++ring) {
        // Within a ring the top row comes first and each row runs left to right, so equal rings
        // always settle the same way; in ring 1 the upper left corner is tried before the cell
        // straight above.
        for (int32_t dy = -ring; dy <= ring; ++dy) {
            for (int32_t dx = -ring; dx <= ring; ++dx) {
                // Only the square's edge is tested, as the inside belonged to earlier rings: ring
                // 2 looks at 16 of its 25 cells.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) {
                    continue;
                }
                const int64_t c = int64_t{*column} + dx, r = int64_t{*row} + dy;
                if (walkable(c, r)) {
                    *column = static_cast<int32_t>(c);
                    *row    = static_cast<int32_t>(r);
                    return;
                }
            }
        }
    }
}

// Finds the cheapest way from one cell to all others by taking cells in order of rising cost, with
// buckets in place of a heap. Returns how many cells were settled. A start that is blocked or
// outside gives 0 and leaves every distance unreached.
int64_t walk_distances(const uint8_t* grid, int32_t columns, int32_t rows, int32_t column, int32_t row,
                       std::vector<uint16_t>* distances) {
    const size_t width = static_cast<size_t>(std::max(columns, 0));
    const size_t cells = width * static_cast<size_t>(std::max(rows, 0));
    distances->assign(cells, kModeMapUnreached);
    if (!inside(columns, rows, column, row) ||
        grid[static_cast<size_t>(row) * width + static_cast<size_t>(column)] == 0) {
        return 0;
    }
    uint16_t* distance = distances->data();
    // Level L's cells wait in bucket L mod 15: every step costs 10 or 14, so the levels waiting at once
    // span fewer than 15 and no two of them share a bucket.
    std::array<std::vector<uint32_t>, kBuckets> buckets;
    std::vector<uint32_t>                       now;
    const auto start = static_cast<uint32_t>(static_cast<size_t>(row) * width + static_cast<size_t>(column));
    distance[start]  = 0;
    buckets[0].push_back(start);
    size_t  waiting = 1;
    int64_t visited = 0;
    auto    reach   = [&](size_t cell, int32_t level) {
        // Cells past the last level stay unreached. The limit also has to keep levels within 16
        // bits and below the unreached mark, or this comparison would fail.
        if (level <= kModeMapLastLevel && level < distance[cell]) {
            distance[cell] = static_cast<uint16_t>(level);
            buckets[static_cast<size_t>(level % kBuckets)].push_back(static_cast<uint32_t>(cell));
            ++waiting;
        }
    };
    for (int32_t level = 0; level <= kModeMapLastLevel && waiting > 0; ++level) {
        std::vector<uint32_t>& bucket = buckets[static_cast<size_t>(level % kBuckets)];
        if (bucket.empty()) {
            continue;
        }
        now.swap(bucket);
        // Counts entries rather than cells; the loop ends once none wait in any bucket.
        waiting -= now.size();
        for (const uint32_t cell : now) {
            // A cell reached again more cheaply leaves its older entry behind. Reached at 28 + 14
            // = 42 and then at 30 + 10 = 40, it is settled at 40 and its entry at 42 is skipped
            // here.
            if (distance[cell] != level) {
                continue;
            }
            ++visited;
            const size_t x = cell % width, y = cell / width;
            // The column tests keep a step from running over the grid's side into the neighbouring
            // row, whose cells are adjacent in memory.
            const bool   left  = x > 0 && grid[cell - 1] != 0;
            const bool   right = x + 1 < width && grid[cell + 1] != 0;
            const bool   up    = y > 0 && grid[cell - width] != 0;
            const bool   down  = y + 1 < static_cast<size_t>(rows) && grid[cell + width] != 0;
            if (left) {
                reach(cell - 1, level + kStraight);
            }
            if (right) {
                reach(cell + 1, level + kStraight);
            }
            if (up) {
                reach(cell - width, level + kStraight);
            }
            if (down) {
                reach(cell + width, level + kStraight);
            }
            // A diagonal step only between two walkable cells beside it: no cutting a corner.
            if (up && left && grid[cell - width - 1] != 0) {
                reach(cell - width - 1, level + kDiagonal);
            }
            if (up && right && grid[cell - width + 1] != 0) {
                reach(cell - width + 1, level + kDiagonal);
            }
            if (down && left && grid[cell + width - 1] != 0) {
                reach(cell + width - 1, level + kDiagonal);
            }
            if (down && right && grid[cell + width + 1] != 0) {
                reach(cell + width + 1, level + kDiagonal);
            }
        }
        now.clear();
    }
    return visited;
}

// The map returned lies in the analysis's list, and its address holds only until another map is
// made or the analysis is reset.
const PortModeDistanceMap* walk_distance_map(int32_t x, int32_t y, int64_t* visited) {
    if (visited != nullptr) {
        *visited = 0;
    }
    if (analysis.walk.empty()) {
        return nullptr;
    }
    const int32_t columns = analysis.width * kCellsPerTile, rows = analysis.height * kCellsPerTile;
    // 1.
    int32_t column = cell_of(x), row = cell_of(y);
    nearest_walkable_cell(analysis.walk, columns, rows, &column, &row);
    // 2.
    for (const PortModeDistanceMap& kept : analysis.distances) {
        // Compared after the move to a walkable cell, so different pixels that end at one cell
        // share a map. A hit does not move the map forward, so the one dropped is the longest
        // made, not the longest unused.
        if (kept.column == column && kept.row == row) {
            return &kept;
        }
    }
    // 3. A full cache gives its oldest map's room to the new one, so that no more than four are held at once.
    PortModeDistanceMap made;
    if (analysis.distances.size() >= kModeMapKeptDistances) {
        // Moving the old map out lets the new one reuse its memory when walk_distances fills it.
        made = std::move(analysis.distances.back());
        analysis.distances.pop_back();
    }
    made.column          = column;
    made.row             = row;
    const int64_t walked = walk_distances(analysis.walk.data(), columns, rows, column, row, &made.distances);
    if (visited != nullptr) {
        *visited = walked;
    }
    // 4.
    analysis.distances.insert(analysis.distances.begin(), std::move(made));
    while (analysis.distances.size() > kModeMapKeptDistances) {
        analysis.distances.pop_back();
    }
    return &analysis.distances.front();
}

int32_t mode_map_walk(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y, int64_t* visited) {
    if (visited != nullptr) {
        *visited = 0;
    }
    // 1.
    if (!analysis.valid || analysis.walk.empty()) {
        return -1;
    }
    // 2.
    const int32_t columns = analysis.width * kCellsPerTile, rows = analysis.height * kCellsPerTile;
    // The target is settled first, so that a target that stays off the map costs no distance map.
    int32_t       column = cell_of(to_x), row = cell_of(to_y);
    nearest_walkable_cell(analysis.walk, columns, rows, &column, &row);
    if (!inside(columns, rows, column, row)) {
        return -1;
    }
    // 3.
    const PortModeDistanceMap* map = walk_distance_map(from_x, from_y, visited);
    if (map == nullptr) {
        return -1;
    }
    const uint16_t distance =
        map->distances[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
    // Whole tiles, rounded down: 20 straight cells cost 200 and give 5, while 8 straight and 1
    // diagonal cost 94 and give 2. A start or target with no walkable cell near it reads as
    // unreached and gives -1.
    return distance == kModeMapUnreached ? -1 : distance / kTileDistance;
}

// One walkable cell among the tile's 16 is enough, so a true does not mean that the whole tile can
// be crossed.
bool mode_map_walkable(int32_t tile_x, int32_t tile_y) {
    if (!analysis.valid || analysis.walk.empty() ||
        !inside(analysis.width, analysis.height, tile_x, tile_y)) {
        return false;
    }
    const size_t columns = static_cast<size_t>(analysis.width) * kCellsPerTile;
    for (int32_t r = 0; r < kCellsPerTile; ++r) {
        const size_t row = static_cast<size_t>(tile_y) * kCellsPerTile + static_cast<size_t>(r);
        for (int32_t c = 0; c < kCellsPerTile; ++c) {
            if (analysis.walk[row * columns + static_cast<size_t>(tile_x) * kCellsPerTile +
                              static_cast<size_t>(c)] != 0) {
                return true;
            }
        }
    }
    return false;
}

// Returns a copy, which a later analysis does not change; with no valid analysis the map comes
// back with its defaults.
GenerateMap mode_map_description() {
    GenerateMap map;
    if (!analysis.valid) {
        return map;
    }
    for (const PortModeStart& start : analysis.starts) {
        map.starts.push_back({start.x, start.y, start.tile_x, start.tile_y, start.owner});
    }
    for (const PortModeCluster& cluster : analysis.clusters) {
        map.bases.push_back(
            {cluster.x, cluster.y, cluster.tile_x, cluster.tile_y, cluster.fields, cluster.spread});
    }
    map.w = analysis.width;
    map.h = analysis.height;
    return map;
}

// The same object each time, owned here. It holds no map of its own and answers for whichever one
// is analysed when it is asked.
GenerateWalkGrid* mode_map_walk_grid() {
    return &kept_grid;
}
