#include "port/hud/port_hud_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Points = std::vector<PortHudPathPoint>;

bool same_points(const PortHudPolyline& got, const Points& want) {
    if (got.size() != want.size()) {
        return false;
    }
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].x != want[i].x || got[i].y != want[i].y) {
            return false;
        }
    }
    return true;
}

std::string shown(const PortHudFlatPath& lines) {
    std::string out;
    for (const PortHudPolyline& line : lines) {
        out += "[";
        for (const PortHudPathPoint& p : line) {
            out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        }
        out += "]";
    }
    return out;
}

TEST(HudPath, TextsSplitIntoCommandsAndNumbers) {
    struct Case {
        const char*              text;
        std::vector<std::string> tokens;
    } const cases[] = {
        {"1e5", {"1e5"}},
        {"1e", {"1"}},
        {"+5", {"5"}},
        {"-.5", {"-.5"}},
        {"5-3", {"5", "-3"}},
        {"1.", {"1."}},
        {"1.5.5", {"1.5", ".5"}},
        {"2E+3 4e-1", {"2E+3", "4e-1"}},
        {"M10,20L-3e-2 4z", {"M", "10", "20", "L", "-3e-2", "4", "z"}},
        {"x - . 7 ; q", {"7", "q"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_svg_path(c.text), c.tokens) << c.text;
    }
}

TEST(HudPath, CommandsDrawTheirPolylines) {
    struct Case {
        const char*         text;
        std::vector<Points> lines;
    } const cases[] = {
        // Numbers after M draw lines; after m they are relative lines.
        {"M0 0 10 0 10 10", {{{0, 0}, {10, 0}, {10, 10}}}},
        {"m5 5 10 0 0 10", {{{5, 5}, {15, 5}, {15, 15}}}},
        {"M1 1 h4 v4 H1", {{{1, 1}, {5, 1}, {5, 5}, {1, 5}}}},
        // After Z a line starts again from the subpath's start.
        {"M0 0 L10 0 L10 10 Z L0 10 L-5 5", {{{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {0, 10}, {-5, 5}}}},
        // Numbers after Z are skipped until the next command.
        {"M0 0 L10 0 L10 10 Z 7 7 L20 20", {{{0, 0}, {10, 0}, {10, 10}}}},
        {"M0 0 L10 0 L10 10 Z M20 20 L30 20 L30 30 z",
         {{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 20}, {30, 30}}}},
        // Outlines of fewer than three points are dropped.
        {"M0 0 L5 5 M1 1 L2 2 L3 1", {{{1, 1}, {2, 2}, {3, 1}}}},
        // A missing number reads 0; a command with no argument gives way to the next one.
        {"M0 0 L10 0 L10", {{{0, 0}, {10, 0}, {10, 0}}}},
        {"M0 0 L L10 0 L10 10", {{{0, 0}, {10, 0}, {10, 10}}}},
        {"M0 0 L10 L 5 5", {{{0, 0}, {10, 0}, {5, 5}}}},
        {"3 4 M0 0 L1 0 L1 1 L", {{{0, 0}, {1, 0}, {1, 1}}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::shared_ptr<const PortHudFlatPath> lines = flatten_svg_path(c.text);
        ASSERT_EQ(lines->size(), c.lines.size()) << shown(*lines);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_TRUE(same_points((*lines)[i], c.lines[i])) << shown(*lines);
        }
    }
}

TEST(HudPath, CurvesAndArcsAreCutByTheirLength) {
    Points half = flatten_svg_arc({0, 0}, 100, 100, 0, 0, 1, {200, 0});
    ASSERT_EQ(half.size(), 32u);
    EXPECT_EQ(half.back().x, 200);
    EXPECT_EQ(half.back().y, 0);
    for (const PortHudPathPoint& p : half) {
        EXPECT_NEAR(std::hypot(p.x - 100, p.y), 100, 1e-9);
    }
    EXPECT_EQ(flatten_svg_path("M0 0 A100 100 0 0 1 200 0")->at(0).size(), 33u);
    // A radius of 0 is the end point alone; a radius too small for the ends grows to reach them.
    Points flat = flatten_svg_arc({0, 0}, 0, 50, 0, 0, 1, {30, 40});
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].x, 30);
    Points grown = flatten_svg_arc({0, 0}, 1, 1, 0, 0, 1, {10, 0});
    EXPECT_EQ(grown.size(), 8u);
    EXPECT_NEAR(grown[3].x, 5, 1e-9);
    EXPECT_NEAR(std::fabs(grown[3].y), 5, 1e-9);

    struct Case {
        const char* text;
        size_t      points;  // the polyline's points: the start and the pieces
    } const cases[] = {
        {"M0 0 Q1 1 2 0", 3},
        {"M0 0 Q30 60 60 0", 1 + 23},  // (67.08 + 67.08) / 6 = 22.4 -> 23
        {"M0 0 C1000 0 1000 1000 0 1000", 1 + 24},
        {"M0 0 C1 0 1 1 0 1", 1 + 2},
        {"M0 0 q10 10 20 0 q10 -10 20 0", 1 + 5 + 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flatten_svg_path(c.text)->at(0).size(), c.points) << c.text;
    }
    // The curve ends exactly at its end point.
    const PortHudPolyline& cubic = flatten_svg_path("M0 0 C1000 0 1000 1000 0 1000")->at(0);
    EXPECT_EQ(cubic.back().x, 0);
    EXPECT_EQ(cubic.back().y, 1000);
}

TEST(HudPath, InfiniteCoordinatesKeepTheirPieceBounds) {
    // An infinite length cuts a curve into the most pieces, a NaN measure into the fewest.
    struct Case {
        const char* text;
        size_t      points;
    } const cases[] = {
        {"M0 0 Q1e999 0 5 5", 1 + 24},       {"M0 0 C1e999 0 -1e999 5 5 5", 1 + 24},
        {"M0 0 q5 5 -1e999 5", 1 + 24},      {"M0 0 A1e999 1e999 0 0 1 10 0", 1 + 2},
        {"M0 0 A5 5 1e999 0 1 10 0", 1 + 2}, {"M1e999 0 L1 1 L-1e999 -1e999", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::shared_ptr<const PortHudFlatPath> lines = flatten_svg_path(c.text);
        ASSERT_EQ(lines->size(), 1u);
        EXPECT_EQ(lines->at(0).size(), c.points);
        std::vector<float> edges;
        PortHudPathFit     fit;
        fit_path_edges(c.text, fit, 20, 40, edges);
        EXPECT_EQ(edges.size() % 4, 0u);
    }
}

TEST(HudPath, EdgesMapTheFrameIntoTheBoxByMode) {
    const char* square = "M0 0 L10 0 L10 10 L0 10 Z";
    struct Case {
        int                mode;
        double             scale;
        std::vector<float> starts;  // each edge's start, x then y
    } const cases[] = {
        {kHudPathStretch, 0, {-10, -20, 10, -20, 10, 20, -10, 20}},
        {kHudPathFit, 0, {-10, -10, 10, -10, 10, 10, -10, 10}},
        // Slice with the default lines in the frame's middle: the bands squeeze into the box.
        {kHudPathSlice, 0, {-10, -20, 10, -20, 10, 20, -10, 20}},
        {7, 0, {-10, -20, 10, -20, 10, 20, -10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PortHudPathFit fit;
        fit.mode     = c.mode;
        fit.has_size = true;
        fit.w        = 10;
        fit.h        = 10;
        fit.scale    = c.scale;
        std::vector<float> edges{1, 2, 3};
        fit_path_edges(square, fit, 20, 40, edges);
        ASSERT_EQ(edges.size(), 16u);
        for (size_t e = 0; e < 4; ++e) {
            EXPECT_EQ(edges[e * 4], c.starts[e * 2]) << e;
            EXPECT_EQ(edges[e * 4 + 1], c.starts[e * 2 + 1]) << e;
            // Each edge ends where the next one starts.
            EXPECT_EQ(edges[e * 4 + 2], c.starts[(e * 2 + 2) % 8]) << e;
            EXPECT_EQ(edges[e * 4 + 3], c.starts[(e * 2 + 3) % 8]) << e;
        }
    }

    // Slice keeps the bands outside the slice lines at their scaled size while the middle stretches.
    PortHudPathFit slice;
    slice.has_size    = true;
    slice.w           = 10;
    slice.h           = 10;
    slice.scale       = 1;
    slice.slice_count = 4;
    slice.x0          = 5;
    slice.y0          = 5;
    slice.x1          = 5;
    slice.y1          = 5;
    std::vector<float> edges;
    fit_path_edges("M2 2 L8 2 L8 8", slice, 100, 60, edges);
    ASSERT_EQ(edges.size(), 12u);
    EXPECT_EQ(edges[0], 2 - 50);
    EXPECT_EQ(edges[1], 2 - 30);
    EXPECT_EQ(edges[2], 98 - 50);
    EXPECT_EQ(edges[7], 58 - 30);
    // Two slice values put both lines at the same place.
    slice.slice_count = 2;
    slice.x0          = 4;
    slice.y0          = 4;
    fit_path_edges("M2 2 L8 2 L8 8", slice, 100, 60, edges);
    ASSERT_EQ(edges.size(), 12u);
    EXPECT_EQ(edges[0], 2 - 50);
    EXPECT_EQ(edges[2], 98 - 50);
}

TEST(HudPath, RepeatedPointsAndEmptyFramesGiveNoEdges) {
    std::vector<float> edges;
    PortHudPathFit     fit;
    fit.mode = kHudPathStretch;
    fit_path_edges("M0 0 L0 0 L10 0 L10 10", fit, 20, 40, edges);
    EXPECT_EQ(edges.size(), 12u);  // four points, one repeated: three edges

    struct Case {
        bool   has_size;
        double w, h, box_w, box_h;
    } const cases[] = {
        {true, 0, 10, 20, 40}, {true, 10, 0, 20, 40}, {false, 0, 0, 0, 40},
        {false, 0, 0, 20, 0},  {true, 10, 10, 0, 40}, {true, -5, 10, 20, 40},
    };
    for (int mode : {kHudPathSlice, kHudPathStretch, kHudPathFit}) {
        for (const Case& c : cases) {
            fit.mode     = mode;
            fit.has_size = c.has_size;
            fit.w        = c.w;
            fit.h        = c.h;
            edges        = {1};
            fit_path_edges("M0 0 L10 0 L10 10", fit, c.box_w, c.box_h, edges);
            EXPECT_TRUE(edges.empty())
                << mode << " " << c.w << "x" << c.h << " in " << c.box_w << "x" << c.box_h;
        }
    }
}

TEST(HudPath, AFullCacheEmptiesWhileEarlierResultsStayUsable) {
    std::shared_ptr<const PortHudFlatPath> kept = flatten_svg_path("M0 0 L7 0 L7 7 kept");
    EXPECT_EQ(flatten_svg_path("M0 0 L7 0 L7 7 kept"), kept);  // the cached entry itself
    size_t calls = 0;
    while (true) {
        ++calls;
        ASSERT_LE(calls, kHudPathCacheSize + 1);
        size_t before = hud_path_cache_size();
        flatten_svg_path("M0 0 L1 0 L1 " + std::to_string(calls));
        if (hud_path_cache_size() < before) {
            EXPECT_EQ(before, kHudPathCacheSize);
            EXPECT_EQ(hud_path_cache_size(), 1u);
            break;
        }
    }
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_TRUE(same_points(kept->at(0), {{0, 0}, {7, 0}, {7, 7}}));
    EXPECT_NE(flatten_svg_path("M0 0 L7 0 L7 7 kept"), kept);  // made anew, equal in content
    EXPECT_TRUE(same_points(flatten_svg_path("M0 0 L7 0 L7 7 kept")->at(0), kept->at(0)));
}

}  // namespace
