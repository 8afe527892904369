/*
 * Stores the shared cover record and answers row queries, checking the masks' width and the row's
 * bounds before indexing.
 */
#include "map/screen_cover.h"

#include <cstddef>

#include "base/screen.h"

ScreenCoverRecord screen_cover_record;

bool screen_row_covered(int y) {
    const ScreenCoverRecord& r = screen_cover_record;
    return r.width != 0 && r.width == screen_bitmap.width && y >= 0 && y < static_cast<int>(r.rows.size()) &&
           r.rows[static_cast<std::size_t>(y)] != 0;
}
