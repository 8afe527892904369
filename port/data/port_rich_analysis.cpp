#include "port/data/port_rich_analysis.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>

#include "port/base/port_workers.h"
#include "port/data/port_modemap.h"

namespace {

constexpr int32_t kCellPixels       = 8;
constexpr int32_t kCellsPerTile     = 4;
constexpr int32_t kThreshold        = 50;
constexpr int32_t kMostFields       = 65535;
constexpr int     kSplitPasses      = 32;
constexpr int32_t kNaturalMinFields = 4;

int64_t squared(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

int64_t squared(const RichResource& a, const RichResource& b) {
    return squared(a.x, a.y, b.x, b.y);
}

// Union-find with path halving.
int32_t find_root(std::vector<int32_t>& parent, int32_t i) {
    while (parent[static_cast<size_t>(i)] != i) {
        parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i                              = parent[static_cast<size_t>(i)];
    }
    return i;
}

void mean_of(const std::vector<RichResource>& resources, const std::vector<int32_t>& members, int32_t* x,
             int32_t* y) {
    int64_t sx = 0, sy = 0;
    for (const int32_t m : members) {
        sx += resources[static_cast<size_t>(m)].x;
        sy += resources[static_cast<size_t>(m)].y;
    }
    const auto count = static_cast<int64_t>(members.size());
    *x               = count > 0 ? static_cast<int32_t>(sx / count) : 0;
    *y               = count > 0 ? static_cast<int32_t>(sy / count) : 0;
}

bool grid_fits(const RichBaseAnalysis& a) {
    return a.width > 0 && a.height > 0 &&
           a.walk.size() ==
               static_cast<size_t>(a.width) * kCellsPerTile * static_cast<size_t>(a.height) * kCellsPerTile;
}

// The walk grid with a border of unwalkable cells round it: a step never tests for the grid's edge, and a
// cell's neighbours are found by adding offsets, with no division to find its row.
struct BorderedGrid {
    size_t               stride = 0;  // columns + 2
    std::vector<uint8_t> cells;

    size_t index(int32_t column, int32_t row) const {
        return (static_cast<size_t>(row) + 1) * stride + static_cast<size_t>(column) + 1;
    }
};

// The bordered grid, empty when the walk grid does not fit the size or its cells would not be numbered in 32
// bits.
BorderedGrid bordered_grid(const RichBaseAnalysis& a) {
    BorderedGrid g;
    if (!grid_fits(a)) {
        return g;
    }
    const size_t columns = static_cast<size_t>(a.width) * kCellsPerTile;
    const size_t rows    = static_cast<size_t>(a.height) * kCellsPerTile;
    if ((columns + 2) * (rows + 2) > UINT32_MAX) {
        return g;
    }
    g.stride = columns + 2;
    g.cells.assign(g.stride * (rows + 2), 0);
    for (size_t row = 0; row < rows; ++row) {
        std::copy_n(a.walk.data() + row * columns, columns, g.cells.data() + (row + 1) * g.stride + 1);
    }
    return g;
}

// A cell no way enters in the search's field: below every level, so never improved, and told from a walkable
// one by its sign.
constexpr int32_t kWallCost = -1;

// One worker's search state, kept from one start's field to the next so that neither the field nor the
// buckets are allocated again.
struct FieldSearch {
    static constexpr size_t                         kBucketCount = 16;  // a power of two above the 15 levels
    std::array<std::vector<uint32_t>, kBucketCount> buckets;
    std::vector<uint32_t>                           now;
    // In the bordered grid's layout: kWallCost on a wall and the border, else the cost (kRichUnreached for
    // none). The walls live in the field itself so that a step reads one array, not two.
    std::vector<int32_t> field;

    // The bucket of `level`, with room for `more` cells past its `size` first ones.
    uint32_t* room(int32_t level, size_t size, size_t more) {
        std::vector<uint32_t>& bucket = buckets[static_cast<size_t>(level) & (kBucketCount - 1)];
        if (bucket.size() < size + more) {
            bucket.resize(std::max(size + more, bucket.size() * 2));
        }
        return bucket.data();
    }
};

/*
The field from the bordered cell `start` by a bucket queue: level L's cells wait in bucket L mod 16, and since
every step costs 10 or 14 the levels waiting at once span fewer than 16. With `targets` given, the search
stops once each of them holds its final cost (a cost at most the level just spread is final); the other cells
then hold no meaning. A target no way leads to keeps kRichUnreached, the search having run out.

The buckets are sized by hand (`sizes`) so that a step is written whatever it finds and kept only when it
improves the cell: the test is not a branch, which the search's unpredictable improvements would make costly.
*/
void search_field(const BorderedGrid& g, size_t start, const std::vector<uint32_t>* targets, FieldSearch* s) {
    constexpr int32_t kStraight = 10, kDiagonal = 14;
    constexpr size_t  kMask = FieldSearch::kBucketCount - 1;
    s->field.resize(g.cells.size());
    int32_t* const       d    = s->field.data();
    const uint8_t* const walk = g.cells.data();
    for (size_t i = 0; i < g.cells.size(); ++i) {
        d[i] = walk[i] != 0 ? kRichUnreached : kWallCost;
    }
    if (start >= g.cells.size() || d[start] == kWallCost) {
        return;
    }
    std::vector<uint32_t> open;
    if (targets != nullptr) {
        open = *targets;
    }
    std::array<size_t, FieldSearch::kBucketCount> sizes{};
    const auto                                    stride = static_cast<uint32_t>(g.stride);
    d[start]                                             = 0;
    s->room(0, 0, 1)[0]                                  = static_cast<uint32_t>(start);
    sizes[0]                                             = 1;
    size_t waiting                                       = 1;
    // The highest level whose steps still cost less than kRichUnreached.
    constexpr int32_t kLast = kRichUnreached - kDiagonal - 1;
    for (int32_t level = 0; level <= kLast && waiting > 0; ++level) {
        const size_t at = static_cast<size_t>(level) & kMask;
        if (sizes[at] == 0) {
            continue;
        }
        s->now.swap(s->buckets[at]);
        const size_t count = sizes[at];
        sizes[at]          = 0;
        waiting -= count;
        const int32_t straight = level + kStraight, diagonal = level + kDiagonal;
        size_t* const ss = &sizes[static_cast<size_t>(straight) & kMask];
        size_t* const ds = &sizes[static_cast<size_t>(diagonal) & kMask];
        // Room for every step of the level, four of each kind a cell, made before the level spreads.
        uint32_t* const sb = s->room(straight, *ss, 4 * count);
        uint32_t* const db = s->room(diagonal, *ds, 4 * count);
        size_t          sn = *ss, dn = *ds;
        for (size_t i = 0; i < count; ++i) {
            // A cell improved since it was put here was spread at its lower cost already; spreading it again
            // at this level improves no neighbour, so it is not told apart, which would cost a branch that
            // cannot be foreseen.
            const uint32_t cell  = s->now[i];
            auto           reach = [&](uint32_t next, int32_t cost, bool may, uint32_t* bucket, size_t* n) {
                const int32_t was    = d[next];
                const bool    better = may && cost < was;
                d[next]              = better ? cost : was;
                bucket[*n]           = next;
                *n += better ? 1 : 0;
            };
            const bool left = d[cell - 1] >= 0, right = d[cell + 1] >= 0;
            const bool up = d[cell - stride] >= 0, down = d[cell + stride] >= 0;
            reach(cell - 1, straight, true, sb, &sn);
            reach(cell + 1, straight, true, sb, &sn);
            reach(cell - stride, straight, true, sb, &sn);
            reach(cell + stride, straight, true, sb, &sn);
            // A diagonal step only between two walkable cells beside it: no cutting a corner.
            reach(cell - stride - 1, diagonal, up && left, db, &dn);
            reach(cell - stride + 1, diagonal, up && right, db, &dn);
            reach(cell + stride - 1, diagonal, down && left, db, &dn);
            reach(cell + stride + 1, diagonal, down && right, db, &dn);
        }
        waiting += (sn - *ss) + (dn - *ds);
        *ss = sn;
        *ds = dn;
        if (targets != nullptr) {
            for (size_t i = 0; i < open.size();) {
                if (d[open[i]] <= level) {
                    open[i] = open.back();
                    open.pop_back();
                } else {
                    ++i;
                }
            }
            if (open.empty()) {
                return;
            }
        }
    }
}

// The bordered cell of the pixel place's snapped mini-tile.
size_t start_cell(const RichBaseAnalysis& a, const BorderedGrid& g, int32_t x, int32_t y) {
    int32_t column = x / kCellPixels, row = y / kCellPixels;
    snap_to_walkable(a, &column, &row);
    return g.index(column, row);
}

// One start's measure: every base's distance and ground flag.
struct StartMeasure {
    std::vector<int32_t> distance;
    std::vector<uint8_t> ground;
};

StartMeasure measure_start(const RichBaseAnalysis& a, const BorderedGrid& g,
                           const std::vector<uint32_t>& targets, const RichStart& start,
                           FieldSearch* search) {
    StartMeasure m;
    const bool   fits = !g.cells.empty();
    if (fits) {
        search_field(g, start_cell(a, g, start.x, start.y), &targets, search);
    }
    for (size_t b = 0; b < a.bases.size(); ++b) {
        const RichBase& base = a.bases[b];
        const int32_t   cost = fits ? search->field[targets[b]] : kWallCost;
        if (cost >= 0 && cost < kRichUnreached) {
            m.ground.push_back(1);
            m.distance.push_back(cost / 4);
        } else {
            const int64_t dx = int64_t{base.at_x} * kCellPixels + 4 - start.x;
            const int64_t dy = int64_t{base.at_y} * kCellPixels + 4 - start.y;
            m.ground.push_back(0);
            m.distance.push_back(
                static_cast<int32_t>(isqrt64(static_cast<uint64_t>((dy * dy + dx * dx) * 100)) / 32));
        }
    }
    return m;
}

bool natural_candidate(const RichBase& b) {
    return b.start < 0 && b.fields >= kNaturalMinFields;
}

}  // namespace

int32_t rich_mineral_threshold(int32_t minerals_percent) {
    if (minerals_percent == 0 || minerals_percent == 100) {
        return kThreshold;
    }
    const int64_t t = (int64_t{kThreshold} * minerals_percent + 50) / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(t, 1, kMostFields));
}

void sort_rich_resources(std::vector<RichResource>* resources) {
    std::sort(resources->begin(), resources->end(), [](const RichResource& a, const RichResource& b) {
        if (a.y != b.y) {
            return a.y < b.y;
        }
        if (a.x != b.x) {
            return a.x < b.x;
        }
        return a.unit < b.unit;
    });
}

void split_mineral_group(const std::vector<RichResource>& resources, const std::vector<int32_t>& group,
                         std::vector<std::vector<int32_t>>* out) {
    // The first pair, in list order, that lies farthest apart.
    int64_t widest = -1;
    size_t  first = 0, second = 0;
    for (size_t i = 0; i < group.size(); ++i) {
        for (size_t j = i + 1; j < group.size(); ++j) {
            const int64_t d =
                squared(resources[static_cast<size_t>(group[i])], resources[static_cast<size_t>(group[j])]);
            if (d > widest) {
                widest = d;
                first  = i;
                second = j;
            }
        }
    }
    if (widest <= kRichSplitWidth2) {
        out->push_back(group);
        return;
    }
    int64_t          cx[2] = {resources[static_cast<size_t>(group[first])].x,
                              resources[static_cast<size_t>(group[second])].x};
    int64_t          cy[2] = {resources[static_cast<size_t>(group[first])].y,
                              resources[static_cast<size_t>(group[second])].y};
    std::vector<int> side(group.size(), -1);
    int64_t          count[2] = {0, 0};
    for (int pass = 0; pass < kSplitPasses; ++pass) {
        bool changed = pass == 0;
        count[0] = count[1] = 0;
        int64_t sx[2] = {0, 0}, sy[2] = {0, 0};
        for (size_t i = 0; i < group.size(); ++i) {
            const RichResource& r = resources[static_cast<size_t>(group[i])];
            const int to          = squared(r.x, r.y, cx[1], cy[1]) < squared(r.x, r.y, cx[0], cy[0]) ? 1 : 0;
            changed               = changed || side[i] != to;
            side[i]               = to;
            ++count[to];
            sx[to] += r.x;
            sy[to] += r.y;
        }
        if (count[0] == 0 || count[1] == 0) {
            break;
        }
        for (int c = 0; c < 2; ++c) {
            cx[c] = sx[c] / count[c];
            cy[c] = sy[c] / count[c];
        }
        if (!changed) {
            break;
        }
    }
    if (count[0] == 0 || count[1] == 0) {
        out->push_back(group);
        return;
    }
    std::vector<int32_t> parts[2];
    for (size_t i = 0; i < group.size(); ++i) {
        parts[side[i]].push_back(group[i]);
    }
    split_mineral_group(resources, parts[0], out);
    split_mineral_group(resources, parts[1], out);
}

void find_bases(RichBaseAnalysis* analysis) {
    const std::vector<RichResource>& res = analysis->resources;
    const size_t                     n   = analysis->starts.size();
    std::vector<RichBase>            bases(n);
    for (size_t s = 0; s < n; ++s) {
        bases[s].start = static_cast<int32_t>(s);
    }
    std::vector<int32_t> loose_fields, loose_geysers;
    for (size_t i = 0; i < res.size(); ++i) {
        int64_t best = -1;
        size_t  near = 0;
        for (size_t s = 0; s < n; ++s) {
            const int64_t d = squared(res[i].x, res[i].y, analysis->starts[s].x, analysis->starts[s].y);
            if (best < 0 || d < best) {
                best = d;
                near = s;
            }
        }
        if (best >= 0 && best < kRichStartReach2) {
            bases[near].resources.push_back(static_cast<int32_t>(i));
        } else {
            (res[i].geyser ? loose_geysers : loose_fields).push_back(static_cast<int32_t>(i));
        }
    }
    // The loose fields' clusters: every pair near enough joined, the first's root under the second's.
    std::vector<int32_t> parent(loose_fields.size());
    for (size_t i = 0; i < parent.size(); ++i) {
        parent[i] = static_cast<int32_t>(i);
    }
    for (size_t i = 0; i < loose_fields.size(); ++i) {
        for (size_t j = i + 1; j < loose_fields.size(); ++j) {
            if (squared(res[static_cast<size_t>(loose_fields[i])],
                        res[static_cast<size_t>(loose_fields[j])]) <= kRichClusterReach2) {
                const int32_t a = find_root(parent, static_cast<int32_t>(i));
                const int32_t b = find_root(parent, static_cast<int32_t>(j));
                if (a != b) {
                    parent[static_cast<size_t>(a)] = b;
                }
            }
        }
    }
    std::vector<std::vector<int32_t>> clusters;
    std::vector<int32_t>              cluster_of(loose_fields.size(), -1);
    for (size_t i = 0; i < loose_fields.size(); ++i) {
        const auto root = static_cast<size_t>(find_root(parent, static_cast<int32_t>(i)));
        if (cluster_of[root] < 0) {
            cluster_of[root] = static_cast<int32_t>(clusters.size());
            clusters.emplace_back();
        }
        clusters[static_cast<size_t>(cluster_of[root])].push_back(loose_fields[i]);
    }
    std::vector<std::vector<int32_t>> groups;
    for (const std::vector<int32_t>& cluster : clusters) {
        split_mineral_group(res, cluster, &groups);
    }
    for (std::vector<int32_t>& group : groups) {
        RichBase base;
        base.resources = std::move(group);
        bases.push_back(std::move(base));
    }
    // Each loose geyser joins the base of the nearest field within 512 pixels, or stands as a base alone.
    for (const int32_t g : loose_geysers) {
        int64_t best  = kRichGeyserReach2;
        size_t  found = bases.size();
        for (size_t b = n; b < bases.size(); ++b) {
            for (const int32_t m : bases[b].resources) {
                if (res[static_cast<size_t>(m)].geyser) {
                    continue;
                }
                const int64_t d = squared(res[static_cast<size_t>(g)], res[static_cast<size_t>(m)]);
                if (d < best) {
                    best  = d;
                    found = b;
                }
            }
        }
        if (found < bases.size()) {
            bases[found].resources.push_back(g);
        } else {
            RichBase base;
            base.resources.push_back(g);
            bases.push_back(std::move(base));
        }
    }
    std::vector<RichBase> kept;
    for (RichBase& base : bases) {
        base.fields = base.geysers = 0;
        for (const int32_t m : base.resources) {
            ++(res[static_cast<size_t>(m)].geyser ? base.geysers : base.fields);
        }
        const bool main = base.start >= 0 && !base.resources.empty();
        if (!main && base.fields < kNaturalMinFields && base.geysers == 0) {
            continue;
        }
        mean_of(res, base.resources, &base.x, &base.y);
        base.at_x = base.x / kCellPixels;
        base.at_y = base.y / kCellPixels;
        snap_to_walkable(*analysis, &base.at_x, &base.at_y);
        kept.push_back(std::move(base));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const RichBase& a, const RichBase& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    analysis->bases = std::move(kept);
}

void measure_bases(RichBaseAnalysis* analysis, PortWorkerPool* pool) {
    const auto                starts = static_cast<int32_t>(analysis->starts.size());
    std::vector<StartMeasure> measures(analysis->starts.size());
    const BorderedGrid        grid = bordered_grid(*analysis);
    std::vector<uint32_t>     targets;
    if (!grid.cells.empty()) {
        for (const RichBase& base : analysis->bases) {
            targets.push_back(static_cast<uint32_t>(grid.index(base.at_x, base.at_y)));
        }
    }
    // Each worker takes the next start until none is left, reusing one field: at most one field per worker
    // in memory, dropped when the measure ends.
    const int32_t workers =
        std::clamp<int32_t>(pool != nullptr ? pool->size() : worker_count(), 1, std::max(starts, 1));
    std::atomic<int32_t> next{0};
    auto                 work = [&](int32_t) {
        FieldSearch search;
        for (int32_t s = next.fetch_add(1); s < starts; s = next.fetch_add(1)) {
            measures[static_cast<size_t>(s)] =
                measure_start(*analysis, grid, targets, analysis->starts[static_cast<size_t>(s)], &search);
        }
    };
    if (starts > 0) {
        if (pool != nullptr) {
            pool->run_jobs(workers, PortWork::of(work));
        } else {
            run_jobs(workers, PortWork::of(work));
        }
    }
    std::vector<RichBase>& bases = analysis->bases;
    for (size_t b = 0; b < bases.size(); ++b) {
        bases[b].distance.clear();
        bases[b].ground.clear();
        bases[b].natural = false;
        for (const StartMeasure& m : measures) {
            bases[b].distance.push_back(m.distance[b]);
            bases[b].ground.push_back(m.ground[b]);
        }
    }
    for (size_t s = 0; s < measures.size(); ++s) {
        bool reach = false;
        for (const RichBase& b : bases) {
            reach = reach || (natural_candidate(b) && b.ground[s] != 0);
        }
        size_t chosen = bases.size();
        for (size_t i = 0; i < bases.size(); ++i) {
            const RichBase& b = bases[i];
            if (!natural_candidate(b) || b.distance[s] > kRichNaturalReach || (reach && b.ground[s] == 0)) {
                continue;
            }
            bool nearest = true;
            for (size_t t = 0; t < measures.size() && nearest; ++t) {
                nearest = t == s || b.distance[s] < b.distance[t];
            }
            if (nearest && (chosen == bases.size() || b.distance[s] < bases[chosen].distance[s])) {
                chosen = i;
            }
        }
        if (chosen < bases.size()) {
            bases[chosen].natural = true;
        }
    }
}

void snap_to_walkable(const RichBaseAnalysis& analysis, int32_t* x, int32_t* y) {
    const int32_t columns = std::max(analysis.width, 0) * kCellsPerTile;
    const int32_t rows    = std::max(analysis.height, 0) * kCellsPerTile;
    *x                    = std::clamp(*x, 0, std::max(columns - 1, 0));
    *y                    = std::clamp(*y, 0, std::max(rows - 1, 0));
    if (grid_fits(analysis)) {
        nearest_walkable_cell(analysis.walk, columns, rows, x, y, kRichSnapRings);
    }
}

std::vector<int32_t> ground_distance_field(const RichBaseAnalysis& analysis, int32_t x, int32_t y) {
    const BorderedGrid grid = bordered_grid(analysis);
    if (grid.cells.empty()) {
        return {};
    }
    const auto  columns = static_cast<size_t>(analysis.width) * kCellsPerTile;
    const auto  rows    = static_cast<size_t>(analysis.height) * kCellsPerTile;
    FieldSearch search;
    search_field(grid, start_cell(analysis, grid, x, y), nullptr, &search);
    std::vector<int32_t> field(columns * rows);
    for (size_t row = 0; row < rows; ++row) {
        const int32_t* from = search.field.data() + (row + 1) * grid.stride + 1;
        std::transform(from, from + columns, field.data() + row * columns,
                       [](int32_t cost) { return cost == kWallCost ? kRichUnreached : cost; });
    }
    return field;
}

uint64_t isqrt64(uint64_t n) {
    constexpr uint64_t kLargest = 0xFFFFFFFFu;
    uint64_t           root =
        std::min<uint64_t>(static_cast<uint64_t>(std::sqrt(static_cast<long double>(n))), kLargest);
    while (root > 0 && root * root > n) {
        --root;
    }
    while (root < kLargest && (root + 1) * (root + 1) <= n) {
        ++root;
    }
    return root;
}
