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

#include "pathing/sai_ContoursCreate.h"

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

// --- the walker -----------------------------------------------------------------------------------------
// Room per direction: a 128-pixel window crossed by a dense pattern of blocked mini-tiles or a crowd of
// units can hold more, and then the expansion looks again at half the reach (gather returns false).
inline constexpr int     kWindowSegmentsMax  = 128;
inline constexpr int     kLocalCandidatesMax = 32;
inline constexpr int     kSweptRectsMax      = 40;
inline constexpr int32_t kWalkReach          = 64;

struct LocalCandidate {
    int32_t x;
    int32_t y;
    uint8_t mask;
    bool    is_target;
};

struct LocalWalker {
    ContourSet     set;         // the map's lists with the moving unit's offsets
    int32_t        map_right;   // last pixel column
    int32_t        map_bottom;  // last pixel row
    int32_t        origin_x;
    int32_t        origin_y;
    CUnit*         mover;   // may be null: a search between two points
    const CUnit*   target;  // may be null
    bool           has_aim;
    int32_t        aim_x;
    int32_t        aim_y;
    bool           has_target_box;
    int32_t        target_box[4];  // left, top, right, bottom
    int32_t        window[4];      // left, top, right, bottom (inclusive)
    int32_t        nearest[4];     // the window-list index of the segment above, right, below, left; -1 none
    int32_t        box[4];         // the free box: left, top, right, bottom
    uint8_t        open_mask;
    LocalCandidate candidates[kLocalCandidatesMax];
    int32_t        candidate_count;
    bool           target_seen;
    int32_t        swept[kSweptRectsMax][4];  // left, top, right, bottom
    int32_t        swept_count;
    ContourSegment window_lists[4][kWindowSegmentsMax];
    int32_t        window_counts[4];
};

/*
==========
gather_window_segments

Fills the walker's window lists with the blocking units' box edges and the contour segments whose widened
band can meet the window, each list sorted by (line, low end), segments on one line that touch or overlap
after widening merged into one. False when a list would need more than kWindowSegmentsMax entries (the
lists then hold what fitted and must not be trusted).
==========
*/
bool gather_window_segments(LocalWalker& walker);

// window_view: a set over the walker's window lists, with its offsets (valid while the walker is unchanged),
// so that the lists can be checked against the map's whole lists with the set queries.
ContourSet window_view(const LocalWalker& walker);

/*
==========
walk_visible_points

From the origin, with the directions of mask still worth exploring: the free box (bounded by the nearest
widened segment straight above, right, below and left within 64 pixels), then, per open quadrant, the
corners of the obstacles that can be seen along its walls. Fills the walker's box, open mask, candidates
(each with the directions worth exploring from it) and the swept rectangles, which are free of obstacles.
==========
*/
void walk_visible_points(LocalWalker& walker, int32_t x, int32_t y, uint8_t mask);

// mirror_direction_mask: the mask seen in a mirror (left for right and/or up for down).
uint8_t mirror_direction_mask(uint8_t mask, bool mirror_x, bool mirror_y);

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
    Strip strips[kStripsMax];
    // The strips' left ends again, in a row of their own: a search reads a few cache lines of them, not one
    // strip record per step.
    int32_t lefts[kStripsMax];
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
