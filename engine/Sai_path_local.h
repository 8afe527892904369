// The local search's scratch: direction masks, the window lists of nearby obstacle segments and the strip
// map of explored free space.
//
// A local search expands many nodes within a few hundred pixels of each other. Two things keep that cheap:
// each expansion looks only at the segments near its 64-pixel window (copied once into short sorted lists),
// and the free boxes already explored are recorded as vertical strips of y-intervals, so that a point inside
// explored space is not expanded again and a point on its edge keeps only the directions that lead outwards.
//
// Game-logic thread only: all of it is global scratch reused by every search.
#pragma once

#include <cstdint>

#include "engine/sai_ContoursCreate.h"

struct CUnit;

// Direction masks: a set bit means the direction is still worth exploring from a point.
inline constexpr uint8_t kDirUpRight   = 0x01;
inline constexpr uint8_t kDirDownRight = 0x02;
inline constexpr uint8_t kDirDownLeft  = 0x04;
inline constexpr uint8_t kDirUpLeft    = 0x08;
inline constexpr uint8_t kDirUp        = 0x10;
inline constexpr uint8_t kDirRight     = 0x20;
inline constexpr uint8_t kDirDown      = 0x40;
inline constexpr uint8_t kDirLeft      = 0x80;
inline constexpr uint8_t kDirAll       = 0xFF;

// --- the window lists ----------------------------------------------------------------------------------
// Room per direction: a 128-pixel window crossed by a dense pattern of blocked mini-tiles or a crowd of
// units can hold more, and then the expansion falls back to the map's whole lists (gather returns false).
inline constexpr int kWindowSegmentsMax = 128;

struct LocalWalker {
    ContourSet     set;        // the map's lists with the moving unit's offsets
    int32_t        window[4];  // left, top, right, bottom (inclusive)
    CUnit*         mover;      // may be null: a search between two points
    const CUnit*   target;     // may be null
    ContourSegment window_lists[4][kWindowSegmentsMax];
    int32_t        window_counts[4];
    int32_t        unit_boxes[kWindowSegmentsMax][4];  // the units found, widened by the mover's extents
    int32_t        unit_count;
};

/*
==========
gather_window_segments

Fills the walker's window lists (and its unit boxes) with the blocking units' box edges and the contour
segments whose widened band can meet the window, each list sorted by (line, low end), segments on one line
that touch or overlap after widening merged into one. False when a list would need more than
kWindowSegmentsMax entries (the lists then hold what fitted and must not be trusted).
==========
*/
bool gather_window_segments(LocalWalker& walker);

// window_view: a set over the walker's window lists, with its offsets (valid while the walker is unchanged).
ContourSet window_view(const LocalWalker& walker);

// --- the strip map -------------------------------------------------------------------------------------
inline constexpr int kStripsMax         = 128;
inline constexpr int kStripIntervalsMax = 10;

struct Strip {
    int32_t left;  // the strip covers [left, next strip's left)
    int32_t interval_count;
    int32_t tops[kStripIntervalsMax];
    int32_t bottoms[kStripIntervalsMax];
};

struct StripMap {
    Strip   strips[kStripsMax];
    int32_t count;
    int32_t width;       // the map's width in pixels: the right end of the last strip
    bool    consistent;  // the cached index may be trusted
    int32_t last_found;
};
extern StripMap local_strips;

// strips_reset: one strip over the whole width, nothing explored.
void strips_reset(int32_t map_width_pixels);
// strips_add_rect: records the rectangle (left, top, right, bottom, inclusive) as explored; false when a
// table is full (what was recorded before stays, so the map never claims unexplored space).
bool strips_add_rect(const int32_t rect[4]);
// strips_find: the strip containing x (clamped to the map).
int32_t strips_find(int32_t x);
// strips_open_mask: the directions of mask not yet covered by explored space at the point.
uint8_t strips_open_mask(int32_t x, int32_t y, uint8_t mask);
