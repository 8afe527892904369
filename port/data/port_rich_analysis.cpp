/*
 * Groups a map's mineral fields and geysers into bases, measures how far each base lies from every
 * start, and marks at most one natural per start. find_bases comes first: it gives near resources
 * to the starts, clusters and splits the loose fields, attaches geysers, and replaces the
 * analysis's bases. measure_bases then fills in distances, ground flags and natural marks for
 * those bases, so it must run again whenever find_bases has. Both rest on the walk grid through
 * snap_to_walkable and ground_distance_field, and fall back to plain clamping and straight lines
 * when that grid does not match the map's size. Ties go to the earlier entry almost throughout, so
 * the order of the resource list can change the result.
 */
#include "port/data/port_rich_analysis.h"

#include <algorithm>
#include <cmath>

#include "port/base/port_workers.h"
#include "port/data/port_modemap.h"

namespace {

// Three units are in use: pixels, cells of 8 pixels, and tiles of 4 cells, which makes a tile 32
// pixels. Resource, start and base x, y are pixels; at_x, at_y and the walk grid are cells; width
// and height are tiles.
constexpr int32_t kCellPixels       = 8;
constexpr int32_t kCellsPerTile     = 4;
constexpr int32_t kThreshold        = 50;
constexpr int32_t kMostFields       = 65535;
constexpr int     kSplitPasses      = 32;
// Serves twice: a loose group with fewer fields and no geyser is dropped, and a base with fewer is
// never a natural.
constexpr int32_t kNaturalMinFields = 4;

// Squared distance in 64 bits, so pixel differences cannot overflow when multiplied. Limits
// compared with it must be squared as well.
int64_t squared(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    const int64_t dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

int64_t squared(const RichResource& a, const RichResource& b) {
    return squared(a.x, a.y, b.x, b.y);
}

// Union-find with path halving.
int32_t find_root(std::vector<int32_t>& parent, int32_t i) {
    // Each step points a place at its grandparent, so later searches are shorter; this writes to
    // parent even though the call only asks a question. A root is a place that is its own parent,
    // which the caller has to set up.
    while (parent[static_cast<size_t>(i)] != i) {
        parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i                              = parent[static_cast<size_t>(i)];
    }
    return i;
}

// The division drops the fraction, and an empty list gives 0, 0 rather than a division by zero.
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

// The sign tests come first because a negative size would turn huge when cast to size_t. Callers
// index the walk grid only after this holds.
bool grid_fits(const RichBaseAnalysis& a) {
    return a.width > 0 && a.height > 0 &&
           a.walk.size() ==
               static_cast<size_t>(a.width) * kCellsPerTile * static_cast<size_t>(a.height) * kCellsPerTile;
}

// One start's measure: every base's distance and ground flag.
struct StartMeasure {
    // Both lists run parallel to the analysis's bases, so an entry is found by the base's index.
    std::vector<int32_t> distance;
    std::vector<uint8_t> ground;
};

StartMeasure measure_start(const RichBaseAnalysis& a, const RichStart& start) {
    StartMeasure               m;
    const std::vector<int32_t> field   = ground_distance_field(a, start.x, start.y);
    const auto                 columns = static_cast<size_t>(std::max(a.width, 0)) * kCellsPerTile;
    for (const RichBase& base : a.bases) {
        // Cells are stored row by row. An empty field, from a grid that does not fit, fails the
        // size test below, and every base then takes the straight-line branch.
        const size_t cell = static_cast<size_t>(base.at_y) * columns + static_cast<size_t>(base.at_x);
        if (cell < field.size() && field[cell] < kRichUnreached) {
            m.ground.push_back(1);
            m.distance.push_back(field[cell] / 4);
        } else {
            // Adding 4 measures from the middle of the 8-pixel cell.
            const int64_t dx = int64_t{base.at_x} * kCellPixels + 4 - start.x;
            const int64_t dy = int64_t{base.at_y} * kCellPixels + 4 - start.y;
            m.ground.push_back(0);
            // The factor 100 under the root becomes 10 outside it, so the result is in tenths of a
            // tile without floating point: 320 pixels give a root of 3200, and 3200 / 32 is 100,
            // ten tiles.
            m.distance.push_back(
                static_cast<int32_t>(isqrt64(static_cast<uint64_t>((dy * dy + dx * dx) * 100)) / 32));
        }
    }
    return m;
}

// Bases that belong to a start are ruled out, however many fields they have.
bool natural_candidate(const RichBase& b) {
    return b.start < 0 && b.fields >= kNaturalMinFields;
}

}  // namespace

int32_t rich_mineral_threshold(int32_t minerals_percent) {
    if (minerals_percent == 0 || minerals_percent == 100) {
        return kThreshold;
    }
    // Adding 50 rounds to the nearest whole: 25 percent gives 1300 / 100 = 13, and 150 percent
    // gives 75. The clamp keeps a tiny or negative percentage from yielding a threshold below 1.
    const int64_t t = (int64_t{kThreshold} * minerals_percent + 50) / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(t, 1, kMostFields));
}

// The unit breaks ties between resources on the same spot, since std::sort promises no order for
// equal elements.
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

// Splits a group in two around its farthest pair, then splits the halves again, until no part is
// wider than the limit. Parts are appended to out, which is not cleared, and members keep their
// order.
void split_mineral_group(const std::vector<RichResource>& resources, const std::vector<int32_t>& group,
                         std::vector<std::vector<int32_t>>* out) {
    // The first pair, in list order, that lies farthest apart.
    int64_t widest = -1;
    size_t  first = 0, second = 0;
    for (size_t i = 0; i < group.size(); ++i) {
        for (size_t j = i + 1; j < group.size(); ++j) {
            const int64_t d =
                squared(resources[static_cast<size_t>(group[i])], resources[static_cast<size_t>(group[j])]);
            // Strictly greater, so the first of several equally wide pairs is kept. A group of one
            // or none leaves widest at -1.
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
    // Each pass assigns members to the nearer centre and moves both centres to their members'
    // means. With fields at x 0, 60 and 1000 in one row, 60 joins 0, the centres become 30 and
    // 1000, and the second pass changes nothing. The pass limit bounds the work if members keep
    // changing sides.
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
        // Leaves before the means are taken, which would divide by zero.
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
    // A one-sided split would recurse on the same group for ever; the group is kept whole instead.
    // Otherwise both parts are smaller than the group, so the recursion ends.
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
    // Places 0 to n - 1 are the starts' own bases in start order, and loose bases follow from n
    // on. The geyser loop relies on this layout until the final sort ends it.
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
        // With no starts best stays -1, and every resource is loose. A resource exactly at the
        // reach is loose too.
        if (best >= 0 && best < kRichStartReach2) {
            bases[near].resources.push_back(static_cast<int32_t>(i));
        } else {
            (res[i].geyser ? loose_geysers : loose_fields).push_back(static_cast<int32_t>(i));
        }
    }
    // The loose fields' clusters: every pair near enough joined, the first's root under the second's.
    std::vector<int32_t> parent(loose_fields.size());
    // Entries are positions in loose_fields, not indices into the resources.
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
        // Clusters are numbered by their first member in list order, so which root won a join does
        // not matter.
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
        // Starting at the limit makes best both the reach and the running minimum.
        int64_t best  = kRichGeyserReach2;
        size_t  found = bases.size();
        for (size_t b = n; b < bases.size(); ++b) {
            for (const int32_t m : bases[b].resources) {
                // Only fields attract a geyser, so distant geysers do not chain together and each
                // stands alone.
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
        // A start's base survives with a single resource, but one with none is dropped. A base's
        // index therefore says nothing about its start; read its start field.
        const bool main = base.start >= 0 && !base.resources.empty();
        if (!main && base.fields < kNaturalMinFields && base.geysers == 0) {
            continue;
        }
        mean_of(res, base.resources, &base.x, &base.y);
        base.at_x = base.x / kCellPixels;
        base.at_y = base.y / kCellPixels;
        // The mean often falls on ground that cannot be walked, such as among the fields, so the
        // cell is snapped while x and y keep the true mean.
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
    // Each start's field is made, read and dropped by one piece: at most one field per thread at a time.
    auto work = [&](int32_t s) {
        // The results are sized beforehand and each piece writes its own element, so pieces can
        // run at once without a lock. The bases are changed only after the run.
        measures[static_cast<size_t>(s)] = measure_start(*analysis, analysis->starts[static_cast<size_t>(s)]);
    };
    if (pool != nullptr) {
        pool->run_jobs(starts, PortWork::of(work));
    } else {
        run_jobs(starts, PortWork::of(work));
    }
    std::vector<RichBase>& bases = analysis->bases;
    for (size_t b = 0; b < bases.size(); ++b) {
        // Clearing first lets the function be called again; the entries are then pushed in start
        // order, so distance[s] belongs to start s.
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
            // One candidate reachable by ground, at whatever distance, bars all unreachable ones
            // for this start. That can leave the start with no natural.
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
                // The base must be strictly nearer to this start than to every other: 120 against
                // 121 passes, 120 against 120 gives the base to neither. Hence two starts never
                // choose the same base.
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

// Takes and returns cells, not pixels. The clamp happens even without a fitting grid, and a map of
// no size gives cell 0, 0.
void snap_to_walkable(const RichBaseAnalysis& analysis, int32_t* x, int32_t* y) {
    const int32_t columns = std::max(analysis.width, 0) * kCellsPerTile;
    const int32_t rows    = std::max(analysis.height, 0) * kCellsPerTile;
    *x                    = std::clamp(*x, 0, std::max(columns - 1, 0));
    *y                    = std::clamp(*y, 0, std::max(rows - 1, 0));
    if (grid_fits(analysis)) {
        nearest_walkable_cell(analysis.walk, columns, rows, x, y, kRichSnapRings);
    }
}

// The point is in pixels and is moved to walkable ground first, so a start on a blocked cell can
// still be measured from. An empty result means the grid does not match the map.
std::vector<int32_t> ground_distance_field(const RichBaseAnalysis& analysis, int32_t x, int32_t y) {
    if (!grid_fits(analysis)) {
        return {};
    }
    const int32_t columns = analysis.width * kCellsPerTile;
    const int32_t rows    = analysis.height * kCellsPerTile;
    int32_t       column = x / kCellPixels, row = y / kCellPixels;
    snap_to_walkable(analysis, &column, &row);
    std::vector<int32_t> field;
    walk_distances_wide(analysis.walk.data(), columns, rows, column, row, &field);
    return field;
}

// The whole part of the root: 99 gives 9 and 100 gives 10. The floating-point root is only a first
// guess, as long double differs between platforms; the two loops correct it to the exact answer.
uint64_t isqrt64(uint64_t n) {
    // The largest root a 64-bit number can have. Capping the guess here and stopping the second
    // loop below it keeps both squares from overflowing.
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
