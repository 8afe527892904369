#include "pathing/sai_ContoursCreate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pathing/PathingData.h"
#include "pathing/Sai_path_rows.h"
#include "pathing/path_units.h"
#include "port/base/port_alloc.h"
#include "world/map_state.h"

uint32_t contour_generation = 0;
uint8_t* minitile_grid      = nullptr;

namespace {

int32_t grid_side   = 0;  // mini-tiles per grid row (stride * 4)
int32_t grid_width  = 0;  // mini-tiles of the map across
int32_t grid_height = 0;

// The grid's bytes, kept from one build to the next: a large map's grid is 16 MB, and fresh pages for it
// cost a build a fifth of its time. The build writes every byte, so what an earlier map left never shows.
std::vector<uint8_t> grid_storage;

// Walking direction of a run of direction d (the obstacle is on the walker's left).
constexpr int kWalkX[4] = {1, 0, -1, 0};
constexpr int kWalkY[4] = {0, 1, 0, -1};
// Where the obstacle lies from the walkable mini-tile.
constexpr int kObstacleX[4] = {0, 1, 0, -1};
constexpr int kObstacleY[4] = {-1, 0, 1, 0};

// Pixel offsets of run ends from the top-left pixel of a mini-tile: outer corners sit one pixel into the
// obstacle's corner, inner ones on the walkable area's last pixel, so that no two corners of one outline
// share a point.
constexpr int kStartOuter[4][2] = {{-1, -1}, {8, -1}, {8, 8}, {-1, 8}};
constexpr int kStartInner[4][2] = {{0, -1}, {8, 0}, {7, 8}, {-1, 7}};
constexpr int kEndOuter[4][2]   = {{8, -1}, {8, 8}, {-1, 8}, {-1, -1}};
constexpr int kEndInner[4][2]   = {{7, -1}, {8, 7}, {0, 8}, {-1, 0}};

inline uint8_t& grid_at(int32_t mx, int32_t my) {
    return minitile_grid[static_cast<size_t>(my) * grid_side + mx];
}

inline bool inside_map(int32_t mx, int32_t my) {
    return mx >= 0 && my >= 0 && mx < grid_width && my < grid_height;
}

inline bool has_edge(int32_t mx, int32_t my, int d) {
    if (!inside_map(mx, my)) {
        return false;
    }
    uint8_t v = grid_at(mx, my);
    return (v & kMiniBlocked) == 0 && (v & (1u << d)) != 0;
}

// Offset choice for the low and high end of a segment of direction d: outer corners shrink the segment by
// the extent along it, inner corners stretch it, so that widened outlines meet at their corners.
uint8_t corner_flags(int d, bool low_inner, bool high_inner) {
    uint8_t low;
    uint8_t high;
    if ((d & 1) == 0) {
        low  = low_inner ? 1 : 3;
        high = high_inner ? 3 : 1;
    } else {
        low  = low_inner ? 2 : 0;
        high = high_inner ? 0 : 2;
    }
    return static_cast<uint8_t>(low | (high << 2) | (low_inner ? kCornerLowInner : 0) |
                                (high_inner ? kCornerHighInner : 0));
}

bool segment_less(const ContourSegment& a, const ContourSegment& b) {
    if (a.line != b.line) {
        return a.line < b.line;
    }
    if (a.low != b.low) {
        return a.low < b.low;
    }
    if (a.high != b.high) {
        return a.high < b.high;
    }
    return a.corners < b.corners;
}

// Traces the outline that holds edge d of mini-tile (mx, my) and consumes all of its edge bits.
void trace_contour(int32_t mx, int32_t my, int d, std::vector<ContourSegment>* lists) {
    // Back up to the start of the run so that the outline starts at a corner.
    for (;;) {
        int32_t px = mx - kWalkX[d];
        int32_t py = my - kWalkY[d];
        if (has_edge(mx, my, (d + 3) & 3) || !has_edge(px, py, d) || has_edge(px, py, (d + 1) & 3)) {
            break;
        }
        mx = px;
        my = py;
    }
    bool    start_outer = has_edge(mx, my, (d + 3) & 3);
    int32_t first_x     = mx * 8 + (start_outer ? kStartOuter[d][0] : kStartInner[d][0]);
    int32_t first_y     = my * 8 + (start_outer ? kStartOuter[d][1] : kStartInner[d][1]);
    int     first_dir   = d;
    int32_t first_mx    = mx;
    int32_t first_my    = my;
    int32_t sx          = first_x;
    int32_t sy          = first_y;
    bool    s_inner     = !start_outer;
    // Every run consumes at least one edge bit, so an outline has at most four runs per mini-tile of the map.
    int64_t runs_left = static_cast<int64_t>(grid_width) * grid_height * 4 + 4;
    while (runs_left-- > 0) {
        grid_at(mx, my) &= static_cast<uint8_t>(~(1u << d));
        bool outer;
        for (;;) {
            // The first run's edge is consumed already; the outline still closes by turning into it.
            bool closing = start_outer && mx == first_mx && my == first_my && ((d + 1) & 3) == first_dir;
            if (closing || has_edge(mx, my, (d + 1) & 3)) {
                outer = true;
                break;
            }
            int32_t nx = mx + kWalkX[d];
            int32_t ny = my + kWalkY[d];
            if (!has_edge(nx, ny, d)) {
                outer = false;
                break;
            }
            mx = nx;
            my = ny;
            grid_at(mx, my) &= static_cast<uint8_t>(~(1u << d));
        }
        int32_t ex = mx * 8 + (outer ? kEndOuter[d][0] : kEndInner[d][0]);
        int32_t ey = my * 8 + (outer ? kEndOuter[d][1] : kEndInner[d][1]);

        ContourSegment seg{};
        seg.direction   = static_cast<uint8_t>(d);
        bool horizontal = (d & 1) == 0;
        seg.line        = horizontal ? sy : sx;
        int32_t a       = horizontal ? sx : sy;
        int32_t b       = horizontal ? ex : ey;
        // Runs of directions 0 and 1 walk towards higher coordinates, 2 and 3 towards lower ones.
        bool start_is_low = d < 2;
        seg.low           = std::min(a, b);
        seg.high          = std::max(a, b);
        bool low_inner    = start_is_low ? s_inner : !outer;
        bool high_inner   = start_is_low ? !outer : s_inner;
        seg.corners       = corner_flags(d, low_inner, high_inner);
        lists[d].push_back(seg);

        if (outer) {
            d = (d + 1) & 3;
        } else {
            mx += kWalkX[d] + kObstacleX[d];
            my += kWalkY[d] + kObstacleY[d];
            d = (d + 3) & 3;
        }
        sx      = ex;
        sy      = ey;
        s_inner = !outer;
        if (sx == first_x && sy == first_y && d == first_dir) {
            return;
        }
    }
}

ContourSet* current_set() {
    return pathing_data != nullptr ? pathing_data->contours : nullptr;
}

// Band of an inflated segment across its line: (L, L + off] for a positive offset, [L + off, L) otherwise.
inline void band_of(int32_t line, int32_t off, int32_t* lo, int32_t* hi) {
    if (off >= 0) {
        *lo = line + 1;
        *hi = line + off;
    } else {
        *lo = line + off;
        *hi = line - 1;
    }
}

// Calls f for every segment of list d whose inflated band can meet [lo, hi] across the line; f returns false
// to stop early.
template <typename F>
bool for_each_in_band(const ContourSet& set, int d, int32_t lo, int32_t hi, F f) {
    int32_t off = set.size_offsets[d];
    // Lines whose band meets [lo, hi].
    int32_t line_lo;
    int32_t line_hi;
    if (off > 0) {
        line_lo = lo - off;
        line_hi = hi - 1;
    } else if (off < 0) {
        line_lo = lo + 1;
        line_hi = hi - off;
    } else {
        return true;
    }
    const ContourSegment* begin = set.lists[d];
    const ContourSegment* end   = begin + set.counts[d];
    const ContourSegment* it    = std::lower_bound(
           begin, end, line_lo, [](const ContourSegment& s, int32_t line) { return s.line < line; });
    for (; it != end && it->line <= line_hi; ++it) {
        if (!f(*it)) {
            return false;
        }
    }
    return true;
}

// One row's edge bits from the row's padded copy and the rows above and below it. The pointers never
// overlap the row written, which lets the compiler take many bytes per step.
void edge_bits_of_row(uint8_t* __restrict row, const uint8_t* __restrict here, const uint8_t* __restrict up,
                      const uint8_t* __restrict down, int32_t width) {
    for (int32_t mx = 0; mx < width; ++mx) {
        uint8_t v    = here[mx];
        uint8_t bits = static_cast<uint8_t>((up[mx] >> 7) | ((here[mx + 1] >> 7) << 1) |
                                            ((down[mx] >> 7) << 2) | ((here[mx - 1] >> 7) << 3));
        // A blocked byte stays 0x80; a walkable one (0) takes its bits.
        row[mx] = static_cast<uint8_t>(v | (bits & static_cast<uint8_t>((v >> 7) - 1)));
    }
}

}  // namespace

uint8_t* build_minitile_grid() {
    free_minitile_grid();
    const MapTerrain* terrain = current_map_terrain();
    if (terrain == nullptr || terrain->width <= 0 || terrain->height <= 0 || terrain->width > kTileMapSide ||
        terrain->height > kTileMapSide || pathing_limits.stride < terrain->width ||
        pathing_limits.stride < terrain->height) {
        return nullptr;
    }
    int32_t count = terrain->width * terrain->height;
    for (int32_t i = 0; i < count; ++i) {
        if ((terrain->tile_entries[i] & 0x7FFF) >= terrain->megatile_count) {
            return nullptr;
        }
    }
    grid_side   = pathing_limits.stride * 4;
    grid_width  = terrain->width * 4;
    grid_height = terrain->height * 4;
    size_t size = static_cast<size_t>(grid_side) * grid_side;
    if (grid_storage.size() < size) {
        grid_storage.resize(size);
    }
    minitile_grid = grid_storage.data();
    // Every byte outside the map is blocked; those inside are all written from the megatiles below.
    for (int32_t my = 0; my < grid_height; ++my) {
        std::memset(&grid_at(grid_width, my), kMiniBlocked, static_cast<size_t>(grid_side - grid_width));
    }
    std::memset(&grid_at(0, grid_height), kMiniBlocked,
                static_cast<size_t>(grid_side - grid_height) * grid_side);

    std::vector<uint8_t> megatiles(static_cast<size_t>(terrain->megatile_count) * 16);
    for (int32_t m = 0; m < terrain->megatile_count; ++m) {
        for (int k = 0; k < 16; ++k) {
            megatiles[m * 16 + k] = (terrain->minitile_flags[m * 16 + k] & 1) ? 0 : kMiniBlocked;
        }
    }
    for (int32_t ty = 0; ty < terrain->height; ++ty) {
        for (int32_t tx = 0; tx < terrain->width; ++tx) {
            const uint8_t* rows = &megatiles[(terrain->tile_entries[ty * terrain->width + tx] & 0x7FFF) * 16];
            for (int r = 0; r < 4; ++r) {
                std::memcpy(&grid_at(tx * 4, ty * 4 + r), rows + r * 4, 4);
            }
        }
    }
    // The bottom row and the bottom corners are out of bounds for ground units whatever the tileset says
    // (the console covers them in the classic view).
    for (int32_t my = std::max(0, grid_height - 8); my < grid_height; ++my) {
        bool    whole = my >= grid_height - 4;
        int32_t edge  = whole ? grid_width : std::min(20, grid_width);
        for (int32_t mx = 0; mx < edge; ++mx) {
            grid_at(mx, my) = kMiniBlocked;
        }
        for (int32_t mx = std::max(0, grid_width - 20); mx < grid_width && !whole; ++mx) {
            grid_at(mx, my) = kMiniBlocked;
        }
    }
    // Edge bits row by row. The row is read from a copy padded with a blocked byte at each end, and rows
    // off the map read as a blocked row, so that no mini-tile needs a bounds check; the walkable bytes are
    // still 0 here and the blocked ones 0x80, and only bit 7 of a neighbour is read, which the bits written
    // into the rows above leave alone.
    std::vector<uint8_t> blocked_row(static_cast<size_t>(grid_width) + 2, kMiniBlocked);
    std::vector<uint8_t> padded(static_cast<size_t>(grid_width) + 2, kMiniBlocked);
    const uint8_t*       here = padded.data() + 1;
    for (int32_t my = 0; my < grid_height; ++my) {
        uint8_t*       row  = &grid_at(0, my);
        const uint8_t* up   = my > 0 ? &grid_at(0, my - 1) : blocked_row.data();
        const uint8_t* down = my + 1 < grid_height ? &grid_at(0, my + 1) : blocked_row.data();
        std::memcpy(padded.data() + 1, row, static_cast<size_t>(grid_width));
        edge_bits_of_row(row, here, up, down, grid_width);
    }
    return minitile_grid;
}

void free_minitile_grid() {
    minitile_grid = nullptr;
}

void release_minitile_storage() {
    minitile_grid = nullptr;
    std::vector<uint8_t>().swap(grid_storage);
}

bool minitile_walkable(int32_t mx, int32_t my) {
    return minitile_grid != nullptr && inside_map(mx, my) && (grid_at(mx, my) & kMiniBlocked) == 0;
}

ContourSet* make_contour_set(const int32_t counts[4]) {
    auto* set = static_cast<ContourSet*>(kovel_alloc(sizeof(ContourSet), "sai_ContoursCreate", __LINE__, 0));
    static constexpr int16_t kSteps[4] = {1, -1, -1, 1};
    for (int d = 0; d < 4; ++d) {
        set->unit_steps[d] = kSteps[d];
        if (counts[d] < 0 || counts[d] > kContourListMax) {
            destroy_contour_set(set);
            return nullptr;
        }
        set->counts[d]     = counts[d];
        set->capacities[d] = counts[d];
        uint32_t bytes     = static_cast<uint32_t>(std::max(1, counts[d])) * sizeof(ContourSegment);
        set->lists[d] = static_cast<ContourSegment*>(kovel_alloc(bytes, "sai_ContoursCreate", __LINE__, 0));
    }
    return set;
}

void destroy_contour_set(ContourSet* set) {
    if (set == nullptr) {
        return;
    }
    free_contours(set);
    kovel_free(set, "sai_ContoursCreate", __LINE__, 0);
}

bool create_contours(PathingData* data) {
    if (minitile_grid == nullptr || data == nullptr) {
        return false;
    }
    std::vector<ContourSegment> lists[4];
    for (auto& list : lists) {
        list.reserve(5000);
    }
    const size_t total = static_cast<size_t>(grid_side) * grid_height;
    for (size_t i = 0; i < total;) {
        // Whole words at a time, 32 bytes while they hold no edge and then 8: a blocked byte is 0x80 alone,
        // so only edge bits survive this mask. Most of a map lies inside or outside an outline.
        if ((i & 7) == 0) {
            constexpr uint64_t kEdges = 0x0F0F0F0F0F0F0F0Full;
            uint64_t           words[4];
            if (i + 32 <= total) {
                std::memcpy(words, minitile_grid + i, 32);
                if (((words[0] | words[1] | words[2] | words[3]) & kEdges) == 0) {
                    i += 32;
                    continue;
                }
            }
            if (i + 8 <= total) {
                std::memcpy(words, minitile_grid + i, 8);
                if ((words[0] & kEdges) == 0) {
                    i += 8;
                    continue;
                }
            }
        }
        uint8_t v = minitile_grid[i];
        if ((v & kMiniBlocked) == 0 && (v & 0x0F) != 0) {
            int d = __builtin_ctz(v & 0x0F);
            trace_contour(static_cast<int32_t>(i % grid_side), static_cast<int32_t>(i / grid_side), d, lists);
            continue;  // the same mini-tile may hold edges of another outline
        }
        ++i;
    }
    int32_t counts[4];
    for (int d = 0; d < 4; ++d) {
        std::sort(lists[d].begin(), lists[d].end(), segment_less);
        counts[d] = static_cast<int32_t>(lists[d].size());
    }
    ContourSet* set = make_contour_set(counts);
    free_minitile_grid();
    if (set == nullptr) {
        return false;
    }
    for (int d = 0; d < 4; ++d) {
        std::copy(lists[d].begin(), lists[d].end(), set->lists[d]);
    }
    if (data->contours != nullptr) {
        destroy_contour_set(data->contours);
    }
    data->contours = set;
    ++contour_generation;
    return true;
}

void free_contours(ContourSet* set) {
    if (set == nullptr) {
        return;
    }
    for (int d = 0; d < 4; ++d) {
        if (set->lists[d] != nullptr) {
            kovel_free(set->lists[d], "sai_ContoursCreate", __LINE__, 0);
        }
        set->lists[d]      = nullptr;
        set->counts[d]     = 0;
        set->capacities[d] = 0;
    }
    ++contour_generation;
    // The generation alone would keep a stale index from being used, but not its memory, which on a large
    // map runs to megabytes: it goes with the lists it was built from.
    contour_rows_reset();
}

void set_offsets_of(ContourSet& set, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    set.size_offsets[0] = static_cast<int16_t>(top);
    set.size_offsets[1] = static_cast<int16_t>(-right);
    set.size_offsets[2] = static_cast<int16_t>(-bottom);
    set.size_offsets[3] = static_cast<int16_t>(left);
    set.wide_offsets[0] = static_cast<int16_t>(top + 1);
    set.wide_offsets[1] = static_cast<int16_t>(-(right + 1));
    set.wide_offsets[2] = static_cast<int16_t>(-(bottom + 1));
    set.wide_offsets[3] = static_cast<int16_t>(left + 1);
}

void set_contour_offsets(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (ContourSet* set = current_set()) {
        set_offsets_of(*set, left, top, right, bottom);
    }
}

void set_contour_offsets_box(const int32_t extents[4]) {
    set_contour_offsets(extents[0], extents[1], extents[2], extents[3]);
}

bool set_walker_offsets_for_unit(ContourSet& set, int32_t unit_type_or_size) {
    if (unit_type_or_size & 0x8000) {
        int32_t size = unit_type_or_size & 0x7FFF;
        set_offsets_of(set, size, size, size, size);
        return true;
    }
    UnitExtents e{};
    if (!unit_type_extents(unit_type_or_size, &e)) {
        return false;
    }
    set_offsets_of(set, e.left, e.top, e.right, e.bottom);
    return true;
}

ContourSegment inflate_segment(const ContourSet& set, const ContourSegment& s) {
    ContourSegment w = s;
    w.line += set.size_offsets[s.direction & 3];
    w.low += set.size_offsets[s.corners & 3];
    w.high += set.size_offsets[(s.corners >> 2) & 3];
    return w;
}

bool set_box_is_free(const ContourSet& set, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t left   = std::min(x1, x2);
    int32_t right  = std::max(x1, x2);
    int32_t top    = std::min(y1, y2);
    int32_t bottom = std::max(y1, y2);
    for (int d = 0; d < 4; ++d) {
        bool    horizontal = (d & 1) == 0;
        int32_t across_lo  = horizontal ? top : left;
        int32_t across_hi  = horizontal ? bottom : right;
        int32_t along_lo   = horizontal ? left : top;
        int32_t along_hi   = horizontal ? right : bottom;
        bool    free       = for_each_in_band(set, d, across_lo, across_hi, [&](const ContourSegment& s) {
            ContourSegment w = inflate_segment(set, s);
            int32_t        lo;
            int32_t        hi;
            band_of(s.line, set.size_offsets[d], &lo, &hi);
            bool meets = lo <= across_hi && hi >= across_lo && w.low <= along_hi && w.high >= along_lo;
            return !meets;
        });
        if (!free) {
            return false;
        }
    }
    return true;
}

bool contour_point_is_free(int32_t x, int32_t y) {
    ContourSet* set = current_set();
    return set == nullptr || set_box_is_free(*set, x, y, x, y);
}

bool contour_box_is_free(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ContourSet* set = current_set();
    return set == nullptr || set_box_is_free(*set, x1, y1, x2, y2);
}

void clip_box_to_set(const ContourSet& set, int32_t x, int32_t y, int32_t box[4]) {
    // box: left, top, right, bottom. Each pass gives up one side per segment in the way; a segment that
    // covers the point itself cannot be escaped by shrinking and is left alone.
    for (int pass = 0; pass < 4096; ++pass) {
        bool changed = false;
        for (int d = 0; d < 4; ++d) {
            bool    horizontal = (d & 1) == 0;
            int32_t across_lo  = horizontal ? box[1] : box[0];
            int32_t across_hi  = horizontal ? box[3] : box[2];
            for_each_in_band(set, d, across_lo, across_hi, [&](const ContourSegment& s) {
                int32_t        along_lo = horizontal ? box[0] : box[1];
                int32_t        along_hi = horizontal ? box[2] : box[3];
                int32_t        a_lo     = horizontal ? box[1] : box[0];
                int32_t        a_hi     = horizontal ? box[3] : box[2];
                ContourSegment w        = inflate_segment(set, s);
                int32_t        lo;
                int32_t        hi;
                band_of(s.line, set.size_offsets[d], &lo, &hi);
                if (!(lo <= a_hi && hi >= a_lo && w.low <= along_hi && w.high >= along_lo)) {
                    return true;
                }
                int32_t p_across = horizontal ? y : x;
                int32_t p_along  = horizontal ? x : y;
                if (p_across >= lo && p_across <= hi && p_along >= w.low && p_along <= w.high) {
                    return true;
                }
                int32_t dist      = p_across >= hi ? p_across - hi : lo - p_across;
                int     high_side = horizontal ? 2 : 3;
                int     low_side  = horizontal ? 0 : 1;
                if (w.low > p_along && dist < w.low - p_along) {
                    box[high_side] = w.low - 1;
                } else if (w.high < p_along && dist < p_along - w.high) {
                    box[low_side] = w.high + 1;
                } else if (p_across > hi) {
                    box[horizontal ? 1 : 0] = hi + 1;
                } else {
                    box[horizontal ? 3 : 2] = lo - 1;
                }
                changed = true;
                return false;
            });
        }
        if (!changed) {
            return;
        }
    }
}

void clip_box_to_contours(int32_t x, int32_t y, int32_t box[4]) {
    ContourSet* set = current_set();
    if (set != nullptr) {
        clip_box_to_set(*set, x, y, box);
    }
}
