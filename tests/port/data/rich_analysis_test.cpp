/*
 * Checks how a map's resource fields and geysers are grouped into bases, how far each base lies
 * from each start, and which base counts as a natural. The first test is a table of small
 * synthetic maps: each case builds a map, the shared pipeline sorts, groups and measures it, and
 * the case then inspects the resulting bases. The other tests call the pieces directly: the ground
 * distance field and its snapping, the integer square root, the mineral threshold, and the
 * measuring step under different worker counts. Coordinates are mostly pixels, with 32 to a tile
 * and 8 to a mini-tile, while the walk grid is indexed by mini-tile, row by row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "port/base/port_workers.h"
#include "port/data/port_rich_analysis.h"

namespace {

// A map of the given size in tiles, every mini-tile walkable.
RichBaseAnalysis open_map(int32_t width, int32_t height) {
    RichBaseAnalysis a;
    a.width  = width;
    a.height = height;
    // A tile is 4 x 4 mini-tiles, so a 64 x 64 map gets 256 x 256 cells. The casts come before the
    // multiplications so that the product is formed in size_t, not int32_t.
    a.walk.assign(static_cast<size_t>(width) * 4 * static_cast<size_t>(height) * 4, 1);
    return a;
}

// A wall of unwalkable mini-tiles over the pixel columns [from, to) of every row.
void wall_columns(RichBaseAnalysis* a, int32_t from, int32_t to) {
    const int32_t columns = a->width * 4;
    for (int32_t row = 0; row < a->height * 4; ++row) {
        // Division by 8 turns pixels into mini-tile columns and rounds down, so [900, 950) blocks
        // columns 112 to 117. The wall spans the full height, which leaves no way round it.
        for (int32_t c = from / 8; c < to / 8; ++c) {
            a->walk[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(c)] = 0;
        }
    }
}

void add(RichBaseAnalysis* a, int32_t x, int32_t y, bool geyser = false) {
    // The third value is a running number from 1 in order of insertion, read from the size before
    // the element is appended.
    a->resources.push_back({x, y, static_cast<int32_t>(a->resources.size()) + 1, geyser});
}

// A line of `count` fields from (x, y), one every 32 pixels to the right.
void add_line(RichBaseAnalysis* a, int32_t x, int32_t y, int count) {
    for (int i = 0; i < count; ++i) {
        add(a, x + 32 * i, y);
    }
}

// The order matters: grouping works on the sorted list, and measuring needs the bases that
// grouping made. Any starts must be set before this call, since they also affect which groups
// become bases.
void analyse(RichBaseAnalysis* a) {
    sort_rich_resources(&a->resources);
    find_bases(a);
    PortWorkerPool pool(2);
    measure_bases(a, &pool);
}

int count_if_base(const RichBaseAnalysis& a, const std::function<bool(const RichBase&)>& test) {
    int n = 0;
    for (const RichBase& b : a.bases) {
        n += test(b) ? 1 : 0;
    }
    return n;
}

struct AnalysisCase {
    const char*                                  name;
    std::function<void(RichBaseAnalysis*)>       build;
    // Must return void, because the ASSERT macros used inside leave the function with a plain
    // return.
    std::function<void(const RichBaseAnalysis&)> check;
};

TEST(RichAnalysis, MapsGiveTheirBasesMainsAndNaturals) {
    const AnalysisCase cases[] = {
        {"no starts: distances empty, no main, no natural",
         [](RichBaseAnalysis* a) {
             *a = open_map(64, 64);
             add_line(a, 400, 400, 6);
             add(a, 400, 480, true);
         },
         [](const RichBaseAnalysis& a) {
             ASSERT_EQ(a.bases.size(), 1u);
             EXPECT_TRUE(a.bases[0].distance.empty());
             EXPECT_TRUE(a.bases[0].ground.empty());
             EXPECT_EQ(a.bases[0].start, -1);
             EXPECT_FALSE(a.bases[0].natural);
             EXPECT_EQ(a.bases[0].fields, 6);
             EXPECT_EQ(a.bases[0].geysers, 1);
         }},
        {"two lines 300 apart joined by a middle line, wider than 512: split in two",
         [](RichBaseAnalysis* a) {
             *a = open_map(128, 128);
             add_line(a, 1000, 1000, 4);
             // 270 pixels from the line above is still near enough to join, so the three lines
             // chain together although the outer two are 540 apart.
             add_line(a, 1000, 1270, 4);
             add_line(a, 1000, 1540, 4);
         },
         [](const RichBaseAnalysis& a) {
             // The outer lines are 540 apart, each 270 from the middle one: one cluster wider than 512,
             // made two bases.
             ASSERT_EQ(a.bases.size(), 2u);
             EXPECT_EQ(a.bases[0].fields + a.bases[1].fields, 12);
             EXPECT_LT(a.bases[0].y, a.bases[1].y);
         }},
        {"a cluster no wider than 512 stays whole",
         [](RichBaseAnalysis* a) {
             *a = open_map(128, 128);
             add_line(a, 1000, 1000, 4);
             add_line(a, 1000, 1250, 4);
         },
         [](const RichBaseAnalysis& a) {
             ASSERT_EQ(a.bases.size(), 1u);
             EXPECT_EQ(a.bases[0].fields, 8);
             // The base's position is the mean of its fields: (1000 + 1250) / 2 = 1125.
             EXPECT_EQ(a.bases[0].y, 1125);
         }},
        {"three fields by a start stay its main; three loose ones form no base",
         [](RichBaseAnalysis* a) {
             *a        = open_map(128, 128);
             // The start is what keeps the nearby group of three; the equal group at (3000, 3000)
             // has none close by and is dropped.
             a->starts = {{200, 200}};
             add_line(a, 200, 300, 3);
             add_line(a, 3000, 3000, 3);
         },
         [](const RichBaseAnalysis& a) {
             ASSERT_EQ(a.bases.size(), 1u);
             EXPECT_EQ(a.bases[0].start, 0);
             EXPECT_EQ(a.bases[0].fields, 3);
             // Mean of 200, 232 and 264.
             EXPECT_EQ(a.bases[0].x, 232);
         }},
        {"a geyser 500 pixels from the nearest loose field joins its base",
         [](RichBaseAnalysis* a) {
             *a = open_map(128, 128);
             add_line(a, 1000, 1000, 4);
             // x 1096 is the last field of the line (1000 + 3 * 32), so the gap is exactly 500
             // pixels, straight down.
             add(a, 1096, 1500, true);
         },
         [](const RichBaseAnalysis& a) {
             ASSERT_EQ(a.bases.size(), 1u);
             EXPECT_EQ(a.bases[0].geysers, 1);
             EXPECT_EQ(a.bases[0].fields, 4);
         }},
        {"a geyser 520 pixels from it forms its own base",
         [](RichBaseAnalysis* a) {
             *a = open_map(128, 128);
             add_line(a, 1000, 1000, 4);
             add(a, 1096, 1520, true);
         },
         [](const RichBaseAnalysis& a) {
             ASSERT_EQ(a.bases.size(), 2u);
             EXPECT_EQ(a.bases[1].geysers, 1);
             EXPECT_EQ(a.bases[1].fields, 0);
             EXPECT_EQ(a.bases[0].geysers, 0);
         }},
        {"an island no start reaches: straight distances, no ground, never the natural",
         [](RichBaseAnalysis* a) {
             *a        = open_map(128, 64);
             a->starts = {{200, 1000}};
             add_line(a, 800, 1000, 5);  // on the start's side
             wall_columns(a, 1200, 1400);
             add_line(a, 1500, 1000, 5);  // beyond the wall
         },
         [](const RichBaseAnalysis& a) {
             int island = -1;
             for (size_t i = 0; i < a.bases.size(); ++i) {
                 if (a.bases[i].x > 1400) {
                     island = static_cast<int>(i);
                 }
             }
             // Stops here if no base lies beyond the wall, as -1 cast to size_t would index far
             // out of range.
             ASSERT_GE(island, 0);
             const RichBase& b = a.bases[static_cast<size_t>(island)];
             EXPECT_EQ(b.ground[0], 0);
             EXPECT_FALSE(b.natural);
             // Measured from the start to the centre of the base's mini-tile, hence * 8 + 4.
             const int64_t dx = int64_t{b.at_x} * 8 + 4 - 200, dy = int64_t{b.at_y} * 8 + 4 - 1000;
             // The straight distance is in the same units as a walked one, 10 per mini-tile
             // divided by 4. The factor 100 under the root gives ten times the pixel distance, and
             // / 32 does the rest: 320 pixels give 3200 / 32 = 100, and 40 cells walked give 40 *
             // 10 / 4 = 100.
             EXPECT_EQ(b.distance[0],
                       static_cast<int32_t>(isqrt64(static_cast<uint64_t>((dx * dx + dy * dy) * 100)) / 32));
             EXPECT_EQ(count_if_base(a, [](const RichBase& x) { return x.natural; }), 1);
         }},
        {"an island is the natural when no expansion can be walked to",
         [](RichBaseAnalysis* a) {
             *a        = open_map(64, 64);
             a->starts = {{200, 1000}};
             wall_columns(a, 600, 700);
             add_line(a, 900, 1000, 5);
         },
         [](const RichBaseAnalysis& a) {
             ASSERT_EQ(a.bases.size(), 1u);
             EXPECT_EQ(a.bases[0].ground[0], 0);
             EXPECT_TRUE(a.bases[0].natural);
         }},
        {"two bases equally near a start: the earlier one is the natural",
         [](RichBaseAnalysis* a) {
             *a        = open_map(128, 128);
             a->starts = {{2000, 2000}};
             // Both lines are centred on x 2000 and lie 496 pixels above and below the start, so
             // only their order can break the tie.
             add_line(a, 1936, 1504, 5);
             add_line(a, 1936, 2496, 5);
         },
         [](const RichBaseAnalysis& a) {
             ASSERT_EQ(a.bases.size(), 2u);
             EXPECT_EQ(a.bases[0].distance[0], a.bases[1].distance[0]);
             EXPECT_TRUE(a.bases[0].natural);
             EXPECT_FALSE(a.bases[1].natural);
         }},
        {"a base as near to another start is nobody's natural; the ground distance is cost / 4",
         [](RichBaseAnalysis* a) {
             *a        = open_map(128, 64);
             a->starts = {{504, 1000}, {3496, 1000}};
             // The line's centre, x 2000, is midway between the starts at 504 and 3496.
             add_line(a, 1936, 1000, 5);
         },
         [](const RichBaseAnalysis& a) {
             ASSERT_EQ(a.bases.size(), 1u);
             const RichBase& b = a.bases[0];
             EXPECT_EQ(b.distance[0], b.distance[1]);
             EXPECT_FALSE(b.natural);
             EXPECT_EQ(b.ground[0], 1);
             // A straight walk along the row: (cells apart) x 10 / 4.
             EXPECT_EQ(b.distance[0], (b.at_x - 504 / 8) * 10 / 4);
         }},
    };
    for (const AnalysisCase& c : cases) {
        SCOPED_TRACE(c.name);
        RichBaseAnalysis a;
        c.build(&a);
        analyse(&a);
        // A failed ASSERT leaves only this check, so the remaining cases still run, each on a
        // fresh map.
        c.check(a);
    }
}

TEST(RichAnalysis, GroundFieldsStepAndSnap) {
    RichBaseAnalysis a = open_map(4, 4);  // 16 x 16 cells
    // A wall down column 8 but for its last row.
    for (int row = 0; row < 15; ++row) {
        a.walk[static_cast<size_t>(row) * 16 + 8] = 0;
    }
    // Takes pixels, unlike snap_to_walkable below, which takes cells. Pixel (4, 4) is the centre
    // of cell (0, 0).
    const std::vector<int32_t> field = ground_distance_field(a, 4, 4);  // cell (0, 0)
    ASSERT_EQ(field.size(), 256u);
    EXPECT_EQ(field[0], 0);
    EXPECT_EQ(field[1], 10);
    // Index 17 is row 1, column 1: one diagonal step costs 14, a straight one 10.
    EXPECT_EQ(field[17], 14);
    EXPECT_EQ(field[8], kRichUnreached);
    // Round the wall's foot: no diagonal cuts its corner.
    EXPECT_EQ(field[15 * 16 + 7], 7 * 14 + 8 * 10);
    // Cutting the corner from row 14, column 7 would cost 168 + 14 = 182; the allowed way through
    // the foot costs 178 + 10 = 188.
    EXPECT_EQ(field[15 * 16 + 8], field[15 * 16 + 7] + 10);
    EXPECT_EQ(field[14 * 16 + 9], field[15 * 16 + 8] + 20);

    // The start on an unwalkable cell is snapped to the first walkable one, rows from the top.
    int32_t x = 8, y = 5;
    snap_to_walkable(a, &x, &y);
    // Column 8 is wall in rows 4 to 6, so among the surrounding cells row 4 is tried first and its
    // leftmost cell wins, ahead of (7, 5) directly beside the start.
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 4);
    // Outside the grid: clamped first.
    x = -40;
    y = 900;
    snap_to_walkable(a, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 15);

    // Nothing walkable: nothing reached, the place kept clamped.
    RichBaseAnalysis closed = open_map(2, 2);
    closed.walk.assign(closed.walk.size(), 0);
    const std::vector<int32_t> none = ground_distance_field(closed, 10, 10);
    for (const int32_t v : none) {
        ASSERT_EQ(v, kRichUnreached);
    }
    x = 3, y = 2;
    snap_to_walkable(closed, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
}

TEST(RichAnalysis, SquareRootIsExactEverywhere) {
    EXPECT_EQ(isqrt64(0), 0u);
    EXPECT_EQ(isqrt64(1), 1u);
    // The largest input has root 2^32 - 1, since 2^32 squared no longer fits in 64 bits. A root
    // rounded up through floating point would fail here.
    EXPECT_EQ(isqrt64(std::numeric_limits<uint64_t>::max()), 0xFFFFFFFFu);
    for (uint64_t k = 1; k <= (uint64_t{1} << 20); ++k) {
        const uint64_t s = k * k;
        ASSERT_EQ(isqrt64(s), k);
        // The neighbours of a perfect square catch an error of one in either direction: for k = 3,
        // the inputs 8, 9 and 10 must give 2, 3 and 3.
        ASSERT_EQ(isqrt64(s - 1), k - 1);
        ASSERT_EQ(isqrt64(s + 1), k);
    }
    // The fixed seed makes each run test the same values. Even for the largest k, s + 1 stays
    // within 64 bits.
    std::mt19937_64 random(167);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t k = random() % 0xFFFFFFFFu + 1;  // 1 .. 2^32 - 1
        const uint64_t s = k * k;
        ASSERT_EQ(isqrt64(s), k) << k;
        ASSERT_EQ(isqrt64(s - 1), k - 1) << k;
        ASSERT_EQ(isqrt64(s + 1), k) << k;
    }
}

TEST(RichAnalysis, ThresholdFollowsTheMineralsPercent) {
    const struct {
        int32_t percent, threshold;
    } cases[] = {{0, 50}, {100, 50},   {200, 100},      {50, 25}, {1, 1},
                 {3, 2},  {1000, 500}, {200000, 65535}, {-5, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(rich_mineral_threshold(c.percent), c.threshold) << c.percent;
    }
}

TEST(RichAnalysis, FieldsAreTheSameOnOneWorkerOrMany) {
    RichBaseAnalysis a = open_map(64, 64);
    // The wall separates the left starts from the right ones, so no start can walk to the whole
    // map.
    wall_columns(&a, 900, 950);
    a.starts = {{100, 100}, {1900, 1900}, {100, 1900}, {1900, 100}};
    for (int i = 0; i < 6; ++i) {
        add_line(&a, 300 + 250 * i, 300 + 230 * i, 5);
        add(&a, 340 + 250 * i, 380 + 230 * i, true);
    }
    sort_rich_resources(&a.resources);
    find_bases(&a);
    // Copied after grouping and before measuring, so both runs begin with identical bases and
    // differ only in the number of workers.
    RichBaseAnalysis many = a;
    PortWorkerPool   one(1), eight(8);
    measure_bases(&a, &one);
    measure_bases(&many, &eight);
    ASSERT_EQ(a.bases.size(), many.bases.size());
    for (size_t i = 0; i < a.bases.size(); ++i) {
        EXPECT_EQ(a.bases[i].distance, many.bases[i].distance);
        EXPECT_EQ(a.bases[i].ground, many.bases[i].ground);
        EXPECT_EQ(a.bases[i].natural, many.bases[i].natural);
    }
}

}  // namespace
