#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/sai_ContoursCreate.h"
#include "tests/support/path_test_map.h"

using test_support::BuiltPathMap;
using test_support::PathTestMap;

namespace {

std::vector<ContourSegment> segments(int d) {
    const ContourSet* set = pathing_data->contours;
    return std::vector<ContourSegment>(set->lists[d], set->lists[d] + set->counts[d]);
}

const ContourSegment* find_segment(int d, int32_t line, int32_t low, int32_t high) {
    const ContourSet* set = pathing_data->contours;
    for (int i = 0; i < set->counts[d]; ++i) {
        const ContourSegment& s = set->lists[d][i];
        if (s.line == line && s.low == low && s.high == high) {
            return &s;
        }
    }
    return nullptr;
}

TEST(PathContours, SingleBlockedMiniTileGivesFourInnerSegments) {
    PathTestMap map(16, 12);
    const int   X = 21;
    const int   Y = 13;
    map.set_minis(X, Y, X + 1, Y + 1, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    ASSERT_NE(pathing_data->contours, nullptr);
    struct Expect {
        int     d;
        int32_t line;
    } expected[] = {{0, 8 * Y + 7}, {1, 8 * X}, {2, 8 * Y}, {3, 8 * X + 7}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.d);
        bool                  horizontal = (e.d & 1) == 0;
        int32_t               low        = horizontal ? 8 * X : 8 * Y;
        const ContourSegment* s          = find_segment(e.d, e.line, low, low + 7);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->direction, e.d);
        EXPECT_EQ(s->corners & (kCornerLowInner | kCornerHighInner), kCornerLowInner | kCornerHighInner);
    }
    EXPECT_EQ(minitile_grid, nullptr);  // the grid is gone once the contours are traced
}

TEST(PathContours, MapBorderAndBottomCornersBoundTheWalkableArea) {
    PathTestMap  map(16, 12);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    // Top border: one run along the whole top, outer corners one pixel out.
    EXPECT_NE(find_segment(0, -1, -1, 16 * 32), nullptr);
    // Left border, from the top-left corner down to the corner block.
    EXPECT_NE(find_segment(3, -1, -1, 10 * 32), nullptr);
    // The corner blocks: 20 mini-tiles wide, two tile rows high; the bottom tile row is blocked across.
    EXPECT_NE(find_segment(2, 12 * 32 - 64, -1, 20 * 8 - 1), nullptr);
    EXPECT_NE(find_segment(2, 12 * 32 - 32, 20 * 8 - 1, 16 * 32 - 20 * 8), nullptr);
    for (int d = 0; d < 4; ++d) {
        std::vector<ContourSegment> list = segments(d);
        EXPECT_TRUE(
            std::is_sorted(list.begin(), list.end(), [](const ContourSegment& a, const ContourSegment& b) {
                return a.line != b.line ? a.line < b.line : a.low < b.low;
            }));
        for (const ContourSegment& s : list) {
            EXPECT_LE(s.low, s.high);
        }
    }
}

TEST(PathContours, ListsAreSortedOnACrowdedMap) {
    PathTestMap map(40, 30);
    for (int k = 0; k < 60; ++k) {
        int mx = (k * 29) % 150 + 4;
        int my = (k * 17) % 100 + 4;
        map.set_minis(mx, my, mx + 1 + k % 5, my + 1 + k % 3, false);
    }
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    size_t total = 0;
    for (int d = 0; d < 4; ++d) {
        std::vector<ContourSegment> list = segments(d);
        total += list.size();
        for (size_t i = 1; i < list.size(); ++i) {
            bool ordered = list[i - 1].line < list[i].line ||
                           (list[i - 1].line == list[i].line && list[i - 1].low <= list[i].low);
            EXPECT_TRUE(ordered) << "direction " << d << " entry " << i;
        }
    }
    EXPECT_GT(total, 60u * 4);
}

// On a classic map of full size the grid's bytes end where the map's do, so the outline scan's last steps
// over edgeless bytes end at the grid's very end. The blocked corner grown by one tile at a time moves the
// last edge through every place a step of many bytes can start from; each map still gets the corner's
// outline.
TEST(PathContours, TheScanEndsAtTheGridsEndWhereverTheLastEdgeLies) {
    constexpr int kSide = 256;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        PathTestMap map(kSide, kSide);
        map.set_tiles(kSide - 5 - k, kSide - 2, kSide - 5, kSide - 1, false);
        BuiltPathMap built(map);
        ASSERT_TRUE(built.built);
        const int32_t corner = kSide * 32 - (20 + 4 * k) * 8;
        EXPECT_NE(find_segment(2, kSide * 32 - 64, corner, kSide * 32), nullptr);
    }
}

TEST(PathContours, QueriesWidenSegmentsByTheUnitsExtents) {
    PathTestMap map(16, 12);
    // A blocked square of mini-tiles: pixels 160..191 across and down.
    map.set_minis(20, 20, 24, 24, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    set_contour_offsets(0, 0, 0, 0);
    EXPECT_TRUE(contour_point_is_free(159, 175));
    EXPECT_TRUE(contour_point_is_free(192, 175));
    set_contour_offsets(8, 6, 8, 6);
    struct Case {
        int32_t x;
        int32_t y;
        bool    free;
    } cases[] = {
        {152, 175, false},                     // right extent 8 reaches pixel 160, the block's first
        {151, 175, true},  {199, 175, false},  // left extent 8 reaches back to 191
        {200, 175, true},  {175, 154, false},  // bottom extent 6 from above
        {175, 153, true},  {175, 198, true},   // top extent 6 from below reaches 192
        {175, 197, false}, {40, 40, true},     // open ground
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        EXPECT_EQ(contour_point_is_free(c.x, c.y), c.free);
    }
    EXPECT_TRUE(contour_box_is_free(100, 100, 140, 150));
    EXPECT_FALSE(contour_box_is_free(100, 170, 152, 180));
    EXPECT_TRUE(contour_box_is_free(100, 170, 151, 180));
    // Clipping a box around a free point leaves a box that no widened segment meets.
    int32_t box[4] = {120, 120, 260, 260};
    clip_box_to_contours(140, 140, box);
    EXPECT_TRUE(contour_box_is_free(box[0], box[1], box[2], box[3]));
    EXPECT_LE(box[0], 140);
    EXPECT_GE(box[2], 140);
    EXPECT_LE(box[1], 140);
    EXPECT_GE(box[3], 140);
    EXPECT_GT((box[2] - box[0]) * (box[3] - box[1]), 0);

    // A size in the low 15 bits with bit 15 set stands for all four extents.
    ContourSet walker = *pathing_data->contours;
    ASSERT_TRUE(set_walker_offsets_for_unit(walker, 0x8000 | 5));
    const int16_t size_offsets[4] = {5, -5, -5, 5};
    const int16_t wide_offsets[4] = {6, -6, -6, 6};
    EXPECT_TRUE(std::equal(size_offsets, size_offsets + 4, walker.size_offsets));
    EXPECT_TRUE(std::equal(wide_offsets, wide_offsets + 4, walker.wide_offsets));
    EXPECT_TRUE(set_box_is_free(walker, 154, 175, 154, 175));
    EXPECT_FALSE(set_box_is_free(walker, 155, 175, 155, 175));
}

}  // namespace
