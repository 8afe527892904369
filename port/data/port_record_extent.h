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

struct RecordExtent {
    int32_t first = 0;  // 0-based places first .. end - 1; empty when end <= first
    int32_t end   = 0;
};

// widen_record_extent: the extent covers `place` too.
inline void widen_record_extent(RecordExtent* extent, int32_t place) {
    if (extent->end <= extent->first) {
        extent->first = place;
        extent->end   = place + 1;
        return;
    }
    extent->first = std::min(extent->first, place);
    extent->end   = std::max(extent->end, place + 1);
}

// record_extent_in: the extent cut to places 0 .. capacity - 1; empty stays empty.
inline RecordExtent record_extent_in(const RecordExtent& extent, int32_t capacity) {
    const int32_t first = std::clamp(extent.first, 0, std::max(capacity, 0));
    const int32_t end   = std::clamp(extent.end, first, std::max(capacity, 0));
    return {first, end};
}
