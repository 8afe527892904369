// RecordExtent: the places of a table of per-unit records that may hold anything but zeros.
//
// The per-unit tables of a mod's scripts and statuses have room for the largest unit table, while a game
// uses a few thousand records of it. Whoever hands out a record widens the extent to its place; only a clear
// of the whole table narrows it. A record outside the extent was never written since that clear and is all
// zeros, so whoever reads the whole table (the state hash) reads the extent alone. The extent only bounds the
// records: two tables with the same records may have different extents, so nothing that must match between
// copies of a game reads the extent itself, only the records inside it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

struct RecordExtent {
    int32_t first = 0;  // the low piece: 0-based places first .. end - 1; empty when end <= first
    int32_t end   = 0;
    // The high piece, apart from the low one: a unit table hands out its first record and then the others
    // from its top down, so a game's records sit at both ends of a table sized for the largest game, and one
    // piece over both would take in the whole table.
    int32_t high_first = 0;
    int32_t high_end   = 0;
};

// A place this far from the low piece starts the high piece, while that is empty.
inline constexpr int64_t kExtentPieceGap = 1024;

namespace record_extent_detail {

// How many places a piece grows to take `place`: 0 when it holds it already, -1 when it is empty.
inline int64_t growth(int32_t first, int32_t end, int32_t place) {
    if (end <= first) {
        return -1;
    }
    if (place < first) {
        return static_cast<int64_t>(first) - place;
    }
    return place >= end ? static_cast<int64_t>(place) + 1 - end : 0;
}

inline void widen(int32_t* first, int32_t* end, int32_t place) {
    if (*end <= *first) {
        *first = place;
        *end   = place + 1;
        return;
    }
    *first = std::min(*first, place);
    *end   = std::max(*end, place + 1);
}

}  // namespace record_extent_detail

// widen_record_extent: the extent covers `place` too, the piece that grows least taking it (the low one
// while the high one is empty and the place is near it).
inline void widen_record_extent(RecordExtent* extent, int32_t place) {
    using record_extent_detail::growth;
    using record_extent_detail::widen;
    const int64_t low  = growth(extent->first, extent->end, place);
    const int64_t high = growth(extent->high_first, extent->high_end, place);
    if (low == 0 || high == 0) {
        return;
    }
    if (low < 0 || (high < 0 && low <= kExtentPieceGap) || (high > 0 && low <= high)) {
        widen(&extent->first, &extent->end, place);
        return;
    }
    widen(&extent->high_first, &extent->high_end, place);
}

// record_extent_in: the extent cut to places 0 .. capacity - 1; empty stays empty.
inline RecordExtent record_extent_in(const RecordExtent& extent, int32_t capacity) {
    const int32_t room       = std::max(capacity, 0);
    const int32_t first      = std::clamp(extent.first, 0, room);
    const int32_t end        = std::clamp(extent.end, first, room);
    const int32_t high_first = std::clamp(extent.high_first, 0, room);
    const int32_t high_end   = std::clamp(extent.high_end, high_first, room);
    return {first, end, high_first, high_end};
}

/*
==========
for_each_used_run

Calls run(first, end) for each run of places first .. end - 1 that are not empty (empty(place) false) and
have empty places or the table's ends on both sides, in increasing order: of the extent's places cut to the
capacity, where every place outside is empty. What it calls depends on the records alone, not on how far
the extent reaches.
==========
*/
template <typename Empty, typename Run>
void for_each_used_run(const RecordExtent& extent, int32_t capacity, Empty empty, Run run) {
    const RecordExtent e = record_extent_in(extent, capacity);
    int32_t            pieces[2][2];
    int                count = 0;
    if (e.end > e.first) {
        pieces[count][0] = e.first;
        pieces[count][1] = e.end;
        ++count;
    }
    if (e.high_end > e.high_first) {
        pieces[count][0] = e.high_first;
        pieces[count][1] = e.high_end;
        ++count;
    }
    if (count == 2 && pieces[1][0] < pieces[0][0]) {
        std::swap(pieces[0][0], pieces[1][0]);
        std::swap(pieces[0][1], pieces[1][1]);
    }
    // Pieces that touch or overlap are one: a run may go on from one into the other.
    if (count == 2 && pieces[1][0] <= pieces[0][1]) {
        pieces[0][1] = std::max(pieces[0][1], pieces[1][1]);
        count        = 1;
    }
    for (int k = 0; k < count; ++k) {
        const int32_t end   = pieces[k][1];
        int32_t       place = pieces[k][0];
        while (place < end) {
            while (place < end && empty(place)) {
                ++place;
            }
            const int32_t first = place;
            while (place < end && !empty(place)) {
                ++place;
            }
            if (first < place) {
                run(first, place);
            }
        }
    }
}
