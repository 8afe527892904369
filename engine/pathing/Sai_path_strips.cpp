// The strip map of the local search: explored free space as vertical strips of y-intervals.
//
// Strips are split only where an explored rectangle starts or ends, so a search of a few dozen expansions
// needs a few dozen strips; the fixed tables bound the cost of every query and every search. A table that is
// full simply stops recording: the map then knows less, which costs expansions but never a path.
#include <algorithm>

#include "pathing/Sai_path_local.h"
#include "units/finder/UnitFinder.h"

StripMap local_strips;

namespace {

// What an interval of the strip leaves open at row y: everything when none reaches down to y.
uint8_t interval_keep(const Strip& strip, int32_t y) {
    for (int32_t k = 0; k < strip.interval_count; ++k) {
        int32_t top    = strip.tops[k];
        int32_t bottom = strip.bottoms[k];
        if (bottom < y) {
            continue;
        }
        if (top == y && bottom == y) {
            return 0x5F;
        }
        if (y > top && y < bottom) {
            return 0;
        }
        if (y <= top) {
            return 0x19;
        }
        return 0x46;
    }
    return kDirAll;
}

int32_t strip_right_end(int32_t i) {
    return i + 1 < local_strips.count ? local_strips.lefts[i + 1] : local_strips.width;
}

// Intervals the strip would hold after adding [top, bottom].
int32_t intervals_after_add(const Strip& strip, int32_t top, int32_t bottom) {
    int32_t absorbed = 0;
    for (int32_t k = 0; k < strip.interval_count; ++k) {
        if (strip.tops[k] <= bottom + 1 && strip.bottoms[k] + 1 >= top) {
            ++absorbed;
        }
    }
    return strip.interval_count - absorbed + 1;
}

void add_interval(Strip& strip, int32_t top, int32_t bottom) {
    int32_t tops[kStripIntervalsMax + 1];
    int32_t bottoms[kStripIntervalsMax + 1];
    int32_t n      = 0;
    bool    placed = false;
    for (int32_t k = 0; k < strip.interval_count; ++k) {
        int32_t t = strip.tops[k];
        int32_t b = strip.bottoms[k];
        if (t <= bottom + 1 && b + 1 >= top) {
            top    = std::min(top, t);
            bottom = std::max(bottom, b);
            continue;
        }
        if (!placed && t > bottom) {
            tops[n]    = top;
            bottoms[n] = bottom;
            ++n;
            placed = true;
        }
        tops[n]    = t;
        bottoms[n] = b;
        ++n;
    }
    if (!placed) {
        tops[n]    = top;
        bottoms[n] = bottom;
        ++n;
    }
    std::copy(tops, tops + n, strip.tops);
    std::copy(bottoms, bottoms + n, strip.bottoms);
    strip.interval_count = n;
}

// Makes x, which lies inside strip i past its left end, the left end of a strip i + 1; the caller has
// checked the room.
void split_strip(int32_t i, int32_t x) {
    std::copy_backward(local_strips.strips + i + 1, local_strips.strips + local_strips.count,
                       local_strips.strips + local_strips.count + 1);
    std::copy_backward(local_strips.lefts + i + 1, local_strips.lefts + local_strips.count,
                       local_strips.lefts + local_strips.count + 1);
    local_strips.strips[i + 1]      = local_strips.strips[i];
    local_strips.strips[i + 1].left = x;
    local_strips.lefts[i + 1]       = x;
    ++local_strips.count;
    local_strips.consistent = false;
}

}  // namespace

void strips_reset(int32_t map_width_pixels) {
    local_strips.width      = std::max(1, map_width_pixels);
    local_strips.count      = 1;
    local_strips.strips[0]  = Strip{};
    local_strips.lefts[0]   = 0;
    local_strips.consistent = true;
    local_strips.last_found = 0;
}

namespace {

int32_t strips_find_fast(int32_t x) {
    if (local_strips.consistent) {
        int32_t i = local_strips.last_found;
        if (i >= 0 && i < local_strips.count && local_strips.lefts[i] <= x && x < strip_right_end(i)) {
            return i;
        }
    }
    const int32_t* begin = local_strips.lefts;
    const int32_t  i =
        static_cast<int32_t>(std::upper_bound(begin, begin + local_strips.count, x) - begin) - 1;
    local_strips.last_found = i;
    local_strips.consistent = true;
    return i;
}

}  // namespace

int32_t strips_find(int32_t x) {
    x         = std::clamp(x, 0, local_strips.width - 1);
    int32_t i = strips_find_fast(x);
    if (finder_check_mode()) {
        int32_t plain = 0;
        while (plain + 1 < local_strips.count && local_strips.strips[plain + 1].left <= x) {
            ++plain;
        }
        if (plain != i) {
            finder_check_log("a strip's edge", x);
            local_strips.last_found = plain;
            return plain;
        }
    }
    return i;
}

bool strips_add_rect(const int32_t rect[4]) {
    int32_t left   = std::max(0, rect[0]);
    int32_t right  = std::min(local_strips.width - 1, rect[2]);
    int32_t top    = rect[1];
    int32_t bottom = rect[3];
    if (left > right || top > bottom) {
        return true;
    }
    // All or nothing: every check comes before the first change. The strips from `first` to `last` cover
    // the rectangle's columns; a split keeps the intervals, so the checks hold for the split strips too.
    int32_t    first       = strips_find(left);
    const bool split_left  = local_strips.lefts[first] != left;
    const bool has_right   = right + 1 < local_strips.width;
    int32_t    last        = has_right ? strips_find(right + 1) : local_strips.count - 1;
    const bool split_right = has_right && local_strips.lefts[last] != right + 1;
    if (has_right && !split_right) {
        --last;  // right + 1 already starts a strip
    }
    if (local_strips.count + (split_left ? 1 : 0) + (split_right ? 1 : 0) > kStripsMax) {
        return false;
    }
    for (int32_t i = first; i <= last; ++i) {
        if (intervals_after_add(local_strips.strips[i], top, bottom) > kStripIntervalsMax) {
            return false;
        }
    }
    if (split_left) {
        split_strip(first, left);
        ++first;
        ++last;
    }
    if (split_right) {
        split_strip(last, right + 1);
    }
    for (int32_t i = first; i <= last; ++i) {
        add_interval(local_strips.strips[i], top, bottom);
    }
    return true;
}

uint8_t strips_open_mask(int32_t x, int32_t y, uint8_t mask) {
    int32_t i    = strips_find(x);
    uint8_t keep = interval_keep(local_strips.strips[i], y);
    // On a strip's side the neighbour decides the directions that lead across it.
    if (x == local_strips.lefts[i] && i > 0) {
        keep |= 0x8C & interval_keep(local_strips.strips[i - 1], y);
    }
    if (x == strip_right_end(i) - 1 && i + 1 < local_strips.count) {
        keep |= 0x23 & interval_keep(local_strips.strips[i + 1], y);
    }
    return mask & keep;
}
