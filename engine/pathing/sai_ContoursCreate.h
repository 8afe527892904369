// The mini-tile grid and the obstacle contours.
//
// The region map knows walkability per 32-pixel tile only; units steer at the resolution of 8-pixel
// mini-tiles. The outlines of all unwalkable areas are kept as axis-parallel segments, one list per side on
// which the obstacle lies, each sorted by (line, low end) so that a query finds the nearby ones by binary
// search. A query widens (inflates) every segment by the moving unit's extents, so that "is this point free"
// means "does the unit's box fit here".
#pragma once

#include <cstdint>

struct PathingData;

// Bit 7 of a grid byte: not walkable. Bits 0..3 of a walkable byte: the neighbour above, right, below, left
// is not walkable (or outside the map); the tracing consumes them.
inline constexpr uint8_t kMiniBlocked = 0x80;

// Directions: the side of the walkable area on which the obstacle lies.
enum ContourDirection : uint8_t { kContourUp = 0, kContourRight = 1, kContourDown = 2, kContourLeft = 3 };

// Corner flags: bits 0-1 the size offset that moves the low end, bits 2-3 the one for the high end, bit 4 the
// low end is an inner corner, bit 5 the high end is.
inline constexpr uint8_t kCornerLowInner  = 0x10;
inline constexpr uint8_t kCornerHighInner = 0x20;

struct ContourSegment {
    int32_t line;
    int32_t low;
    int32_t high;
    uint8_t direction;
    uint8_t corners;
    uint8_t zero[2];
};
static_assert(sizeof(ContourSegment) == 16);

struct ContourSet {
    ContourSegment* lists[4];
    int32_t         counts[4];
    int32_t         capacities[4];
    int16_t         size_offsets[4];  // top, -right, -bottom, left
    int16_t         unit_steps[4];    // 1, -1, -1, 1
    int16_t         wide_offsets[4];  // the size offsets one pixel further out
};

// Bumped whenever the contours change, so caches keyed on the lists know when to drop their rows.
extern uint32_t contour_generation;

// The mini-tile grid of the build in progress, or null.
extern uint8_t* minitile_grid;

/*
==========
build_minitile_grid

Makes the grid of the current map (kept in minitile_grid until create_contours lets it go; its bytes stay for
the next build until release_minitile_storage). Null when no terrain is published or a tile names a megatile
the tileset lacks.
==========
*/
uint8_t* build_minitile_grid();

// free_minitile_grid: ends the grid of an abandoned build; its bytes are kept for the next build.
void free_minitile_grid();

// release_minitile_storage: gives back the bytes the grids of past builds were kept in.
void release_minitile_storage();

// minitile_walkable: from the grid of the build in progress; positions outside the map are not walkable.
bool minitile_walkable(int32_t mx, int32_t my);

/*
==========
create_contours

Traces the grid into a fresh ContourSet hung from the block, frees the grid, sorts the lists and bumps the
generation. False when no grid exists or memory runs out.
==========
*/
bool create_contours(PathingData* data);

// free_contours: frees the set's lists and bumps the generation (the set itself goes with the block).
void free_contours(ContourSet* set);

// Room of one contour list: a 1,024-tile map cannot have more runs than this in one direction.
inline constexpr int32_t kContourListMax = 8 * 1024 * 1024;

// make_contour_set: an empty set with its unit steps and lists of exactly the given counts; null on failure.
ContourSet* make_contour_set(const int32_t counts[4]);
void        destroy_contour_set(ContourSet* set);

// Size offsets for the queries below (on the current map's set).
void set_contour_offsets(int32_t left, int32_t top, int32_t right, int32_t bottom);
// set_contour_offsets_box: the same from an extents record (left, top, right, bottom).
void set_contour_offsets_box(const int32_t extents[4]);
// set_offsets_of: fills a set's size and wide offsets from the four extents.
void set_offsets_of(ContourSet& set, int32_t left, int32_t top, int32_t right, int32_t bottom);
// set_walker_offsets_for_unit: a set's offsets from a unit type's dimensions, or, with bit 15 set, from a
// size of the low 15 bits on all four sides. False when the type's dimensions are not known.
bool set_walker_offsets_for_unit(ContourSet& set, int32_t unit_type_or_size);

// inflate_segment: the segment widened by the set's size offsets (line and both ends).
ContourSegment inflate_segment(const ContourSet& set, const ContourSegment& segment);

// contour_point_is_free: no inflated segment covers the point. True when no contours exist.
bool contour_point_is_free(int32_t x, int32_t y);
// contour_box_is_free: no inflated segment meets the rectangle spanned by the two points.
bool contour_box_is_free(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// clip_box_to_contours: shrinks the box (left, top, right, bottom, inclusive) around (x, y) until no inflated
// segment meets it, giving up the cheapest side for each one in the way.
void clip_box_to_contours(int32_t x, int32_t y, int32_t box[4]);
void clip_box_to_set(const ContourSet& set, int32_t x, int32_t y, int32_t box[4]);
bool set_box_is_free(const ContourSet& set, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
