#include "pathing/Sai_path_rows.h"

#include <algorithm>
#include <vector>

#include "units/finder/UnitFinder.h"

namespace {

// 32 lines to a band: a band then holds at most four lines of one direction (contour lines lie on the
// mini-tile grid, 8 pixels apart), so the per-line jumps inside a band stay few, while a 32,768-pixel map
// needs only about a thousand bands.
constexpr int     kBandShift = 5;
constexpr int     kCellShift = 5;  // 32 pixels to a coverage cell: a 128-pixel window meets 5 or 6 cells
constexpr int     kMaskShift = kCellShift + 6;  // 64 cells to a mask: 2,048 pixels
constexpr int64_t kMaskSpan  = int64_t{1} << kMaskShift;

// Limits of an index. A 1,024-tile map needs about 1,025 bands of 17 masks; these leave room for lists far
// larger than any map makes, and a list spread wider (only a damaged one) is answered by scanning instead of
// taking hundreds of megabytes.
constexpr int64_t kMaxBands     = int64_t{1} << 16;
constexpr int64_t kMaxMaskWords = int64_t{1} << 20;  // 8 MiB
// A map's list has at most about four lines to a band, so its span starts take four times its masks' room;
// a list with lines much closer together does without them.
constexpr int64_t kMaxLineSpans = int64_t{1} << 22;  // 16 MiB

enum class RowMode : uint8_t {
    kEmpty,  // nothing to find
    kRows,   // the bands and their bitmaps
    kLines,  // sorted but too spread out to index: binary search on the line, then every segment in range
    kWhole,  // not sorted: every segment of the list
};

struct LineStart {
    int32_t line;
    int32_t first;
};

struct RowIndex {
    const ContourSegment* list           = nullptr;
    int32_t               count          = 0;
    uint32_t              generation     = 0;
    bool                  valid          = false;
    RowMode               mode           = RowMode::kEmpty;
    int32_t               first_line     = 0;  // the smallest and largest line of the list
    int32_t               last_line      = 0;
    int32_t               first_along    = 0;  // the smallest and largest end of any segment
    int32_t               last_along     = 0;
    int32_t               band_count     = 0;
    int32_t               masks_per_band = 0;
    // The distinct lines of the list in order, each with where it starts in the list, and one entry more
    // that starts at the list's end; and per line whether its high ends ascend with its low ends (they do
    // unless segments on the line overlap), which lets a query binary-search them.
    std::vector<LineStart> lines;
    std::vector<uint8_t>   line_ordered;
    std::vector<int32_t>   band_lines;  // band_count + 1 entries: each band's first entry in `lines`
    // Per line, masks_per_band entries: the first segment of an ordered line whose high end reaches the
    // start of each mask's span, so that the search on a long line starts within 2,048 pixels of the window.
    // Empty when the list has too many lines for it.
    std::vector<int32_t>  line_spans;
    std::vector<uint64_t> masks;  // masks_per_band per band
};

RowIndex row_indexes[4];
uint32_t index_builds = 0;

// The check mode's scratch: what the index found and what the plain scan found.
std::vector<const ContourSegment*> fast_found;
std::vector<const ContourSegment*> plain_found;

inline bool meets(const ContourSegment& s, int32_t line_lo, int32_t line_hi, int32_t along_lo,
                  int32_t along_hi) {
    return s.line >= line_lo && s.line <= line_hi && s.low <= along_hi && s.high >= along_lo;
}

// Bits lo..hi (0..63, lo <= hi) of a mask.
inline uint64_t bit_range(int lo, int hi) {
    return (~uint64_t{0} >> (63 - hi)) & (~uint64_t{0} << lo);
}

void build_index(RowIndex& index, const ContourSegment* list, int32_t count) {
    ++index_builds;
    index.list       = list;
    index.count      = count;
    index.generation = contour_generation;
    index.valid      = true;
    index.band_count = 0;
    index.mode       = RowMode::kEmpty;
    if (list == nullptr || count <= 0) {
        return;
    }
    bool    sorted    = true;
    int32_t min_line  = list[0].line;
    int32_t max_line  = list[0].line;
    int32_t min_along = std::min(list[0].low, list[0].high);
    int32_t max_along = std::max(list[0].low, list[0].high);
    for (int32_t i = 1; i < count; ++i) {
        const ContourSegment& s = list[i];
        const ContourSegment& p = list[i - 1];
        if (s.line < p.line || (s.line == p.line && s.low < p.low)) {
            sorted = false;
        }
        min_line  = std::min(min_line, s.line);
        max_line  = std::max(max_line, s.line);
        min_along = std::min({min_along, s.low, s.high});
        max_along = std::max({max_along, s.low, s.high});
    }
    index.first_line  = min_line;
    index.last_line   = max_line;
    index.first_along = min_along;
    index.last_along  = max_along;
    if (!sorted) {
        index.mode = RowMode::kWhole;
        return;
    }
    const int64_t bands = ((int64_t{max_line} - min_line) >> kBandShift) + 1;
    const int64_t per   = ((int64_t{max_along} - min_along) >> kMaskShift) + 1;
    if (bands > kMaxBands || bands * per > kMaxMaskWords) {
        index.mode = RowMode::kLines;
        return;
    }
    index.mode           = RowMode::kRows;
    index.band_count     = static_cast<int32_t>(bands);
    index.masks_per_band = static_cast<int32_t>(per);
    // assign keeps the capacity: a rebuild of a list no larger than before allocates nothing.
    index.band_lines.assign(static_cast<size_t>(bands) + 1, 0);
    index.masks.assign(static_cast<size_t>(bands * per), 0);
    index.lines.clear();
    index.line_ordered.clear();

    int32_t next_band = 0;
    for (int32_t i = 0; i < count; ++i) {
        const ContourSegment& s    = list[i];
        const int32_t         band = static_cast<int32_t>((int64_t{s.line} - min_line) >> kBandShift);
        if (i == 0 || list[i - 1].line != s.line) {
            while (next_band <= band) {
                index.band_lines[next_band++] = static_cast<int32_t>(index.lines.size());
            }
            index.lines.push_back({s.line, i});
            index.line_ordered.push_back(1);
        } else if (s.high < list[i - 1].high) {
            index.line_ordered.back() = 0;  // overlapping segments: the line's high ends cannot be searched
        }
        // A segment with its ends swapped can still meet a window that holds both ends: mark the cells
        // between them, so that the bitmap never hides what the plain test would find.
        const int64_t c0  = (int64_t{std::min(s.low, s.high)} - min_along) >> kCellShift;
        const int64_t c1  = (int64_t{std::max(s.low, s.high)} - min_along) >> kCellShift;
        uint64_t*     row = index.masks.data() + static_cast<size_t>(band) * per;
        for (int64_t w = c0 >> 6; w <= c1 >> 6; ++w) {
            int lo = w == c0 >> 6 ? static_cast<int>(c0 & 63) : 0;
            int hi = w == c1 >> 6 ? static_cast<int>(c1 & 63) : 63;
            row[w] |= bit_range(lo, hi);
        }
    }
    const int32_t line_count = static_cast<int32_t>(index.lines.size());
    while (next_band <= index.band_count) {
        index.band_lines[next_band++] = line_count;
    }
    index.lines.push_back({0, count});

    index.line_spans.clear();
    if (int64_t{line_count} * per > kMaxLineSpans) {
        return;
    }
    index.line_spans.resize(static_cast<size_t>(line_count) * per);
    for (int32_t k = 0; k < line_count; ++k) {
        int32_t       i     = index.lines[k].first;
        const int32_t end   = index.lines[k + 1].first;
        int32_t*      spans = index.line_spans.data() + static_cast<size_t>(k) * per;
        for (int64_t w = 0; w < per; ++w) {
            if (index.line_ordered[k] != 0) {
                while (i < end && list[i].high < min_along + w * kMaskSpan) {
                    ++i;
                }
            }
            spans[w] = i;
        }
    }
}

// Whether band's bitmap has a cell in [c0, c1].
bool band_has_cells(const RowIndex& index, int32_t band, int64_t c0, int64_t c1) {
    const uint64_t* row = index.masks.data() + static_cast<size_t>(band) * index.masks_per_band;
    for (int64_t w = c0 >> 6; w <= c1 >> 6; ++w) {
        int lo = w == c0 >> 6 ? static_cast<int>(c0 & 63) : 0;
        int hi = w == c1 >> 6 ? static_cast<int>(c1 & 63) : 63;
        if ((row[w] & bit_range(lo, hi)) != 0) {
            return true;
        }
    }
    return false;
}

template <typename Visit>
void scan_whole(const ContourSegment* list, int32_t count, int32_t line_lo, int32_t line_hi, int32_t along_lo,
                int32_t along_hi, Visit&& visit) {
    for (int32_t i = 0; i < count; ++i) {
        if (meets(list[i], line_lo, line_hi, along_lo, along_hi)) {
            visit(list[i]);
        }
    }
}

template <typename Visit>
void scan_lines(const ContourSegment* list, int32_t count, int32_t line_lo, int32_t line_hi, int32_t along_lo,
                int32_t along_hi, Visit&& visit) {
    const ContourSegment* end = list + count;
    const ContourSegment* it  = std::lower_bound(
         list, end, line_lo, [](const ContourSegment& s, int32_t line) { return s.line < line; });
    for (; it != end && it->line <= line_hi; ++it) {
        if (it->low <= along_hi && it->high >= along_lo) {
            visit(*it);
        }
    }
}

template <typename Visit>
void scan_rows(const RowIndex& index, int32_t line_lo, int32_t line_hi, int32_t along_lo, int32_t along_hi,
               Visit&& visit) {
    line_lo = std::max(line_lo, index.first_line);
    line_hi = std::min(line_hi, index.last_line);
    if (line_lo > line_hi || along_lo > index.last_along || along_hi < index.first_along) {
        return;
    }
    // A reversed along range still finds the segments that cover it from its high to its low end, as the
    // plain test does; the cells between the two ends hold every such segment's bits.
    const int32_t         cell_lo = std::max(std::min(along_lo, along_hi), index.first_along);
    const int32_t         cell_hi = std::min(std::max(along_lo, along_hi), index.last_along);
    const ContourSegment* list    = index.list;
    const int64_t         c0      = (int64_t{cell_lo} - index.first_along) >> kCellShift;
    const int64_t         c1      = (int64_t{cell_hi} - index.first_along) >> kCellShift;
    // The mask span holding along_lo, where the search for the first segment reaching it starts.
    const int64_t w0 = (int64_t{std::max(along_lo, index.first_along)} - index.first_along) >> kMaskShift;
    const int32_t b0 = static_cast<int32_t>((int64_t{line_lo} - index.first_line) >> kBandShift);
    const int32_t b1 = static_cast<int32_t>((int64_t{line_hi} - index.first_line) >> kBandShift);
    for (int32_t band = b0; band <= b1; ++band) {
        if (!band_has_cells(index, band, c0, c1)) {
            continue;
        }
        const LineStart* line     = index.lines.data() + index.band_lines[band];
        const LineStart* line_end = index.lines.data() + index.band_lines[band + 1];
        while (line != line_end && line->line < line_lo) {
            ++line;
        }
        for (; line != line_end && line->line <= line_hi; ++line) {
            const ContourSegment* s   = list + line->first;
            const ContourSegment* end = list + (line + 1)->first;
            const int64_t         k   = line - index.lines.data();
            if (index.line_ordered[k] != 0) {
                // Ascending high ends: every segment before the first that reaches along_lo ends short of
                // it, and that one lies between the span starts around along_lo.
                const ContourSegment* from = s;
                const ContourSegment* to   = end;
                if (!index.line_spans.empty()) {
                    const int32_t* spans = index.line_spans.data() + k * index.masks_per_band;
                    from                 = list + spans[w0];
                    if (w0 + 1 < index.masks_per_band) {
                        to = list + spans[w0 + 1];
                    }
                }
                s = std::lower_bound(from, to, along_lo,
                                     [](const ContourSegment& x, int32_t a) { return x.high < a; });
            }
            // Ascending low ends: past the first that starts after along_hi, none can meet the window.
            for (; s != end && s->low <= along_hi; ++s) {
                if (s->high >= along_lo) {
                    visit(*s);
                }
            }
        }
    }
}

template <typename Visit>
void visit_through(const RowIndex* index, const ContourSegment* list, int32_t count, int32_t line_lo,
                   int32_t line_hi, int32_t along_lo, int32_t along_hi, Visit&& visit) {
    if (index == nullptr) {
        scan_whole(list, count, line_lo, line_hi, along_lo, along_hi, visit);
        return;
    }
    switch (index->mode) {
        case RowMode::kEmpty:
            return;
        case RowMode::kRows:
            scan_rows(*index, line_lo, line_hi, along_lo, along_hi, visit);
            return;
        case RowMode::kLines:
            scan_lines(list, count, line_lo, line_hi, along_lo, along_hi, visit);
            return;
        case RowMode::kWhole:
            scan_whole(list, count, line_lo, line_hi, along_lo, along_hi, visit);
            return;
    }
}

void free_index(RowIndex& index) {
    std::vector<LineStart>().swap(index.lines);
    std::vector<uint8_t>().swap(index.line_ordered);
    std::vector<int32_t>().swap(index.band_lines);
    std::vector<int32_t>().swap(index.line_spans);
    std::vector<uint64_t>().swap(index.masks);
    index = RowIndex{};
}

}  // namespace

void contour_rows_visit(int slot, const ContourSegment* list, int32_t count, int32_t line_lo, int32_t line_hi,
                        int32_t along_lo, int32_t                                       along_hi,
                        void (*visit)(void* data, const ContourSegment& segment), void* data) {
    if (visit == nullptr || list == nullptr || count <= 0) {
        return;
    }
    RowIndex* index = nullptr;
    if (slot >= 0 && slot < 4) {
        index = &row_indexes[slot];
        if (!index->valid || index->list != list || index->count != count ||
            index->generation != contour_generation) {
            build_index(*index, list, count);
        }
    }
    if (!finder_check_mode()) {
        visit_through(index, list, count, line_lo, line_hi, along_lo, along_hi,
                      [&](const ContourSegment& s) { visit(data, s); });
        return;
    }
    fast_found.clear();
    plain_found.clear();
    visit_through(index, list, count, line_lo, line_hi, along_lo, along_hi,
                  [](const ContourSegment& s) { fast_found.push_back(&s); });
    scan_whole(list, count, line_lo, line_hi, along_lo, along_hi,
               [](const ContourSegment& s) { plain_found.push_back(&s); });
    if (fast_found != plain_found) {
        finder_check_log(kContourRowsCheckLabel, static_cast<int32_t>(plain_found.size()));
    }
    for (const ContourSegment* s : plain_found) {
        visit(data, *s);
    }
}

void contour_rows_reset() {
    for (RowIndex& index : row_indexes) {
        free_index(index);
    }
    std::vector<const ContourSegment*>().swap(fast_found);
    std::vector<const ContourSegment*>().swap(plain_found);
}

int32_t contour_rows_band_count(int slot) {
    if (slot < 0 || slot >= 4 || !row_indexes[slot].valid || row_indexes[slot].mode != RowMode::kRows) {
        return 0;
    }
    return row_indexes[slot].band_count;
}

uint32_t contour_rows_builds() {
    return index_builds;
}

void contour_rows_clear_masks(int slot) {
    if (slot >= 0 && slot < 4) {
        std::fill(row_indexes[slot].masks.begin(), row_indexes[slot].masks.end(), 0);
    }
}
