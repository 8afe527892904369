#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/pathing/Sai_path_local.h"
#include "engine/pathing/sai_ContoursCreate.h"
#include "tests/support/path_test_map.h"

using test_support::BuiltPathMap;
using test_support::PathTestMap;

namespace {

TEST(PathWalkMasks, MirrorsSwapTheDirectionsAcrossTheAxis) {
    struct Case {
        uint8_t mask;
        bool    mx, my;
        uint8_t mirrored;
    } cases[] = {
        {157, true, false, 59},    {238, true, false, 231},   {123, true, false, 221},
        {0x01, false, true, 0x02}, {0x10, false, true, 0x40}, {0x20, false, true, 0x20},
        {0x11, true, true, 0x44},  {132, true, true, 0x21},   {0xFF, true, true, 0xFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mirror_direction_mask(c.mask, c.mx, c.my), c.mirrored) << int(c.mask);
        EXPECT_EQ(mirror_direction_mask(c.mirrored, c.mx, c.my), c.mask) << int(c.mask);
    }
}

// A walker over the current map's contours for a unit of the given extents (left, top, right, bottom).
std::unique_ptr<LocalWalker> walker_for_map(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto w = std::make_unique<LocalWalker>();
    w->set = *pathing_data->contours;
    set_offsets_of(w->set, left, top, right, bottom);
    w->map_right      = pathing_limits.map_width * 32 - 1;
    w->map_bottom     = pathing_limits.map_height * 32 - 1;
    w->mover          = nullptr;
    w->target         = nullptr;
    w->has_aim        = false;
    w->has_target_box = false;
    return w;
}

const LocalCandidate* candidate_at(const LocalWalker& w, int32_t x, int32_t y) {
    for (int32_t k = 0; k < w.candidate_count; ++k) {
        if (w.candidates[k].x == x && w.candidates[k].y == y) {
            return &w.candidates[k];
        }
    }
    return nullptr;
}

bool has_swept(const LocalWalker& w, int32_t l, int32_t t, int32_t r, int32_t b) {
    for (int32_t k = 0; k < w.swept_count; ++k) {
        const int32_t* s = w.swept[k];
        if (s[0] == l && s[1] == t && s[2] == r && s[3] == b) {
            return true;
        }
    }
    return false;
}

// A 64 x 64-pixel block at (320, 320) seen from up-left of it by a 16 x 16 unit: the unit fits at x <= 312
// and x >= 392 beside it, and likewise in y.
TEST(PathWalk, BlockInTheDownRightQuadrantGivesItsCornersAndFreeSweeps) {
    PathTestMap map(32, 24);
    map.set_tiles(10, 10, 12, 12, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    auto w = walker_for_map(8, 8, 7, 7);
    walk_visible_points(*w, 300, 300, 0xFF);
    // Nothing straight above, right, below or left within reach: the box is the whole window.
    EXPECT_EQ(w->box[0], 236);
    EXPECT_EQ(w->box[1], 236);
    EXPECT_EQ(w->box[2], 364);
    EXPECT_EQ(w->box[3], 364);
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(w->nearest[d], -1) << d;
    }
    // The block's near corner, to be explored downwards and down-left along its left face.
    const LocalCandidate* corner = candidate_at(*w, 312, 312);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->mask, 0x44);
    // Beyond the block's top face at the window's edge, and beyond its left face.
    const LocalCandidate* past_top = candidate_at(*w, 364, 312);
    ASSERT_NE(past_top, nullptr);
    EXPECT_EQ(past_top->mask, 0x21);
    EXPECT_NE(candidate_at(*w, 312, 364), nullptr);
    // The down-right quadrant is swept in two parts that stop short of the block.
    EXPECT_TRUE(has_swept(*w, 300, 300, 364, 312));
    EXPECT_TRUE(has_swept(*w, 300, 312, 312, 364));
    // The open quadrants are swept whole.
    EXPECT_TRUE(has_swept(*w, 236, 236, 300, 300));
    EXPECT_TRUE(has_swept(*w, 300, 236, 364, 300));
    EXPECT_TRUE(has_swept(*w, 236, 300, 300, 364));
}

TEST(PathWalk, DirectionsBlockedAtTheOriginAreDropped) {
    PathTestMap map(32, 24);
    map.set_tiles(10, 10, 12, 12, false);
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    auto w = walker_for_map(8, 8, 7, 7);
    // Touching the block's left face: right is blocked at once, and so are both right quadrants' walks.
    walk_visible_points(*w, 312, 350, 0xFF);
    EXPECT_EQ(w->box[2], 312);
    EXPECT_NE(w->nearest[1], -1);
    EXPECT_EQ(w->open_mask & 0x20, 0);
    for (int32_t k = 0; k < w->candidate_count; ++k) {
        EXPECT_LE(w->candidates[k].x, 312) << k;
    }
    // Only the directions asked for widen the window: looking only left, nothing right of the origin counts.
    walk_visible_points(*w, 200, 200, 0x80);
    EXPECT_EQ(w->box[1], 200);
    EXPECT_EQ(w->box[3], 200);
    EXPECT_EQ(w->box[2], 200);
    EXPECT_EQ(w->box[0], 136);
    ASSERT_NE(candidate_at(*w, 136, 200), nullptr);
    // The left point is also both left quadrants' corner: their masks narrow it to what all three allow.
    EXPECT_EQ(candidate_at(*w, 136, 200)->mask, 223 & 221 & 222);
}

// The unit's box at (x, y) covers only walkable mini-tiles of the map.
bool unit_fits(const PathTestMap& map, int32_t x, int32_t y, const int32_t e[4]) {
    int32_t l = x - e[0], t = y - e[1], r = x + e[2], b = y + e[3];
    if (l < 0 || t < 0 || r >= map.width() * 32 || b >= map.height() * 32) {
        return false;
    }
    for (int32_t my = t / 8; my <= b / 8; ++my) {
        for (int32_t mx = l / 8; mx <= r / 8; ++mx) {
            if (!map.mini_walkable(mx, my)) {
                return false;
            }
        }
    }
    return true;
}

// Every point the walker offers is reachable from the origin in one free step, and every swept rectangle is
// free: on a field of random blocks and ragged mini-tile edges, from many origins, for two unit sizes.
TEST(PathWalk, EveryCandidateIsOneFreeStepAndEverySweepIsFree) {
    PathTestMap  map(40, 40);
    std::mt19937 rng(7);
    for (int k = 0; k < 250; ++k) {
        int mx = static_cast<int>(rng() % 150) + 4;
        int my = static_cast<int>(rng() % 140) + 4;
        int w  = static_cast<int>(rng() % 6) + 1;
        int h  = static_cast<int>(rng() % 6) + 1;
        map.set_minis(mx, my, mx + w, my + h, false);
    }
    BuiltPathMap built(map);
    ASSERT_TRUE(built.built);
    const int32_t sizes[][4] = {{8, 8, 7, 7}, {3, 2, 4, 5}};
    int           checked    = 0;
    for (const auto& e : sizes) {
        auto w = walker_for_map(e[0], e[1], e[2], e[3]);
        set_contour_offsets(e[0], e[1], e[2], e[3]);
        for (int32_t y = 40; y < 1100; y += 37) {
            for (int32_t x = 40; x < 1240; x += 41) {
                if (!unit_fits(map, x, y, e)) {
                    continue;
                }
                walk_visible_points(*w, x, y, 0xFF);
                for (int32_t k = 0; k < w->candidate_count; ++k) {
                    const LocalCandidate& c = w->candidates[k];
                    ASSERT_TRUE(contour_box_is_free(x, y, c.x, c.y) && unit_fits(map, c.x, c.y, e))
                        << "from " << x << "," << y << " to " << c.x << "," << c.y;
                    ++checked;
                }
                for (int32_t k = 0; k < w->swept_count; ++k) {
                    const int32_t* r = w->swept[k];
                    ASSERT_TRUE(contour_box_is_free(r[0], r[1], r[2], r[3]))
                        << "from " << x << "," << y << " sweep " << r[0] << "," << r[1] << " " << r[2] << ","
                        << r[3];
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

}  // namespace
