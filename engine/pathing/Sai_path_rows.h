// The row index of the contour lists: finds the segments near a small window without walking whole rows.
//
// Each contour list is sorted by (line, low end), so a binary search finds the first line of a window; but
// on a 1,024-tile map one line runs 32,768 pixels, and the local search, which asks for a 128-pixel window at
// every node it expands, would walk every segment of every line in range. The index cuts each list into
// bands of 32 lines and keeps, per band, where the band starts in the list and a coverage bitmap along the
// lines (one bit per 32-pixel cell, 64 cells to a mask, so one mask per 2,048 pixels). A query walks only the
// bands it meets, skips a band whose bitmap has nothing in the window, and inside a band jumps on each line
// straight to the first segment that can reach the window (a binary search from where the line's 2,048-pixel
// span around the window starts).
//
// The index is a cache per list, rebuilt only when the list, its count or contour_generation changes; its
// memory grows to the largest list seen and is kept, so that a warm query allocates nothing. With the
// finder's check mode on, every query is also answered by a plain scan and the plain answer wins.
//
// Game-logic thread only.
#pragma once

#include <cstdint>

#include "pathing/sai_ContoursCreate.h"

// contour_rows_visit: calls visit, in list order, for every segment of the list whose line lies in
// [line_lo, line_hi] and whose unwidened range [low, high] meets [along_lo, along_hi]. `slot` (0..3, the
// list's direction) names the cached index; the cache is rebuilt when the list pointer, its count or
// contour_generation changed.
//
// The test is exactly a plain scan's, line_lo <= line <= line_hi, low <= along_hi and high >= along_lo, also
// for reversed ranges and for segments whose ends are swapped.
//
// A list not sorted by (line, low end), or one spread too far to index, is still answered exactly, by
// scanning. A slot outside 0..3 is answered by a plain scan without a cache. visit must not query the rows
// itself (the check mode's scratch is shared).
void contour_rows_visit(int slot, const ContourSegment* list, int32_t count, int32_t line_lo, int32_t line_hi,
                        int32_t along_lo, int32_t                                       along_hi,
                        void (*visit)(void* data, const ContourSegment& segment), void* data);
// contour_rows_reset: drops the four cached indexes (frees their memory).
void contour_rows_reset();

// The label under which the check mode logs a difference between the index and a plain scan.
inline constexpr const char* kContourRowsCheckLabel = "a contour list's rows";

// --- for tests ------------------------------------------------------------------------------------------
// contour_rows_band_count: the bands of the slot's cached index; 0 when the slot holds no index (nothing
// cached yet, an empty list, or a list answered by scanning).
int32_t contour_rows_band_count(int slot);
// contour_rows_builds: how many indexes have been built since the program started.
uint32_t contour_rows_builds();
// contour_rows_clear_masks: wipes the slot's coverage bitmap, so that the index sees nothing.
void contour_rows_clear_masks(int slot);
